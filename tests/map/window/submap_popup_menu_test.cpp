// The submap menu over a tab, offscreen: a right press on the row opens the menu the list
// asked for with its items shown, checked and enabled as given; a choice goes back to the
// list; a double click and the wheel over the row reach it before the map.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include "base/settings/global_params.h"
#include "base/strings/string_table.h"
#include "map/window/map_window.h"
#include "support/qt_app.h"

namespace vz {
namespace {

// A row over the top left corner of the map that wants the menu on a right press.
struct menu_rows : map_rows_source_stand_in {
  bool taken(int x, int y) const { return x < 200 && y < 100; }
  bool bar_press(int x, int y, int kind) override {
    if (!taken(x, y)) return false;
    if (kind == 1) pending = menu;
    return true;
  }
  std::optional<tsubmap_menu> take_submap_menu() override { return std::exchange(pending, std::nullopt); }
  void submap_menu_chosen(tsubmap_menu::item item) override { chosen.push_back(item); }
  bool bar_double_click(int x, int y) override { return taken(x, y) && ++double_clicks; }
  bool bar_wheel(int x, int y, int) override { return taken(x, y) && ++wheels; }
  tsubmap_menu menu;
  std::optional<tsubmap_menu> pending;
  std::vector<tsubmap_menu::item> chosen;
  int double_clicks = 0, wheels = 0;
};

class SubmapPopupMenuTest : public ::testing::Test {
 protected:
  SubmapPopupMenuTest() {
    testsupport::qt_app();
    if (string_entry_count() == 0) build_string_table();
    gparams() = global_params();
  }
  trobot_map_view view;
};

TEST_F(SubmapPopupMenuTest, RightPressOpensTheListsMenuAndAChoiceGoesBack) {
  menu_rows rows;
  rows.menu.items[tsubmap_menu::use_this] = {.checked = true, .caption = "Use this for tracking"};
  rows.menu.items[tsubmap_menu::wake].visible = false;
  rows.menu.items[tsubmap_menu::self_calibration] = {.enabled = false, .caption = "Execute self-calibration"};
  map_window_links links;
  links.rows = &rows;
  Tvodudoduz_graph_form form(view, links);
  form.resize(900, 600);
  form.show();
  QApplication::processEvents();
  form.fit_map_image();

  QTest::mousePress(form.map_image(), Qt::LeftButton, {}, QPoint(50, 50));
  QTest::mouseRelease(form.map_image(), Qt::LeftButton, {}, QPoint(50, 50));
  EXPECT_EQ(form.submap_popup_menu(), nullptr) << "a left press opens no menu";
  QTest::mousePress(form.map_image(), Qt::RightButton, {}, QPoint(50, 50));
  QTest::mouseRelease(form.map_image(), Qt::RightButton, {}, QPoint(50, 50));
  QMenu* menu = form.submap_popup_menu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->objectName(), "submap_popup_menu");
  const QList<QAction*> a = menu->actions();
  ASSERT_EQ(a.size(), tsubmap_menu::count + 1);  // the list's items, then the track colour
  EXPECT_EQ(a[tsubmap_menu::count]->text(), "Set track color");
  EXPECT_EQ(a[tsubmap_menu::use_this]->text(), "Use this for tracking");
  EXPECT_TRUE(a[tsubmap_menu::use_this]->isChecked());
  EXPECT_FALSE(a[tsubmap_menu::wake]->isVisible());
  EXPECT_FALSE(a[tsubmap_menu::self_calibration]->isEnabled());
  EXPECT_EQ(a[tsubmap_menu::remove]->text(), "Delete submap");
  EXPECT_EQ(a[tsubmap_menu::remove]->objectName(), "del_submap_item");
  a[tsubmap_menu::track_single]->trigger();
  menu->close();
  EXPECT_EQ(rows.chosen, (std::vector<tsubmap_menu::item>{tsubmap_menu::track_single}));

  QTest::mouseDClick(form.map_image(), Qt::LeftButton, {}, QPoint(60, 40));
  EXPECT_EQ(rows.double_clicks, 1);
  QWheelEvent wheel(QPointF(60, 40), form.map_image()->mapToGlobal(QPointF(60, 40)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(form.map_image(), &wheel);
  EXPECT_EQ(rows.wheels, 1);
}

}  // namespace
}  // namespace vz
