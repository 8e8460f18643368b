// The zones window offscreen, driven by mouse presses on its grid and its buttons.
#include "map/window/zones_window.h"

#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "base/strings/string_table.h"
#include "map/editors/map_edit_mode.h"
#include "support/qt_app.h"

using namespace vz;

namespace {

// Shows a form over a list of two zones, a geofencing one in row 0 and a lidar track in row 1.
// Tests press cells through the grid's viewport and then check both the cell texts and the zone
// behind them.
class zones_window_test : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::qt_app();
    // The string table outlives a single test, so it is built only when still empty; the captions
    // compared below need it.
    if (string_entry_count() == 0) build_string_table();
    // The edit mode is shared by the whole process, and opening the editor changes it, so it is
    // reset both before and after each test.
    set_map_edit_mode(0);
    zones.add_zone()->kind = kZoneGeofencing;
    zones.add_zone()->kind = kZoneLidarTrack;
    // Clears any schedule left from setting up the zones, so that a later non-zero upload_time can
    // only come from the action under test.
    for (int i = 0; i < zones.count(); ++i) zones.zone_at(i)->upload_time = 0;
    form = std::make_unique<Tzones_form>(zones, transfer);
    zones.set_window(form.get());
    form->resize(700, 400);
    form->open_editor();
    // Cell rectangles and mouse events are dependable only once the window is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  void TearDown() override {
    // The form is destroyed before the list, which must not keep a pointer to it.
    zones.set_window(nullptr);
    set_map_edit_mode(0);
  }
  // A left press x pixels into a cell of the grid.
  void press(int row, int col, int x = 5) {
    QTableWidget* g = form->grid();
    // visualRect() gives viewport coordinates, so the click goes to the viewport and not to the
    // grid itself. The x offset matters in the kind cell, where different parts react differently.
    const QRect r = g->visualRect(g->model()->index(row, col));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, QPoint(r.x() + x, r.center().y()));
  }
  QString cell(int row, int col) const { return form->grid()->item(row, col)->text(); }

  tlimiting_zones zones;
  tzones_transfer transfer{zones};
  std::unique_ptr<Tzones_form> form;
};

TEST_F(zones_window_test, opening_lists_the_zones_with_a_plus_row_and_selects_the_last) {
  EXPECT_EQ(map_edit_mode(), kEditLimitingZones);
  ASSERT_EQ(form->grid()->rowCount(), 3);
  EXPECT_EQ(cell(0, 0), "Zone 1");
  EXPECT_EQ(cell(1, 0), "Zone 2");
  EXPECT_EQ(cell(2, 0), "+");
  EXPECT_EQ(zones.selected(), zones.zone_at(1));
  // The same state, not inverted, is worded by kind: "Dangerous" for the geofencing zone,
  // "Non-inverted" for the lidar track.
  EXPECT_TRUE(cell(0, 2) == "Dangerous");
  EXPECT_TRUE(cell(1, 2) == "Non-inverted");
}

TEST_F(zones_window_test, pressing_the_plus_cell_adds_a_zone_that_is_due_for_upload) {
  press(2, 1);  // beside the plus: nothing
  EXPECT_EQ(zones.count(), 2);
  press(2, 0);
  ASSERT_EQ(zones.count(), 3);
  EXPECT_EQ(zones.selected(), zones.zone_at(2));
  EXPECT_NE(zones.zone_at(2)->upload_time, 0);
  EXPECT_EQ(form->grid()->rowCount(), 4);
  // The new zone takes the row where the plus was, and the plus moves down to row 3.
  EXPECT_EQ(cell(2, 0), "Zone 3");
}

TEST_F(zones_window_test, presses_on_the_switch_columns_toggle_the_zone_and_schedule_it) {
  struct press_case {
    int col;
    QString before, after;
    // True once the switch has left its starting state; lambdas without captures convert to this
    // plain function pointer.
    bool (*flag)(const tlimiting_zone&);
  };
  const press_case cases[] = {
      {Tzones_form::col_mode, "Dangerous", "Safe", [](const tlimiting_zone& z) { return z.inverted; }},
      {Tzones_form::col_active, "Enabled", "Disabled", [](const tlimiting_zone& z) { return !z.enabled; }},
      {Tzones_form::col_visible, "Enabled", "Disabled", [](const tlimiting_zone& z) { return !z.shown; }},
  };
  tlimiting_zone& z = *zones.zone_at(0);
  for (const press_case& c : cases) {
    SCOPED_TRACE(c.col);
    // Reset for each column, or the schedule made by the previous one would satisfy the check
    // below.
    z.upload_time = 0;
    EXPECT_EQ(cell(0, c.col), c.before);
    press(0, c.col);
    EXPECT_EQ(zones.selected(), &z);
    EXPECT_TRUE(c.flag(z));
    EXPECT_EQ(cell(0, c.col), c.after);
    EXPECT_NE(z.upload_time, 0);
    // A second press has to bring the switch back.
    press(0, c.col);
    EXPECT_FALSE(c.flag(z));
  }
}

