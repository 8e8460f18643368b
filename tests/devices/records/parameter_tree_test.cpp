// The parameter tree a record builds: its shape against golden dumps, its start values,
// the shared rows of the list, and its links.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "devices/records/robots_list.h"
#include "tests/devices/params/fake_submap_store.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;

namespace {

std::string golden_path(const std::string& name) {
  return std::string(VZ_TESTS_DIR) + "/devices/records/golden/" + name;
}

// Compares with the golden file; VZ_UPDATE_GOLDEN=1 rewrites it instead.
void expect_golden(const std::string& name, const std::string& text) {
  const std::string path = golden_path(name);
  if (const char* update = std::getenv("VZ_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    std::ofstream(path) << text;
    return;
  }
  std::ifstream in(path);
  ASSERT_TRUE(in) << "missing golden file " << path;
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(text, golden.str()) << "the tree differs from " << path;
}

// Every row below the group; `shared` tells the rows that belong to someone else (placed
// rows and everything below a placed group).
template <class F>
void each_row(tvodudoduz_parameters_group& group, F f, bool shared = false) {
  for (const auto& slot : group.children) {
    f(*slot.row, shared || slot.placed);
    if (auto* g = dynamic_cast<tvodudoduz_parameters_group*>(slot.row))
      each_row(*g, f, shared || slot.placed);
  }
}

class parameter_tree : public ::testing::Test {
 protected:
  parameter_tree() { testsupport::ensure_string_table(); }
  testsupport::recording_grid grid;
  trobots_list list{&grid};
};

TEST_F(parameter_tree, a_fresh_radio_device_matches_its_golden_dump) {
  expect_golden("radio_device_tree.txt", dump_tree(*list.device(5)->root));
}

TEST_F(parameter_tree, a_fresh_robot_record_matches_its_golden_dump) {
  expect_golden("robot_record_tree.txt", dump_tree(*list.robot(3)->root));
}

TEST_F(parameter_tree, every_row_starts_without_data_except_where_it_shows_its_value) {
  for (int address : {0, 17}) {
    SCOPED_TRACE(address);
    trobot_vodudoduz_parameters& d = *list.device(address);
    int shown = 0;
    each_row(*d.root, [&](tvodudoduz_parameter& row, bool placed) {
      if (placed || dynamic_cast<tvodudoduz_parameters_group*>(&row)) return;
      const bool address_row = &row == d.rows.device_address;
      if (!row.value_known) {
        EXPECT_EQ(row.grid_value_text(), "") << row.caption();
      } else if (!row.show_no_data) {
        ++shown;
        EXPECT_TRUE(address_row) << row.caption();
      } else {
        EXPECT_EQ(row.value_text(), "No data") << row.caption();
      }
    });
    EXPECT_EQ(shown, address == 0 ? 0 : 1);
    EXPECT_EQ(d.rows.device_address->value(), address);
    EXPECT_FALSE(d.root->needs_write());
  }
  EXPECT_EQ(list.device(17)->rows.device_address->value_text(), "17");
}

TEST_F(parameter_tree, the_lists_rows_are_one_object_in_every_tree) {
  testsupport::fake_submap_store submaps;  // the row edits the selected submap
  auto* limit = list.list_rows().max_range_limit;
  int placements = 0;
  for (int address : {0, 3, 254}) {
    each_row(*list.device(address)->root, [&](tvodudoduz_parameter& row, bool placed) {
      if (&row == limit) placements += placed ? 1 : 100;  // never one of the tree's own
    });
  }
  EXPECT_EQ(placements, 3);
  EXPECT_EQ(limit->reference_count, 1);  // owned by the list alone

  // The operator changes it in the tree of device 3; device 9's tree shows the change.
  list.set_selected_device(list.device(3));
  list.rows_used();
  editor_setup editor;
  ASSERT_TRUE(list.device(3)->begin_edit(limit->grid_row, editor));
  EXPECT_EQ(editor.kind, editor_kind::integer);
  EXPECT_TRUE(limit->take_editor_text("45"));
  list.device(3)->root->clear_user_edit();
  EXPECT_TRUE(limit->pending_write());
  EXPECT_TRUE(list.list_rows().submap_rows_modified());
  EXPECT_TRUE(list.device(9)->submap_rows_active());

  list.set_selected_device(list.device(9));
  grid.values.clear();
  list.rows_used();
  list.refresh_grid(true);
  EXPECT_EQ(grid.values[limit->grid_row], "45");
}

TEST_F(parameter_tree, opening_the_stream_radio_group_arms_one_read_of_the_blocked_block) {
  trobot_vodudoduz_parameters& d = *list.device(8);
  d.type_code = 42;
  d.variant = 22;  // an IMU variant: it has the second radio block
  d.radio_tx_block.blocked = true;
  list.set_selected_device(&d);
  list.rows_used();
  bool relayout = false;
  ASSERT_TRUE(d.click(0, d.rows.radio_stream->grid_row, relayout));
  EXPECT_TRUE(d.radio_tx_block.one_shot);
  EXPECT_FALSE(d.radio_tx_block.blocked);
}

// A table naming partners: each row of the pair gets the other as its link.
struct pair_rows {
  tvodudoduz_parameter_int* a = nullptr;
  tvodudoduz_parameter_int* b = nullptr;
};

TEST_F(parameter_tree, rows_of_one_setting_in_two_places_are_linked_both_ways) {
  pair_rows rows;
  tvodudoduz_parameters_group holder(&list, nullptr, s_nil);
  static const trow_spec<pair_rows> both[] = {
      {.make = row_member<&pair_rows::a, pair_rows>,
       .caption = s_dbparam_radio_address,
       .min = 1,
       .max = 254,
       .link_to = row_at<&pair_rows::b, pair_rows>},
      {.make = row_member<&pair_rows::b, pair_rows>,
       .caption = s_dbparam_radio_address,
       .min = 1,
       .max = 254},
  };
  build_rows<pair_rows>(&holder, both, rows, tree_context{&list, nullptr});
  ASSERT_EQ(rows.a->linked_row, rows.b);
  ASSERT_EQ(rows.b->linked_row, rows.a);
  rows.b->set_value(17);
  EXPECT_EQ(rows.a->value(), 17);
}

}  // namespace
