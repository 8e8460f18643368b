// A super-map tile's popup menu on screen: a right press on a map tile pops up the items
// the tile offers, and a mouse click on one of them acts on that tile.
#include "map/window/supermap_menu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTest>

#include "map/data/submap_model.h"
#include "support/qt_app.h"

namespace vz {
namespace {

// Device 0 a tarnex; the menu the super-map asks for is shown by the widget under test.
struct menu_links : supermap_links_stand_in {
  supermap_popup_menu* menu = nullptr;
  std::vector<std::string> written;
  bool main_is_tarnex() override { return true; }
  void write_file(uint16_t id) override { written.push_back("write " + std::to_string(id)); }
  void show_menu(const std::vector<supermap_menu_item>& items) override { menu->show_items(items, QPoint(200, 200)); }
};

QAction* action(QMenu& menu, const QString& text) {
  for (QAction* a : menu.actions())
    if (a->text() == text) return a;
  return nullptr;
}

TEST(supermap_menu, a_click_on_an_assign_item_gives_the_modem_the_tiles_map) {
  testsupport::qt_app();
  tsubmaps_list list;
  tsupermap sm(list);
  menu_links links;
  supermap_popup_menu menu(sm);
  links.menu = &menu;
  sm.set_links(&links);
  tsupermap_map& map = sm.get_or_add_map(3);
  map.tile_rect = {90, 170, 400, 424};
  for (uint32_t cpu : {0x0A1B2Cu, 0x000102u}) {
    sm.modems.push_back(std::make_unique<tsupermap_modem>());
    sm.modems.back()->cpu_id = cpu;
  }

  ASSERT_TRUE(sm.mouse_down(100, 410, 1));
  ASSERT_TRUE(menu.isVisible());
  std::vector<QString> shown;
  for (QAction* a : menu.actions())
    if (!a->isSeparator()) shown.push_back(a->text());
  EXPECT_EQ(shown, (std::vector<QString>{"Delete map", "Assign modem 0A1B2C", "Assign modem 000102"}));
  QAction* second = action(menu, "Assign modem 000102");
  ASSERT_TRUE(second);
  QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(second).center());
  EXPECT_EQ(sm.modems[1]->map, 3);
  EXPECT_EQ(sm.modems[0]->map, kSupermapNoMap);
  EXPECT_EQ(links.written, (std::vector<std::string>{"write 5"}));

  // The menu made again for the same tile now offers its modem's commands.
  ASSERT_TRUE(sm.mouse_down(100, 410, 1));
  QAction* unassign = action(menu, "Unassign modem");
  ASSERT_TRUE(unassign);
  QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(unassign).center());
  EXPECT_EQ(sm.modems[1]->map, kSupermapNoMap);
  menu.close();
}

}  // namespace
}  // namespace vz
