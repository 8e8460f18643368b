// The map window's floor panel: a check box per floor stacked from the bottom, clicks and
// double clicks reaching the floors, the all / none / full-view buttons; without floors
// the panel is not made.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "tests/map/window/offscreen_form.h"

namespace vz {
namespace {

struct floors_record : map_floor_plans_stand_in {
  std::vector<std::string> log;
  std::array<bool, 17> visible{};
  int floor_count() override { return 16; }
  floor_look floor_state(int floor) override { return {visible[size_t(floor)], false, "floor " + std::to_string(floor)}; }
  void floor_click(int floor) override {
    log.push_back("click " + std::to_string(floor));
    visible[size_t(floor)] = !visible[size_t(floor)];
  }
  void floor_double_click(int floor) override { log.push_back("double " + std::to_string(floor)); }
  void set_all_floors_visible(bool on) override { log.push_back(on ? "all" : "none"); }
  void full_view() override { log.push_back("full"); }
};

TEST(MapWindowFloors, check_boxes_stack_from_the_bottom_and_take_clicks) {
  trobot_map_view view;
  floors_record floors;
  {
  auto form = maptest::offscreen_form(view, map_window_links{.floors = &floors});
  QWidget* one = form->findChild<QWidget*>("floor_check_1");
  QWidget* sixteen = form->findChild<QWidget*>("floor_check_16");
  ASSERT_TRUE(one && sixteen);
  EXPECT_EQ(one->y() - sixteen->y(), 15 * 19) << "floor 1 lowest, 19 pixels apart";
  EXPECT_EQ(one->size(), QSize(30, 20));

  QWidget* three = form->findChild<QWidget*>("floor_check_3");
  QTest::mouseClick(three, Qt::LeftButton);  // the first click of a double click
  QTest::mouseDClick(three, Qt::LeftButton);
  EXPECT_TRUE(form->repaint_requested);
  for (const char* name : {"floors_all_button", "floors_none_button", "floors_full_view_button"})
    QTest::mouseClick(form->findChild<QPushButton*>(name), Qt::LeftButton);
  EXPECT_EQ(floors.log, (std::vector<std::string>{"click 3", "double 3", "all", "none", "full"}));
  }
  // One map window at a time: the window's message lists are the program's.
  auto bare = maptest::offscreen_form(view, map_window_links{});
  EXPECT_EQ(bare->findChild<QWidget*>("floors_list_panel"), nullptr);
}

// The periodic refresh redraws the boxes when a floor's look changed behind the panel's back
// (a floor plan loaded, a floor hidden by a command) and leaves them alone otherwise.
TEST(MapWindowFloors, the_periodic_refresh_redraws_the_boxes_only_when_a_floor_changed) {
  trobot_map_view view;
  floors_record floors;
  auto form = maptest::offscreen_form(view, map_window_links{.floors = &floors});
  QWidget* five = form->findChild<QWidget*>("floor_check_5");
  ASSERT_TRUE(five);
  form->refresh_floor_panel();
  QApplication::processEvents();
  maptest::paint_counter counter;
  five->installEventFilter(&counter);
  const struct {
    const char* what;
    void (*change)(floors_record&);
    bool paints;
  } steps[] = {
      {"nothing changed", [](floors_record&) {}, false},
      {"still nothing", [](floors_record&) {}, false},
      {"floor 5 shown", [](floors_record& f) { f.visible[5] = true; }, true},
      {"as it was drawn", [](floors_record&) {}, false},
      {"floor 9 switched", [](floors_record& f) { f.visible[9] = !f.visible[9]; }, true},
  };
  for (const auto& step : steps) {
    step.change(floors);
    counter.paints = 0;
    form->refresh_floor_panel();
    QApplication::processEvents();
    EXPECT_EQ(counter.paints > 0, step.paints) << step.what;
  }
  EXPECT_EQ(five->toolTip(), "floor 5");
}

}  // namespace
}  // namespace vz
