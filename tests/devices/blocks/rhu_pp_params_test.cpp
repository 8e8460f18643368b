// An RHU's post-processing settings as rows: the table's layout over the 96-byte image,
// the tree under the RHU group, the 255 default marker, set-from-text as the command file
// uses it, and which rows apply in which RHU mode.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/settings/global_params.h"
#include "base/strings/string_table.h"
#include "devices/blocks/rhu_pp_params.h"
#include "devices/params/group_rows.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

using namespace vz;

namespace {

class rhu_rows : public ::testing::Test {
 protected:
  void SetUp() override {
    if (string_entry_count() == 0) build_string_table();
    rows = build_rhu_rows(nullptr, nullptr, nullptr);
  }
  tvodudoduz_parameter* row(const char* key) {
    tvodudoduz_parameter* r = find_rhu_row(rows, key);
    EXPECT_NE(r, nullptr) << key;
    return r;
  }
  // Loads an image with every byte at 255 but the given ones.
  void load(std::initializer_list<std::pair<int, uint8_t>> bytes, bool read = true, bool second = true) {
    rhu_image image = filled_rhu_image();
    for (auto [at, v] : bytes) image[size_t(at)] = v;
    rhu_rows_load_block(rows, image.data());
    rhu_rows_update_applicability(rows, read, second);
  }
  bool set(const char* key, const std::string& text, std::string& error) {
    return rhu_row_set_value_text(row(key), text, error);
  }

  trhu_pp_rows rows;
};

}  // namespace

// Image bytes 0..71 each belong to exactly one row; a slip in the table would make two
// settings share a byte (a write would change both).
TEST(rhu_table, every_setting_has_a_byte_of_its_own_and_decimals_of_its_scale) {
  std::set<int> bytes;
  std::set<std::string> keys;
  for (int i = 0; i < kRhuRowCount; ++i) {
    const trhu_desc& d = rhu_desc(i);
    EXPECT_TRUE(bytes.insert(d.byte).second) << d.key;
    EXPECT_TRUE(keys.insert(d.key).second) << d.key;
    EXPECT_LT(d.byte, 72) << d.key;
    const int expected = d.scale >= 100 ? 2 : d.scale >= 10 ? 1 : 0;
    if (d.kind == 0) {
      EXPECT_EQ(d.decimals, expected) << d.key;
    }
    EXPECT_NE(d.mode_mask, 0) << d.key;
  }
  EXPECT_EQ(bytes.size(), 72u);
}

TEST(rhu_table, the_tree_reads_mode_rest_then_five_subgroups_in_table_order) {
  if (string_entry_count() == 0) build_string_table();
  tvodudoduz_parameters_group parent(nullptr, nullptr, s_dbparam_rhu_pp);
  const trhu_pp_rows rows = build_rhu_rows(nullptr, nullptr, &parent);
  ASSERT_EQ(rows.rows.size(), size_t(kRhuRowCount));
  std::vector<std::string> top;
  for (const auto& slot : parent.children) top.push_back(slot.row->caption());
  EXPECT_EQ(top, (std::vector<std::string>{"RHU post-processing mode", "At rest, trust", "Fill (mode 1)",
                                           "Generator curve (modes 2-4)", "Six predictors (mode 3)",
                                           "Offset + rest spot (mode 4)", "Post gears (mode 5)"}));
  auto* fill = dynamic_cast<tvodudoduz_parameters_group*>(parent.children[2].row);
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->children.size(), 11u);
  EXPECT_EQ(fill->children[1].row->caption(), "  Fill at most, ms") << "nested once, unit behind a comma";
  auto* gears = dynamic_cast<tvodudoduz_parameters_group*>(parent.children[6].row);
  ASSERT_NE(gears, nullptr);
  EXPECT_EQ(rhu_row_desc(gears->children.back().row).key, std::string("layers_3d"));
  for (auto* r : rows.rows) EXPECT_TRUE(r->not_applicable) << "until the first applicability update";
}

TEST_F(rhu_rows, values_texts_and_the_default_marker) {
  load({{1, 51}, {11, 3}, {35, 9}, {26, 255}});
  EXPECT_EQ(row("fill_max_ms")->value_text(), "n/a (mode 3)") << "mode 1 only";
  EXPECT_EQ(row("xp_a_lo")->value_text(), "default (0.30)");
  EXPECT_EQ(row("rest")->value_text(), "raw 9") << "a code the table does not know stays";
  EXPECT_EQ(rhu_row_status_line(row("rest")), "rest  At rest, trust = raw 9  (byte 35 raw 9)");
  EXPECT_EQ(row("mode")->value_text(), "Six predictors (extrapolation)");
  load({{1, 51}, {11, 1}});
  EXPECT_EQ(row("fill_max_ms")->value_text(), "510");
}

