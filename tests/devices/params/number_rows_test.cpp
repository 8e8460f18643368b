// Number rows: ranges in the caption, the change threshold, wrapping steps, links, the
// check-box variant, and values that never enter a row.
#include <cmath>
#include <limits>

#include "devices/params/number_rows.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;

namespace {

// Both helpers add one row and then empty list.logged, so a report made while the row is being
// created does not count in a test.
class number_rows : public testsupport::row_fixture {
 protected:
  tvodudoduz_parameter_float* float_row(double min, double max, double value, int decimals) {
    auto* row = add<tvodudoduz_parameter_float>(s_dbparam_height_m, 0, s_rp_num, min, max, value, decimals);
    list.logged.clear();
    return row;
  }
  tvodudoduz_parameter_int* int_row(int32_t min, int32_t max, int32_t value) {
    auto* row = add<tvodudoduz_parameter_int>(s_dbparam_radio_address, 0, s_rp_num, min, max, value);
    list.logged.clear();
    return row;
  }
};

TEST_F(number_rows, range_threshold_and_wrap) {
  struct number_case {
    const char* name;
    double min, max, start;
    int decimals;
    enum { set, up, down } action;
    double argument;
    double expected;
    bool reported;
  };
  // With one decimal the threshold is 0.1 / 10 = 0.01, so 2.009 after 2.0 goes unreported while
  // 2.04 is reported; with two decimals it is 0.001, and a difference of just 0.001 still counts
  // as no change. An unreported value is stored all the same, which is why 2.009 is expected and
  // not 2.0. A set is not clamped to the range, but a step that would leave it wraps.
  const number_case cases[] = {
      {"up at the top wraps to the bottom", -650, 650, 650, 2, number_case::up, 0, -650, true},
      {"down at the bottom wraps to the top", -650, 650, -650, 2, number_case::down, 0, 650, true},
      {"up inside the range steps one decimal", 0, 10, 2.5, 1, number_case::up, 0, 2.6, true},
      // The threshold is a tenth of the last shown decimal.
      {"1 decimal: 2.009 after 2.0 is no change", 0, 10, 2.0, 1, number_case::set, 2.009, 2.009, false},
      {"1 decimal: 2.04 after 2.0 is a change", 0, 10, 2.0, 1, number_case::set, 2.04, 2.04, true},
      {"0.001 with 2 decimals is no change", 0, 10, 1.0, 2, number_case::set, 1.001, 1.001, false},
      {"0.0011 with 2 decimals is a change", 0, 10, 1.0, 2, number_case::set, 1.0011, 1.0011, true},
      {"a device value outside the range is kept", 0, 10, 1.0, 1, number_case::set, 12.5, 12.5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh row whose start value is in place before the log is emptied, so the
    // count below is 0 or 1 for this case alone.
    auto* row = float_row(c.min, c.max, c.start, c.decimals);
    if (c.action == number_case::set) {
      row->set_value(c.argument);
    } else {
      // A step returns false and passes its result to the grid as editor_number, so the number in
      // the editor and the value of the row have to agree after a wrap.
      EXPECT_FALSE(device.step(row->grid_row, c.action == number_case::up));
      EXPECT_DOUBLE_EQ(grid.editor_number, c.expected);
    }
    EXPECT_NEAR(row->value(), c.expected, 1e-9);
    EXPECT_EQ(list.logged.size(), c.reported ? 1u : 0u);
    EXPECT_FALSE(row->modified);  // none of these came from the operator
  }
  auto* wide = float_row(-650, 650, 0, 2);
  EXPECT_EQ(wide->caption(), "Height, m (-650.00..650.00)");

  auto* count = int_row(1, 120, 1);
  EXPECT_EQ(count->caption(), "Device address (1..120)");
  // From 1 a step down lands on 120, and the step up from 120 comes back to 1: the integer row
  // wraps by the same rule as the floating-point one.
  device.step(count->grid_row, false);
  EXPECT_EQ(count->value(), 120);
  device.step(count->grid_row, true);
  EXPECT_EQ(count->value(), 1);
}

TEST_F(number_rows, bad_values_never_change_a_row) {
  auto* f = float_row(-10, 10, 1.5, 1);
  auto* n = int_row(0, 100, 7);
  device.root->clear_user_edit();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Finite values outside the range are kept by set_value, so the range cannot stop NaN and
  // infinity; they need a refusal of their own.
  f->set_value(nan);
  f->set_value(inf);
  EXPECT_DOUBLE_EQ(f->value(), 1.5);
  // "11" and "-10.5" are well formed but outside -10..10, "1e400" is too large for a double, and
  // "1.5.5" and "1,0,0" have a second decimal mark. "nan" and "inf" are here because the number
  // parsers of the C library accept these words.
  for (const char* text : {"abc", "", "1.5.5", "11", "-10.5", "nan", "inf", "1e400", "1,0,0"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(f->take_editor_text(text));
    EXPECT_DOUBLE_EQ(f->value(), 1.5);
  }
  EXPECT_FALSE(f->take_editor_value(nan));
  EXPECT_FALSE(f->take_editor_value(10.01));
  // "99999999999" does not fit 32 bits and has to be refused, not wrapped to some other number.
  // "2.5" and "1e3" are numbers, but not plain whole ones.
  for (const char* text : {"x7", "101", "-1", "2.5", "99999999999", "1e3", ""}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(n->take_editor_text(text));
    EXPECT_EQ(n->value(), 7);
  }
  EXPECT_FALSE(n->take_editor_value(101));
  EXPECT_FALSE(f->modified || n->modified);
  EXPECT_TRUE(list.logged.empty());

  EXPECT_TRUE(f->take_editor_text("-2,5"));  // either decimal mark
  EXPECT_DOUBLE_EQ(f->value(), -2.5);
  EXPECT_TRUE(n->take_editor_text("100"));
  EXPECT_EQ(n->value(), 100);
}

TEST_F(number_rows, an_unchanged_entry_keeps_no_data) {
  auto* n = int_row(0, 100, 7);
  n->set_no_data();
  // Entering the 7 that the row already holds is accepted, yet the row goes on showing "No data".
  // The 8 differs from the stored value, and that change ends the no-data state and marks the row.
  operator_edit(*n, [&] { EXPECT_TRUE(n->take_editor_value(7)); });
  EXPECT_EQ(n->value_text(), "No data");
  operator_edit(*n, [&] { EXPECT_TRUE(n->take_editor_value(8)); });
  EXPECT_EQ(n->value_text(), "8");
  EXPECT_TRUE(n->modified);
}

TEST_F(number_rows, editors_carry_the_range_and_the_prompt) {
  auto* f = float_row(-5, 5, 1, 3);
  editor_setup editor;
  ASSERT_TRUE(device.begin_edit(f->grid_row, editor));
  EXPECT_EQ(editor.kind, editor_kind::floating);
  EXPECT_EQ(editor.decimals, 3);
  EXPECT_EQ(editor.min, -5);
  EXPECT_EQ(editor.prompt_id, s_rp_num);
  EXPECT_EQ(grid.commit_target, f);
  // This row is not made by the add helper, so it is attached to the root and laid out here before
  // its grid_row is used. Having no bounds, it shows a caption without a range.
  auto* open = tvodudoduz_parameter_int::unbounded(&list, &device, s_dbparam_radio_rssi, 0, 3);
  device.root->add_child(open);
  device.layout_tree();
  EXPECT_EQ(open->caption(), "RSSI, dBm");
  ASSERT_TRUE(device.begin_edit(open->grid_row, editor));
  EXPECT_EQ(editor.kind, editor_kind::integer);
  EXPECT_EQ(editor.prompt_id, s_rp_num);
  open->read_only = true;
  // begin_edit returns true for a read-only row too. The refusal lies in the kind, which must
  // replace the integer kind that the call before left in the same editor object.
  ASSERT_TRUE(device.begin_edit(open->grid_row, editor));
  EXPECT_EQ(editor.kind, editor_kind::none);
}

TEST_F(number_rows, linked_rows_pass_each_value_once) {
  auto* a = int_row(0, 100, 0);
  auto* b = int_row(0, 100, 0);
  auto* c = int_row(0, 100, 0);
  // a and b form a ring, and c hangs on a. The 42 goes from a to b and c and the ring does not
  // report it a second time, hence three log entries, one per row.
  a->linked_row = b;
  b->linked_row = a;
  a->linked_row2 = c;
  operator_edit(*a, [&] { a->set_value(42); });
  EXPECT_EQ(b->value(), 42);
  EXPECT_EQ(c->value(), 42);
  EXPECT_TRUE(b->modified && c->modified);
  EXPECT_EQ(list.logged.size(), 3u);
  b->set_value(5);  // a device value: the ring stops at a
  EXPECT_EQ(a->value(), 5);
  // b has no link to c; the 5 reaches it through a.
  EXPECT_EQ(c->value(), 5);
  EXPECT_FALSE(a->modified || b->modified);

  auto* quiet = int_row(0, 100, 0);
  quiet->mark_on_change = false;
  // With mark_on_change off, even a change made by the operator leaves the row unmarked.
  operator_edit(*quiet, [&] { quiet->set_value(9); });
  EXPECT_FALSE(quiet->modified);
}

TEST_F(number_rows, an_unchecked_box_shows_disabled_until_its_value_is_clicked) {
  auto* row =
      add<tvodudoduz_parameter_int_with_checkbox>(s_dbparam_radio_address, 0, s_rp_num, 10, 65000, 120);
  row->set_checked(false);
  EXPECT_EQ(row->value_text(), "disabled");
  editor_setup editor;
  // The first click on a disabled value ticks the box and marks the row but opens no editor, so
  // user_edit stays false and the countdown starts at once. The second click finds the box ticked
  // and gets the integer editor.
  ASSERT_TRUE(device.begin_edit(row->grid_row, editor));
  EXPECT_EQ(editor.kind, editor_kind::none);
  EXPECT_TRUE(row->checked());
  EXPECT_TRUE(row->modified);
  EXPECT_FALSE(row->user_edit);
  EXPECT_EQ(list.last_countdown(), kCommitTicksChoiceText);
  ASSERT_TRUE(device.begin_edit(row->grid_row, editor));
  EXPECT_EQ(editor.kind, editor_kind::integer);
  row->update_caption_cell(true);
  EXPECT_EQ(grid.boxes[row].text, "Device address (10..65000)");
  EXPECT_TRUE(grid.boxes[row].visible);
}

}  // namespace