TEST_F(zones_window_test, the_kind_cell_steps_the_kind_or_opens_the_value_under_the_press) {
  tlimiting_zone& geo = *zones.zone_at(0);
  // The value parts of a geofencing cell open their edits; the kind does not change.
  press(0, Tzones_form::col_kind, 100);
  ASSERT_TRUE(form->value_edit_box()->isVisible());
  // Selects the old value so that the typed digits replace it instead of being added to it.
  form->value_edit_box()->selectAll();
  QTest::keyClicks(form->value_edit_box(), "2.5");
  QTest::keyClick(form->value_edit_box(), Qt::Key_Return);
  EXPECT_FALSE(form->value_edit_box()->isVisible());
  EXPECT_FLOAT_EQ(geo.alarm_distance, 2.5f);
  EXPECT_NE(geo.upload_time, 0);
  EXPECT_EQ(geo.kind, kZoneGeofencing);
  EXPECT_TRUE(cell(0, 1).contains("2.50 m"));
  // The name part steps the kind: 2 -> 3; a lidar track's steps from 6 back to 1.
  press(0, Tzones_form::col_kind, 10);
  EXPECT_EQ(geo.kind, kZoneService);
  press(1, Tzones_form::col_kind, 10);
  EXPECT_EQ(zones.zone_at(1)->kind, kZoneNoDriving);
}

TEST_F(zones_window_test, deleting_a_zone_refills_the_grid_and_close_hides_the_window) {
  form->delete_zone(0);
  ASSERT_EQ(zones.count(), 1);
  EXPECT_EQ(form->grid()->rowCount(), 2);
  // The remaining zone moves up to row 0 but keeps its caption, which therefore does not follow
  // the row.
  EXPECT_EQ(cell(0, 0), "Zone 2");
  form->delete_zone(5);  // no such row: nothing
  EXPECT_EQ(zones.count(), 1);
  QTest::mouseClick(form->close_button(), Qt::LeftButton);
  EXPECT_FALSE(form->isVisible());
  // The list's view of its window has to agree with the form, not just the widget's own
  // visibility.
  EXPECT_FALSE(zones.window().shown());
}

// A right press on a zone row opens its menu, none on the "+" row; the menu acts on the zone
// it was opened on even when the grid moved it since.
TEST_F(zones_window_test, the_grid_menu_clears_or_deletes_the_zone_it_was_opened_on) {
  // Both zones get a point, so clearing one can be told apart from clearing both.
  zones.zone_at(0)->add_point(1, 1);
  zones.zone_at(1)->add_point(2, 2);
  QTableWidget* g = form->grid();
  QTest::mouseClick(g->viewport(), Qt::RightButton, {}, g->visualRect(g->model()->index(1, 0)).center());
  // The click returns with the menu still open, so it can be found as the active popup and has to
  // be closed by hand.
  auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(shown, nullptr);
  QStringList captions;
  for (QAction* a : shown->actions()) captions << a->text();
  EXPECT_EQ(captions, (QStringList{"Clear all points", "Delete zone"}));
  shown->close();
  EXPECT_EQ(form->grid_popup(2), nullptr);  // the "+" row

  // grid_popup() builds the same menu without a mouse press; the test deletes the menus it gets
  // this way at its end.
  QMenu* clear = form->grid_popup(1);
  ASSERT_NE(clear, nullptr);
  zones.zone_at(1)->upload_time = 0;
  clear->actions()[0]->trigger();
  EXPECT_TRUE(zones.zone_at(1)->polygon.empty());
  EXPECT_EQ(zones.zone_at(0)->polygon.size(), 1u);
  EXPECT_NE(zones.zone_at(1)->upload_time, 0);

  // Opened on the second zone; the first deleted meanwhile moves it up a row.
  QMenu* del = form->grid_popup(1);
  // The id is noted now because the zone's row changes and the zone itself is gone by the last
  // check.
  const int32_t second = zones.zone_at(1)->id;
  form->delete_zone(0);
  ASSERT_EQ(zones.count(), 1);
  del->actions()[1]->trigger();
  EXPECT_EQ(zones.count(), 0) << "the menu's zone, now in row 0, is the one deleted";
  EXPECT_EQ(zones.find_by_id(second), nullptr);
  delete clear;
  delete del;
}

}  // namespace