TEST_F(rhu_rows, set_from_text_takes_values_and_refuses_with_the_reason) {
  load({{11, 1}});
  struct text_case {
    const char* key;
    const char* text;
    bool ok;
    int raw;  // after a taken text
    const char* error;
  };
  const text_case cases[] = {
      {"fill_max_ms", "510", true, 51, ""},
      {"fill_max_ms", "500", true, 255, ""},  // the default as a user change: back to the marker
      {"fill_max_ms", "2600", false, 0, "value must be 0..2540"},
      {"fill_max_ms", "abc", false, 0, "value must be default or a number"},
      {"fill_max_ms", "1,5,5", false, 0, "value must be default or a number"},
      {"gear_fix_decay", "0,5", true, 50, ""},
      {"gear_fix_decay", "DEFAULT", true, 255, ""},
      {"mode", "4", true, 4, ""},
      {"mode", "6", false, 0, "value must be default or one of 0/1/2/3/4/5"},
      {"mode", "Default", true, 255, ""},
      {"layers_3d", "255", false, 0, "value must be default or one of 0/1"},
  };
  for (const text_case& c : cases) {
    tvodudoduz_parameter* r = row(c.key);
    const uint8_t before = rhu_row_raw(r);
    const bool was_modified = r->modified;
    std::string error;
    EXPECT_EQ(rhu_row_set_value_text(r, c.text, error), c.ok) << c.key << " " << c.text;
    EXPECT_EQ(error, c.error) << c.key << " " << c.text;
    if (c.ok) {
      EXPECT_EQ(rhu_row_raw(r), c.raw) << c.key << " " << c.text;
      EXPECT_TRUE(r->modified) << "a taken text is the operator's change";
    } else {
      EXPECT_EQ(rhu_row_raw(r), before) << "a refused text changes nothing";
      EXPECT_EQ(r->modified, was_modified);
    }
  }
}

TEST_F(rhu_rows, only_modified_rows_reach_the_image) {
  load({{11, 1}, {80, 0x5A}});
  std::string error;
  ASSERT_TRUE(set("fill_max_ms", "510", error));
  rhu_image image = filled_rhu_image();
  image[80] = 0x5A, image[2] = 7;
  rhu_rows_store_modified(rows, image.data());
  rhu_image expected = filled_rhu_image();
  expected[80] = 0x5A, expected[2] = 7, expected[1] = 51;
  EXPECT_EQ(image, expected);
  EXPECT_TRUE(rhu_rows_any_pending(rows));
  rhu_rows_clear_modified(rows);
  EXPECT_FALSE(rhu_rows_any_pending(rows));
}

// Which rows apply: the RHU mode (image byte 11) picks them through their mode masks.
TEST_F(rhu_rows, applicability_follows_the_mode_and_the_second_block) {
  struct mode_case {
    int mode_byte;
    bool read, second;
    const char* key;
    const char* text;  // the value text, or "" for an applicable row
  };
  const mode_case cases[] = {
      {3, true, true, "fill_start_ms", "n/a (mode 3)"},
      {3, true, true, "rest", ""},
      {5, true, true, "gen_win", ""},  // the generator rows act in mode 5 too
      {5, true, true, "fill_start_ms", "n/a (mode 5)"},
      {255, true, true, "gear_crit", ""},  // 255 counts as mode 5
      {255, true, true, "xp_n1", "n/a (mode 5)"},
      {200, true, true, "fill_start_ms", ""},  // modes outside 0..7 do not restrict
      {200, true, false, "gear_crit", "n/a (mode 200)"},  // but block 0x1122 must have been read
      {7, true, true, "mode", "n/a (mode 7)"},
      {1, false, true, "fill_start_ms", "n/a"},
      {1, false, true, "mode", "n/a"},
  };
  for (const mode_case& c : cases) {
    load({{11, uint8_t(c.mode_byte)}}, c.read, c.second);
    tvodudoduz_parameter* r = row(c.key);
    EXPECT_EQ(r->not_applicable, *c.text != 0) << c.mode_byte << " " << c.key;
    if (*c.text) {
      EXPECT_EQ(r->value_text(), c.text) << c.mode_byte << " " << c.key;
    }
  }
}

TEST_F(rhu_rows, hints_give_range_modes_block_place_and_the_key) {
  EXPECT_EQ(row("fill_max_ms")->hint_text,
            "Post-processing setting of the RHU firmware.\r\nRange 0 .. 2540 ms, step 10. Default 500 "
            "(RHU_FILL_MAX_MS).\r\nActs in RHU mode 1. RHU block 0x1120 byte 1; headless: rhuparam fill_max_ms "
            "<value|default>.");
  const std::string layers = row("layers_3d")->hint_text;
  EXPECT_NE(layers.find("\r\n  0 = 2D\r\n  1 = 3D  (default)\r\n"), std::string::npos) << layers;
  EXPECT_NE(layers.find("RHU block 0x1122 byte 23;"), std::string::npos) << layers;
  EXPECT_NE(row("rest")->hint_text.find("Acts in RHU mode 3, 4."), std::string::npos);
}

// Only a unit on a port of its own carries the rows; an RHU shows them (with the advanced
// view) and they read "n/a" until its settings are read.
TEST(rhu_record, a_port_unit_that_is_an_rhu_shows_its_rows_not_applicable_until_read) {
  if (string_entry_count() == 0) build_string_table();
  const global_params saved = gparams();
  gparams().view_advanced = true;
  trobots_list list;
  EXPECT_TRUE(list.device(3)->rhu_pp.rows.empty());
  auto& unit = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(9, &list, "ttyACM1"));
  unit.type_code = 48, unit.variant = 0x10, unit.active = true;
  ASSERT_EQ(unit.rhu_pp.rows.size(), size_t(kRhuRowCount));
  unit.update_applicability(false);
  EXPECT_TRUE(unit.rows.rhu_post_processing->visible);
  EXPECT_EQ(find_rhu_row(unit.rhu_pp, "mode")->value_text(), "n/a");
  EXPECT_FALSE(rhu_rows_any_pending(unit.rhu_pp));
  unit.variant = 0;  // a plain modem on its port has no such settings
  unit.update_applicability(false);
  EXPECT_FALSE(unit.rows.rhu_post_processing->visible);
  gparams() = saved;
}
