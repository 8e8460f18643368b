// The panel's controls that sit on tree rows: where they go, when they hide, and the
// location trigger's green face after a trigger was sent.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFrame>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "app/panel/parameter_panel.h"
#include "devices/params/number_rows.h"
#include "support/qt_app.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;

// Checks the widgets laid over the grid's rows against a real form shown with a small tree. The
// tree gives 62 rows: the group at 0, the check box row at 1 and sixty integers from 2 to 61, far
// more than the form's height can show, so rows can lie outside the view. The form's timers are
// stopped, and the tests call on_tick, on_refresh and place_row_control themselves to move the
// state on.
class panel_row_controls_test : public ::testing::Test {
 protected:
  // The application and the string table come before the form, and the form before the list, which
  // takes its presenter. The tree is complete before relayout gives the rows their places.
  void SetUp() override {
    testsupport::qt_app();
    testsupport::ensure_string_table();
    form = std::make_unique<Tvodudoduz_symb_form>();
    form->stop_timers();
    list = std::make_unique<testsupport::fake_list>(&form->presenter());
    device = std::make_unique<testsupport::fake_device>(1, list.get());
    list->zero = list->selected = device.get();
    device->root = std::make_unique<tvodudoduz_parameters_group>(list.get(), device.get(), s_nil);
    device->root->expanded = true;
    group = device->root->add_child(new tvodudoduz_parameters_group(list.get(), device.get(), s_nil));
    group->expanded = true;
    boxed = group->add_child(
        new tvodudoduz_parameter_int_with_checkbox(list.get(), device.get(), s_nil, 0, s_rp_num, 0, 100, 7));
    for (int i = 0; i < 60; ++i)
      device->root->add_child(new tvodudoduz_parameter_int(list.get(), device.get(), s_nil, 0, s_rp_num, 0, 100, i));
    form->presenter().bind_devices_list(list.get());
    form->presenter().relayout();
    form->resize(Tvodudoduz_symb_form::kPanelWidth, 466);
    form->show();
    // The checks read visibility and geometry, which mean little until the window is really on
    // screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  // Members die in reverse order, which would leave the form for last; resetting it here ends it
  // while the list and the device it is bound to still exist.
  void TearDown() override { form.reset(); }

  std::unique_ptr<Tvodudoduz_symb_form> form;
  std::unique_ptr<testsupport::fake_list> list;
  std::unique_ptr<testsupport::fake_device> device;
  // Plain pointers into the device's tree; the fixture never deletes them.
  tvodudoduz_parameters_group* group = nullptr;
  tvodudoduz_parameter_int_with_checkbox* boxed = nullptr;
};

TEST_F(panel_row_controls_test, a_control_sits_at_the_caption_columns_right_edge_of_its_row_while_the_row_shows) {
  QTableView& grid = *form->grid();
  for (auto [control, widget] : {std::pair<row_control, QWidget*>{row_control::boost_activate, form->boost_button()},
                                 {row_control::location_trigger, form->location_trigger_panel()}}) {
    form->place_row_control(control, 3);
    ASSERT_TRUE(widget->isVisible());
    EXPECT_EQ(widget->x() + widget->width(), grid.columnViewportPosition(0) + grid.columnWidth(0));
    // The control starts two pixels below the top of its row.
    EXPECT_EQ(widget->y(), grid.rowViewportPosition(3) + 2);

    // Row -1 stands for no row at all and hides the control.
    form->place_row_control(control, -1);
    EXPECT_FALSE(widget->isVisible());
    form->place_row_control(control, 59);  // below the visible cells
    EXPECT_FALSE(widget->isVisible());
    form->place_row_control(control, 1000);  // no such row
    EXPECT_FALSE(widget->isVisible());
  }
  // A row scrolled out above the cells hides its control; scrolling back brings it again.
  form->place_row_control(row_control::boost_activate, 2);
  // The control is placed again after each scroll, because its position depends on where the row
  // lies in the view at that moment.
  grid.verticalScrollBar()->setValue(10);
  form->place_row_control(row_control::boost_activate, 2);
  EXPECT_FALSE(form->boost_button()->isVisible());
  grid.verticalScrollBar()->setValue(0);
  form->place_row_control(row_control::boost_activate, 2);
  EXPECT_TRUE(form->boost_button()->isVisible());
}

TEST_F(panel_row_controls_test, the_location_trigger_shows_green_for_three_ticks_after_it_was_sent) {
  QToolButton& trigger = *form->location_trigger_button();
  // rgb() carries the alpha in its top byte; the mask drops it, so 0xFFC0C0C0 compares as
  // 0xC0C0C0.
  const auto face = [&] { return trigger.palette().color(QPalette::Button).rgb() & 0xFFFFFF; };
  EXPECT_EQ(face(), 0xC0C0C0u);
  // Nothing reaches the map window without one: no green.
  form->presenter().location_update_trigger();
  EXPECT_EQ(form->location_trigger_blink(), 0);

  form->location_trigger_sent();
  // The face is read before each tick: green at 0, 1 and 2, and the third tick brings the grey
  // back.
  for (int tick = 0; tick < 3; ++tick) {
    EXPECT_EQ(face(), 0x00FF00u) << tick;
    form->on_tick();
  }
  EXPECT_EQ(face(), 0xC0C0C0u);
}

// A row whose caption is a check box shows the box over its caption cell; a click
// reaches the row; a closed group takes the box away with its row.
TEST_F(panel_row_controls_test, a_caption_check_box_sits_on_its_row_and_its_click_reaches_the_row) {
  QCheckBox* box = form->caption_check_box(*boxed);
  ASSERT_NE(box, nullptr);
  ASSERT_GE(boxed->grid_row, 0);
  ASSERT_TRUE(box->isVisible());
  const QRect caption = form->grid()->visualRect(form->grid()->model()->index(boxed->grid_row, 0));
  EXPECT_EQ(box->y(), caption.top());
  EXPECT_EQ(box->text().toStdString(), boxed->caption());
  EXPECT_TRUE(box->isChecked());

  // Clicks count only after the panel's first refreshes; two are enough here.
  form->on_refresh();
  form->on_refresh();
  // Six pixels from the left lands on the box itself, whatever the length of the caption.
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
  EXPECT_FALSE(boxed->check_box.checked);
  EXPECT_TRUE(boxed->modified);
  EXPECT_FALSE(box->isChecked());

  // Setting the flag alone moves nothing: relayout drops the group's rows, and the refresh follows
  // before the box is checked.
  group->expanded = false;
  form->presenter().relayout();
  form->on_refresh();
  EXPECT_FALSE(box->isVisible());
}
