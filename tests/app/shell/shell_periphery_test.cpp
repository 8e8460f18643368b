#include "app/shell/shell_periphery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/shell_stand_ins.h"
#include "app/shell/window_registry.h"
#include "app/tools/ai_track_record_form.h"
#include "app/tools/coord_enter_form.h"
#include "app/tools/info_forms.h"
#include "support/qt_app.h"

namespace {

class map_messages final : public vz::map_window_stand_in {
 public:
  void post_message(int slot, const std::string& text, double seconds, uint32_t colour) override {
    lines.push_back(std::to_string(slot) + " " + text + " " + std::to_string(int(seconds)) + " " +
                    std::to_string(colour));
  }
  std::vector<std::string> lines;
};

class coord_map final : public vz::coord_enter_map_stand_in {};

class tool_windows_test : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::qt_app();
    vz::reset_window_registry();
    saved_map_ = vz::window_links().map;
    vz::window_links().map = &map_;
    saved_coord_ = vz::tool_window_coord_links();
  }
  void TearDown() override {
    vz::window_links().map = saved_map_;
    vz::tool_window_coord_links() = saved_coord_;
    vz::reset_window_registry();
  }

  map_messages map_;

 private:
  vz::map_window_view* saved_map_ = nullptr;
  vz::coord_enter_links saved_coord_;
};

// Each tool window the registry makes gets its share of the rest: the coordinates dialog
// the map plugged before it was made, and a map plugged later; the AI track recorder's
// messages on the map window's first message slot; the about window the program's version.
TEST_F(tool_windows_test, each_tool_window_made_by_the_registry_gets_its_links) {
  coord_map before, after;
  vz::set_coord_enter_map(&before);
  vz::register_tool_windows();

  ASSERT_NE(vz::create_window("Tcoord_enter_form", nullptr), nullptr);
  ASSERT_NE(vz::coord_enter_form(), nullptr);
  EXPECT_EQ(vz::coord_enter_form()->links.map, &before);
  vz::set_coord_enter_map(&after);
  EXPECT_EQ(vz::coord_enter_form()->links.map, &after);
  EXPECT_EQ(vz::tool_window_coord_links().map, &after);

  ASSERT_NE(vz::create_window("Tai_track_record_form", nullptr), nullptr);
  ASSERT_TRUE(vz::ai_track_record_form()->post_message);
  vz::ai_track_record_form()->post_message("Track saved", 5, vz::tcolor(0x00FF00));
  ASSERT_EQ(map_.lines.size(), 1u);
  EXPECT_EQ(map_.lines[0], "0 Track saved 5 " + std::to_string(0x00FF00));

  ASSERT_NE(vz::create_window("Tabout_form", nullptr), nullptr);
  ASSERT_TRUE(vz::about_form()->version_text);
  EXPECT_EQ(vz::about_form()->version_text(), vz::program_version_text());
}

}  // namespace
