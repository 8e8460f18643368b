// Building and freeing trees of every kind of record: each tree frees what it made (run
// under the sanitizers, a leak or a double free fails), and the list's shared rows stay
// owned by the list alone, whichever trees placed them and went away again.
#include <gtest/gtest.h>

#include <memory>

#include "devices/records/list_rows.h"
#include "devices/records/robots_list.h"
#include "tests/devices/params/fake_submap_store.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;

namespace {

// Every row below the group, the placed ones included.
template <class F>
void each_placed_row(tvodudoduz_parameters_group& group, F f) {
  for (const auto& slot : group.children) {
    if (slot.placed) f(*slot.row);
    if (auto* g = dynamic_cast<tvodudoduz_parameters_group*>(slot.row)) each_placed_row(*g, f);
  }
}

TEST(tree_lifetime, records_of_every_kind_free_their_trees_and_leave_the_shared_rows_to_the_list) {
  testsupport::ensure_string_table();
  testsupport::recording_grid grid;
  trobots_list list(&grid);

  // Units on ports of their own join the list's trees, then the first one goes away.
  auto& usb = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(0, &list));
  auto& behind = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_rhr>(0, &list));
  behind.main_unit = &usb;
  {
    trobot_vodudoduz_parameters_ext unit(0, &list);
    trobot_vodudoduz_parameters_robot robot(7, &list);
    trobot_vodudoduz_parameters record(9, &list);
  }

  // Every shared row of a surviving tree belongs to the list (or, for the radio rows, to the
  // record's own radio blocks): counted once, its parent
  // one of the list's own groups, never a group of a freed tree.
  int shared = 0;
  for (trobot_vodudoduz_parameters* d :
       {list.device(0), list.device(254), static_cast<trobot_vodudoduz_parameters*>(list.robot(255)),
        static_cast<trobot_vodudoduz_parameters*>(&behind)}) {
    each_placed_row(*d->root, [&](tvodudoduz_parameter& row) {
      // The radio blocks' rows placed at the top level belong to the record's own blocks.
      if (row.device == d) return;
      ++shared;
      EXPECT_EQ(row.reference_count, 1) << row.caption();
      EXPECT_EQ(row.device, nullptr) << row.caption();
      EXPECT_TRUE(row.parent == nullptr || row.parent->device == nullptr) << row.caption();
    });
  }
  EXPECT_GT(shared, 4 * 40);

  // A shared row still answers after the trees that placed it last are gone.
  testsupport::fake_submap_store submaps;  // the row edits the selected submap
  auto* limit = list.list_rows().max_range_limit;
  limit->set_value(44);
  EXPECT_EQ(limit->value_text(), "44");
  EXPECT_FALSE(limit->caption().empty());
}

}  // namespace
