/*
 * Edits the timers editor form through its two grids and checks what reaches the running timers,
 * the stored parameters and the status label. The fixture subscribes three callbacks before it
 * builds the form over the same timers and parameters; the tests then type into cells and call the
 * form's click methods directly. An edit stays in the grids until it is applied, so running values
 * and cells are checked separately. The parameters store 0 for a value that equals its default.
 */
#include "app/tools/timers_editor_form.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTableWidget>

#include "base/settings/global_params.h"
#include "base/timers/action_timers.h"
#include "support/qt_app.h"

namespace {

void first_callback() {}
void second_callback() {}
void third_callback() {}

// Three subscribers: #1 and #2 on timer 2, #5 on timer 1.
class timers_editor : public ::testing::Test {
 protected:
  timers_editor() {
    timers.subscribe(2, first_callback, 1, "Devices monitor");
    timers.subscribe(2, second_callback, 2, "Default settings apply check");
    timers.subscribe(1, third_callback, 5, "USB refresh (low rate)");
    form = std::make_unique<vz::Ttimers_editor_form>(timers, params);
    form->save = [this] {
      ++saves;
      return true;
    };
  }
  // Rows count from 0, so row 0 is timer 1. Setting the item's text raises the grid's change
  // signal, which stands in for typing.
  void type_interval(int timer_row, const char* text) { form->timers_grid->item(timer_row, 1)->setText(text); }
  void pick_timer(int subscriber_row, const char* text) { form->subscribers_grid->item(subscriber_row, 2)->setText(text); }
  QString cell(QTableWidget* grid, int row, int column) { return grid->item(row, column)->text(); }
  std::vector<int32_t> intervals() const {
    std::vector<int32_t> v;
    for (const auto& t : timers.timers) v.push_back(t->interval_ms());
    return v;
  }

  QApplication& app = testsupport::qt_app();
  vz::taction_timers timers;
  vz::global_params params;
  // Declared after timers and params, so the form is destroyed before the two objects it was built
  // on.
  std::unique_ptr<vz::Ttimers_editor_form> form;
  int saves = 0;
};

}  // namespace

TEST_F(timers_editor, an_interval_out_of_range_is_refused_and_nothing_is_applied) {
  const auto before = intervals();
  type_interval(1, "250");  // a valid edit in another row
  pick_timer(0, "4");
  type_interval(0, "5");
  form->apply_click();
  EXPECT_EQ(form->status_label->text(), "Invalid interval for timer 1: \"5\" (allowed 10...60000 ms)");
  EXPECT_EQ(form->status_label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_EQ(intervals(), before);
  EXPECT_EQ(timers.find_subscriber(1)->timer_id, 2);
  EXPECT_EQ(saves, 0);

  // Text that is no number gets the same message as a number out of range, quoted as typed.
  type_interval(0, "many");
  form->apply_click();
  EXPECT_EQ(form->status_label->text(), "Invalid interval for timer 1: \"many\" (allowed 10...60000 ms)");
}

TEST_F(timers_editor, apply_sets_the_timers_and_stores_only_what_differs_from_the_defaults) {
  type_interval(1, "  250 ");
  pick_timer(0, "4");
  form->apply_click();
  EXPECT_EQ(form->status_label->text(), "Settings applied and saved");
  EXPECT_EQ(timers.timers[1]->interval_ms(), 250);
  EXPECT_EQ(timers.find_subscriber(1)->timer_id, 4);
  // The arrays count from 0: timer 2 is at index 1 here, and subscriber 1 is at index 0 below.
  EXPECT_EQ(params.action_timer_interval[1], 250);
  EXPECT_EQ(params.action_timer_interval[0], 0);
  EXPECT_EQ(params.timer_subscriber_timer[0], 4);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(cell(form->timers_grid, 1, 1), "250");  // refilled from the running timers

  // Back to the defaults: the overrides go back to 0.
  type_interval(1, "100");
  pick_timer(0, "2");
  form->apply_click();
  EXPECT_EQ(params.action_timer_interval[1], 0);
  EXPECT_EQ(params.timer_subscriber_timer[0], 0);
}

TEST_F(timers_editor, an_edited_interval_shows_at_once_beside_every_subscriber_of_that_timer) {
  type_interval(1, " 300 ");
  EXPECT_EQ(cell(form->subscribers_grid, 0, 4), "300");
  EXPECT_EQ(cell(form->subscribers_grid, 1, 4), "300");
  EXPECT_EQ(cell(form->subscribers_grid, 2, 4), "1000");  // on timer 1
  EXPECT_EQ(form->timers_grid->item(1, 1)->background().color(), QColor(255, 255, 0));  // not applied yet

  pick_timer(2, "2");
  EXPECT_EQ(cell(form->subscribers_grid, 2, 4), "300");
  // There are eight timers, so 9 matches none and the interval column has nothing to show.
  pick_timer(2, "9");
  EXPECT_EQ(cell(form->subscribers_grid, 2, 4), "?");
  // Still the default 100, as apply_click was not called.
  EXPECT_EQ(timers.timers[1]->interval_ms(), 100);
}

TEST_F(timers_editor, default_restores_every_built_in_value) {
  type_interval(2, "700");
  pick_timer(2, "3");
  form->apply_click();
  ASSERT_EQ(timers.timers[2]->interval_ms(), 700);
  EXPECT_EQ(form->timers_grid->item(2, 1)->background().color(), QColor(255, 192, 201));  // overridden

  form->default_click();
  EXPECT_EQ(form->status_label->text(), "Defaults restored");
  EXPECT_EQ(intervals(), (std::vector<int32_t>{1000, 100, 500, 10000, 5000, 2500, 10, 50}));
  EXPECT_EQ(timers.find_subscriber(5)->timer_id, 1);
  EXPECT_EQ(params.action_timer_interval[2], 0);
  EXPECT_EQ(params.timer_subscriber_timer[4], 0);
  // One save from apply_click and one from default_click.
  EXPECT_EQ(saves, 2);
  EXPECT_EQ(cell(form->timers_grid, 2, 1), "500");
}
