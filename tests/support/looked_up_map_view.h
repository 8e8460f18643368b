// A real map view with its items, handed to the code under test through a getter as the
// program's wiring hands it over: the getter answers none before the fixture's set-up and
// after its tear-down, and a test may take the view away to show "no map view yet".
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "map/view/map_view.h"
#include "support/qt_gui_app.h"

namespace testsupport {

class looked_up_map_view : public ::testing::Test {
 public:
  static vz::trobot_map_view* view_getter() { return current(); }

 protected:
  void SetUp() override {
    qt_gui_app();
    view = std::make_unique<vz::trobot_map_view>();
    view->create_map_items();
    current() = view.get();
  }
  void TearDown() override { current() = nullptr; }
  void hide_view() { current() = nullptr; }
  void show_view() { current() = view.get(); }
  std::unique_ptr<vz::trobot_map_view> view;

 private:
  static vz::trobot_map_view*& current() {
    static vz::trobot_map_view* shown = nullptr;
    return shown;
  }
};

}  // namespace testsupport
