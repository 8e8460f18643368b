/*
 * Checks rows whose value lives in the selected submap and not in the row. A test fills the fake
 * store, drives a row by set_value, take_editor_value, a click or operator_edit, and then compares
 * the store with the text the row shows. Most tests also turn is_selected off, where rows fall
 * back to a default, an empty text or "No data" and store nothing. The store is a member of the
 * fixture and is not passed to the rows, so it is in place before a test adds one. The beacon
 * height tests build on the same fixture with one ready-made row.
 */
#include "devices/params/submap_rows.h"

#include <gtest/gtest.h>

#include "fake_submap_store.h"
#include "row_fixture.h"

namespace {

using namespace vz;

class submap_rows : public testsupport::row_fixture {
 protected:
  // Fixes the flags, the number format and the 0.0 before the decimals, so a test gives just the
  // range and the digits. T's constructor must take its arguments in this order.
  template <class T>
  T* add_float(double min, double max, int32_t decimals) {
    return add<T>(s_nil, prf_commit_without_write | prf_value_before_data, s_rp_num, min, max, 0.0, decimals);
  }
  // Built after the base fixture's list and devices and destroyed before them, so rows are still
  // alive when the store goes.
  testsupport::fake_submap_store submaps;
};

TEST_F(submap_rows, rows_read_and_write_the_selected_submap_only) {
  // The row is created with 30 while the store answers 10, so a shown "10" can come only from the
  // store.
  auto* limit = add<tvodudoduz_parameter_submap_max_range_limit>(
      s_nil, prf_commit_without_write | prf_value_before_data, s_rp_num, 1, 120, 30);
  auto* deviation = add_float<tvodudoduz_parameter_submap_helper_beacon_max_deviation>(0, 2.5, 2);
  submaps.is_selected = false;
  EXPECT_EQ(limit->value_text(), "10");  // the list's default, not the row's
  EXPECT_EQ(deviation->value_text(), "0.40");
  limit->set_value(50);
  EXPECT_EQ(limit->value(), 10);  // nothing stored without a submap
  EXPECT_EQ(submaps.submap.max_range, 10);

  submaps.is_selected = true;
  submaps.submap.max_range = 77;
  EXPECT_EQ(limit->value_text(), "77");  // always the submap's value
  // The operator's edit is needed for the modified mark checked below. The plain set_value on the
  // next line shows that storing does not depend on it.
  operator_edit(*limit, [&] { limit->set_value(45); });
  deviation->set_value(1.25);
  EXPECT_EQ(submaps.submap.max_range, 45);
  EXPECT_FLOAT_EQ(submaps.submap.helper_deviation, 1.25f);
  EXPECT_TRUE(limit->modified);
  // Another submap selected: the rows show its values.
  submaps.submap = {};
  // A fresh submap holds 10 again, and the row follows without being told of the change.
  EXPECT_EQ(limit->value_text(), "10");
}

TEST_F(submap_rows, z_shift_moves_member_heights_against_it) {
  auto* z = add_float<tvodudoduz_parameter_submap_z_shift>(-650, 650, 2);
  submaps.submap.z_shift = 0.5f;
  submaps.member_heights = {1.0, 2.5, -0.2};
  operator_edit(*z, [&] { EXPECT_TRUE(z->take_editor_value(0.8)); });
  EXPECT_FLOAT_EQ(submaps.submap.z_shift, 0.8f);
  EXPECT_NEAR(submaps.member_heights[0], 0.7, 1e-6);
  EXPECT_NEAR(submaps.member_heights[1], 2.2, 1e-6);
  EXPECT_NEAR(submaps.member_heights[2], -0.5, 1e-6);
  // Three heights moved, yet they count as one position edit.
  EXPECT_EQ(submaps.position_edits, 1);
  // Without a selected submap no heights move.
  submaps.is_selected = false;
  // Had this set counted, the step from 0.8 to 3 would have taken the first height from 0.7 to
  // -1.5.
  z->set_value(3);
  EXPECT_NEAR(submaps.member_heights[0], 0.7, 1e-6);
}

TEST_F(submap_rows, rotation_in_hundredths_and_plane_angles_in_radians) {
  auto* rotation = add_float<tvodudoduz_parameter_submap_angle_rot_deg>(-360, 360, 2);
  rotation->set_value(12.345);
  // 12.345 degrees is 1234.5 hundredths and rounds to 1235; cutting off would give 1234. The text
  // is made from the stored hundredths, hence "12.35". Below zero the half also rounds away from
  // zero, to -1235.
  EXPECT_EQ(submaps.submap.rotation_centideg, 1235);
  EXPECT_EQ(rotation->value_text(), "12.35");
  rotation->set_value(-12.345);
  EXPECT_EQ(submaps.submap.rotation_centideg, -1235);

  auto* roll = add_float<tvodudoduz_parameter_submap_plane_rot_x>(-360, 360, 2);
  roll->set_value(90);
  // 90 x pi / 180 = 1.5707963. The row turns the stored radians back into degrees for its text.
  EXPECT_NEAR(submaps.submap.roll, 1.5707963, 1e-6);
  EXPECT_EQ(roll->value_text(), "90.00");
  EXPECT_EQ(submaps.orientation_changes, 1);
  submaps.is_selected = false;
  roll->set_value(45);
  // The row shows zero without a selection, but the stored roll and the count of changes stay as
  // they were.
  EXPECT_EQ(roll->value_text(), "0.00");
  EXPECT_EQ(submaps.orientation_changes, 1);
  EXPECT_NEAR(submaps.submap.roll, 1.5707963, 1e-6);
}

// Every choice and switch of the selected submap: the row shows the submap's entry (the
// list's default without a selection), stores only into a selected submap, and a value
// that differs from the submap's marks the row, even for rows that do not mark on change.
TEST_F(submap_rows, choices_and_switches_edit_the_selected_submap) {
  // The rows get this list by address, so it has to live as long as their captions are read.
  const tenumsvals three({"a", "b", "c"});
  struct row_case {
    const char* name;
    tvodudoduz_parameter_enum* row;
    submap_choice which;
    int32_t entry;  // set by the operator, differing from the submap's
    // Whether setting the entry must also lay the grid out again.
    bool relayouts;
  };
  constexpr int32_t flags = prf_commit_without_write | prf_value_before_data;
  const row_case cases[] = {
      {"2D/3D", add<tvodudoduz_parameter_submap_2d3dnav>(s_nil, flags, &three, 1, true),
       submap_choice::navigation_3d, 0, false},
      {"thickness", add<tvodudoduz_parameter_submap_thickness_mode>(s_nil, flags, &three, 1, true),
       submap_choice::thickness_mode, 0, false},
      {"range mode", add<tvodudoduz_parameter_submap_max_range_mode>(s_nil, flags, &three, 2, true),
       submap_choice::max_range_mode, 2, true},
      {"source", add<tvodudoduz_parameter_submap_temperature_source>(s_nil, flags, &three, 0, true),
       submap_choice::temperature_source, 1, false},
      {"calibrating", add<tvodudoduz_parameter_submap_calibrating_beacons>(s_nil, flags, &three, 0, true),
       submap_choice::calibrating_beacons, 2, true},
      {"only Z", add<tvodudoduz_parameter_submap_use_for_z>(s_nil, flags, 0, true), submap_choice::use_for_z,
       1, false},
      {"self-calibration", add<tvodudoduz_parameter_submap_measure_temperature>(s_nil, flags, 1, true),
       submap_choice::measure_temperature, 1, false},
      {"beacons visible", add<tvodudoduz_parameter_submap_stat_beacons_visible>(s_nil, flags, 1, false),
       submap_choice::stat_beacons_visible, 0, false},
      {"zone visible", add<tvodudoduz_parameter_submap_service_areas_visible>(s_nil, flags, 1, false),
       submap_choice::service_areas_visible, 0, false},
  };
  for (const row_case& c : cases) {
    SCOPED_TRACE(c.name);
    tvodudoduz_parameter_enum& row = *c.row;
    // No submap selected: the list's default, and a set stores nothing.
    submaps.is_selected = false;
    submaps.default_choices[c.which] = 1;
    EXPECT_EQ(row.value(), 1);
    EXPECT_EQ(row.value_text(), row.values->caption(1));
    row.set_value(c.entry);
    // Asked with count(), since indexing a map would add the very entry whose absence is checked.
    EXPECT_EQ(submaps.choices.count(c.which), 0u);
    EXPECT_FALSE(row.modified);

    // The selected submap's entry, whatever the row held before.
    submaps.is_selected = true;
    // Starts the submap on a different entry, so the edit is a real change: entry 0 starts from 1,
    // entries 1 and 2 start from 0.
    submaps.choices[c.which] = c.entry == 0 ? 1 : 0;
    EXPECT_EQ(row.value_text(), row.values->caption(submaps.choices[c.which]));
    // The grid's count runs on through all cases, so each case compares with its own start.
    const int relayouts = grid.relayouts;
    operator_edit(row, [&] { row.set_value(c.entry); });
    EXPECT_EQ(submaps.choices[c.which], c.entry);
    EXPECT_EQ(row.value_text(), row.values->caption(c.entry));
    EXPECT_TRUE(row.modified);
    EXPECT_EQ(grid.relayouts > relayouts, c.relayouts);

    // The same entry again is no change; another submap's entry is shown at once.
    row.modified = false;
    // The mark was cleared just before, so only this second edit could set it again, and the
    // submap already holds the entry.
    operator_edit(row, [&] { row.set_value(c.entry); });
    EXPECT_FALSE(row.modified);
    submaps.choices[c.which] = c.entry == 0 ? 1 : 0;
    EXPECT_EQ(row.value(), submaps.choices[c.which]);
  }
}

// A click steps from the submap's entry, not from what the row showed last.
TEST_F(submap_rows, a_click_steps_from_the_submap_entry) {
  const tenumsvals three({"a", "b", "c"});
  auto* mode =
      add<tvodudoduz_parameter_submap_max_range_mode>(s_nil, prf_commit_without_write, &three, 0, true);
  submaps.choices[submap_choice::max_range_mode] = 1;
  bool relayout = false;
  // The row was created with 0 and the submap holds 1. A step from the submap's entry gives 2; a
  // step from the row's own would give 1.
  mode->click(1, mode->grid_row, relayout);
  EXPECT_EQ(submaps.choices[submap_choice::max_range_mode], 2);
}

// One switch starts on and is turned off, the other starts off and is turned on, so both sets are
// real changes.
TEST_F(submap_rows, all_submap_switches_reach_every_submap) {
  auto* beacons = add<tvodudoduz_parameter_stat_beacons_visible>(s_nil, prf_commit_without_write, 1, true);
  auto* zones = add<tvodudoduz_parameter_service_areas_visible>(s_nil, prf_commit_without_write, 0, true);
  EXPECT_TRUE(submaps.all_set.empty());  // creating the rows sets no submap
  beacons->set_enabled(false);
  zones->set_enabled(true);
  EXPECT_FALSE(submaps.all_set[submap_choice::stat_beacons_visible]);
  EXPECT_TRUE(submaps.all_set[submap_choice::service_areas_visible]);
  EXPECT_FALSE(beacons->is_enabled());  // the row keeps its own state
  EXPECT_TRUE(zones->is_enabled());
  submaps.is_selected = false;  // no selection needed
  beacons->set_enabled(true);
  EXPECT_TRUE(submaps.all_set[submap_choice::stat_beacons_visible]);
}

// In the first text only the second number is padded, to three characters: 7 becomes "  7" while
// 30 and 0 stand bare. The extra beacons are joined without padding.
TEST_F(submap_rows, beacon_sets_print_the_selected_submap) {
  auto* first = add<tvodudoduz_parameter_submap_tril4first>(s_nil, prf_read_only | prf_no_caption_notify);
  auto* extra = add<tvodudoduz_parameter_submap_extra_beacons>(s_nil, prf_read_only | prf_no_caption_notify);
  submaps.starting = {12, 7, 30, 0};
  submaps.extra = {5, 9, 200};
  EXPECT_EQ(first->value_text(), "12;  7;30;0");
  EXPECT_EQ(extra->value_text(), "5;9;200");
  submaps.extra.clear();
  EXPECT_EQ(extra->value_text(), "");
  submaps.is_selected = false;
  EXPECT_EQ(first->value_text(), "");
  EXPECT_EQ(extra->value_text(), "");
  editor_setup editor;
  first->begin_edit(first->grid_row, editor);
  EXPECT_EQ(editor.kind, editor_kind::none);  // never edited in place
}

// The row is made by a member initialiser, after the base fixture and its store but before the
// test body fills the heights. It therefore has to read the store at each call and not once at
// creation.
class beacon_height_row : public submap_rows {
 protected:
  tvodudoduz_parameter_beacon_submap_height* row = add<tvodudoduz_parameter_beacon_submap_height>(
      s_dbparam_height_m, prf_commit_without_write, s_rp_num, -320.0, 320.0, 0.0, 3);
};

TEST_F(beacon_height_row, edits_the_member_height_in_the_selected_submap) {
  submaps.heights = {{1, 2.5}, {4, 1.0}};  // the row's device is address 1
  EXPECT_NE(row->caption().find(" in submap 3"), std::string::npos);
  EXPECT_EQ(row->value_text(), "2.500");
  EXPECT_FALSE(row->is_read_only());
  operator_edit(*row, [&] { EXPECT_TRUE(row->take_editor_value(3.25)); });
  EXPECT_DOUBLE_EQ(submaps.heights[1], 3.25);
  // Address 4 belongs to another beacon, and its height must survive the edit.
  EXPECT_DOUBLE_EQ(submaps.heights[4], 1.0);
  EXPECT_TRUE(row->modified);
  EXPECT_EQ(submaps.applies, 0);  // nothing moved, nothing held back by the map
}

TEST_F(beacon_height_row, a_beacon_outside_the_selected_submap_shows_no_data_and_refuses_edits) {
  submaps.heights = {{4, 1.0}};
  EXPECT_EQ(row->value_text(), "No data");
  EXPECT_TRUE(row->is_read_only());
  row->set_value(2);
  // The refused set must not make the beacon a member by adding a height for it.
  EXPECT_EQ(submaps.heights.count(1), 0u);
  EXPECT_FALSE(row->modified);
  submaps.is_selected = false;
  EXPECT_EQ(row->value_text(), "No data");
  EXPECT_EQ(row->caption().find(" in submap"), std::string::npos);
}

// A frozen submap holds its members' heights; the assistant's own heights stay editable.
TEST_F(beacon_height_row, a_frozen_selected_submap_holds_its_member_heights) {
  submaps.heights = {{1, 2.5}};
  submaps.frozen = true;
  EXPECT_TRUE(row->is_read_only());
  EXPECT_EQ(row->value_text(), "2.500");  // still shown
  // Both flags are on here: the assistant's outweighs the frozen one.
  submaps.assistant = true;
  EXPECT_FALSE(row->is_read_only());
  submaps.assistant = false;
  submaps.frozen = false;
  EXPECT_FALSE(row->is_read_only());
}

TEST_F(beacon_height_row, commits_the_map_when_the_zone_top_moves_or_the_map_holds_changes) {
  submaps.heights = {{1, 0.5}};
  struct {
    bool top_moves, map_changed;
    // Both reasons together still give one apply, not two.
    int applies;
  } cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 1}, {true, true, 1}};
  double h = 1;
  for (const auto& c : cases) {
    submaps.top_moves = c.top_moves;
    submaps.changed_map = c.map_changed;
    submaps.applies = 0;
    // The heights run 1.5, 2.0, 2.5, 3.0 from a stored 0.5, so each case is a real change.
    h += 0.5;
    operator_edit(*row, [&] { row->set_value(h); });  // commits without Write: pending at once
    EXPECT_EQ(submaps.applies, c.applies) << c.top_moves << c.map_changed;
  }
}

TEST_F(beacon_height_row, the_assistant_keeps_heights_of_its_own) {
  submaps.assistant = true;
  submaps.heights = {};  // a member of no submap
  EXPECT_EQ(row->caption().find(" in submap"), std::string::npos);
  EXPECT_FALSE(row->is_read_only());
  row->set_value(1.75);
  EXPECT_EQ(row->value_text(), "1.750");
  // The value was kept and shown, yet the submap's heights stay empty: the assistant's height is
  // stored elsewhere.
  EXPECT_TRUE(submaps.heights.empty());
}

}  // namespace
