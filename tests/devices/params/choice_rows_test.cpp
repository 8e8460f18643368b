// Choice rows: allowed entries, clicks, the combo editor, Up/Down, codes and links.
#include "devices/params/choice_rows.h"
#include "devices/params/value_lists.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;

namespace {

// Drives choice rows through the fixture's device, list and grid, and checks what each way of
// changing an entry leaves behind. A new entry can come from the combo, a click, an Up/Down step,
// a stored code or a linked row; the tests then look at the value, the modified mark, the
// countdown to the write and the journal. With user_edit set, set_value counts as the operator's
// change; without it, as a value from the device.
class choice_rows : public testsupport::row_fixture {
 protected:
  choice_rows() : five({"a", "b", "c", "d", "e"}) {}
  tvodudoduz_parameter_enum* choice(int32_t start = 0, bool cycles = true) {
    auto* row = add<tvodudoduz_parameter_enum>(s_dbparam_architecture, 0, &five, start, true);
    row->click_cycles = cycles;
    return row;
  }
  tenumsvals five;
};

TEST_F(choice_rows, forbidden_entries_are_never_offered) {
  auto* row = choice(0, false);
  // With entries 1 and 3 forbidden the combo holds a, c, e, so its positions 0, 1, 2 stand for
  // entries 0, 2, 4; the checks below keep the two numberings apart.
  row->set_allowed(1, false);
  row->set_allowed(3, false);
  row->set_allowed(7, false);  // outside the list: ignored

  editor_setup editor;
  ASSERT_TRUE(device.begin_edit(row->grid_row, editor));
  EXPECT_EQ(editor.kind, editor_kind::combo);
  EXPECT_EQ(editor.items, (std::vector<std::string>{"a", "c", "e"}));
  EXPECT_EQ(editor.selection, 0);
  EXPECT_EQ(grid.commit_target, row);
  EXPECT_TRUE(grid.drop_down);
  EXPECT_TRUE(row->user_edit);

  row->take_combo_choice(1);  // the combo's second item
  EXPECT_EQ(row->value(), 2);
  EXPECT_TRUE(row->modified);
  EXPECT_EQ(list.last_countdown(), kCommitTicksChoiceText);

  struct step_case {
    bool up;
    int32_t entry, combo_position;
  };
  // Each case starts where the one before stopped: from entry 2, Down goes to 4 and then wraps to
  // 0, Up wraps to 4 and comes back over 2 to 0.
  for (const auto& c : {step_case{false, 4, 2}, step_case{false, 0, 0}, step_case{true, 4, 2},
                        step_case{true, 2, 1}, step_case{true, 0, 0}}) {
    // step returns false although the value moves, so its result can't be read as a sign of
    // change.
    EXPECT_FALSE(device.step(row->grid_row, c.up));
    EXPECT_EQ(row->value(), c.entry);
    EXPECT_EQ(grid.combo_selection, c.combo_position);
  }
  row->take_combo_choice(-1);  // the combo with nothing selected
  EXPECT_EQ(row->value(), 0);
}

TEST_F(choice_rows, clicks_step_to_the_next_allowed_entry) {
  auto* row = choice(2);
  // Only 0 and 2 stay allowed, so the click from 2 passes 3 and 4, wraps and lands on 0.
  row->set_allowed(3, false);
  row->set_allowed(4, false);
  row->set_allowed(1, false);
  bool relayout = false;
  EXPECT_TRUE(device.click(1, row->grid_row, relayout));
  EXPECT_EQ(row->value(), 0);  // past the end and the forbidden ones
  EXPECT_TRUE(row->modified);
  EXPECT_FALSE(row->user_edit);
  row->set_allowed(2, false);
  device.click(0, row->grid_row, relayout);
  EXPECT_EQ(row->value(), 0);  // the only allowed entry is the current one
  row->read_only = true;
  // Entry 2 is allowed again so that a next entry exists and read_only alone holds the click back.
  row->set_allowed(2, true);
  device.click(0, row->grid_row, relayout);
  EXPECT_EQ(row->value(), 0);
  editor_setup editor;
  device.begin_edit(row->grid_row, editor);
  EXPECT_EQ(editor.kind, editor_kind::none);
}

TEST_F(choice_rows, values_outside_the_list_are_clamped_and_no_change_is_no_change) {
  auto* row = choice(0);
  list.logged.clear();
  row->set_value(-3);  // stays at entry 0: nothing changed
  EXPECT_EQ(row->value(), 0);
  EXPECT_TRUE(list.logged.empty());
  EXPECT_FALSE(row->modified);
  row->set_journal_key("radio.channel", 62);
  row->user_edit = true;
  // -3 clamps to the entry already held, so even an operator's edit with a journal key set marks
  // and journals nothing.
  row->set_value(-3);
  EXPECT_FALSE(row->modified);  // no spurious change to write or journal
  EXPECT_TRUE(list.journalled.empty());
  row->set_value(99);
  row->user_edit = false;
  EXPECT_EQ(row->value(), 4);
  EXPECT_EQ(list.journalled, (std::vector<std::string>{"62 radio.channel: a -> e (operator)"}));
}

TEST_F(choice_rows, codes_map_entries_to_what_the_device_stores) {
  auto* row = choice(0);
  row->set_codes({10, 20, 30, 20, 50});
  row->set_by_code(20);
  EXPECT_EQ(row->value(), 1);  // the first entry with the code
  EXPECT_EQ(row->code(), 20);
  row->set_by_code(77);
  EXPECT_EQ(row->value(), 1);
  // An unknown code gives 0 here, the same as a hit on the first entry; table_index below gives -1
  // for a miss.
  EXPECT_EQ(row->index_of_code(77), 0);
  EXPECT_EQ(tvodudoduz_parameter_enum::table_value(9, {4, 5}), 4);
  EXPECT_EQ(tvodudoduz_parameter_enum::table_index(5, {4, 5}), 1);
  EXPECT_EQ(tvodudoduz_parameter_enum::table_index(6, {4, 5}), -1);
  // Both 10s and the 14 lie 2 away from 12; the tie goes to the lowest index, 1.
  EXPECT_EQ(tvodudoduz_parameter_enum::nearest_table_index(12, {0, 10, 14, 10}), 1);
}

TEST_F(choice_rows, revert_restores_the_device_entry) {
  auto* row = choice(1);
  row->revert();  // unmodified: nothing
  EXPECT_EQ(row->value(), 1);
  operator_edit(*row, [&] { row->set_value(3); });
  ASSERT_TRUE(row->modified);
  row->revert();
  EXPECT_EQ(row->value(), 1);
  EXPECT_FALSE(row->modified);
}

TEST_F(choice_rows, linked_rows_stay_equal_and_the_ring_stops) {
  auto* a = choice(0);
  auto* b = choice(0);
  a->linked_row = b;
  b->linked_row = a;
  list.logged.clear();
  operator_edit(*a, [&] { a->set_value(2); });
  EXPECT_EQ(b->value(), 2);
  EXPECT_TRUE(b->modified);
  EXPECT_EQ(list.logged.size(), 2u);  // each row once
  // Set outside an operator's edit, the value also clears the modified marks that the edit above
  // left on the rows.
  b->set_value(4);                    // from the device, through the other row
  EXPECT_EQ(a->value(), 4);
  EXPECT_FALSE(a->modified);
  EXPECT_FALSE(b->modified);
}

TEST_F(choice_rows, toggles_and_enabling_rows) {
  auto* on_off = add<tvodudoduz_parameter_enabling>(s_dbparam_map_grid_visible, 0, 1, true);
  on_off->toggle();  // a program switch that is written like an edit
  EXPECT_FALSE(on_off->is_enabled());
  EXPECT_TRUE(on_off->modified);
  EXPECT_EQ(on_off->value_text(), "disabled");
  on_off->set_enabled(true);
  on_off->set_read_only_off(true);
  EXPECT_EQ(on_off->value_text(), "disabled");
  EXPECT_TRUE(on_off->is_read_only());
}

}  // namespace
