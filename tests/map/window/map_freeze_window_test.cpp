// The map's freeze block in the offscreen map window: a mouse press where a button sits
// reaches the program's submaps through the window, the map stays frozen only over frozen
// submaps, and the zones freeze is refused while a submap is selected.
#include <gtest/gtest.h>

#include <QTest>

#include <cstdlib>

#include "base/settings/global_params.h"
#include "base/util/data_folders.h"
#include "map/data/map_freeze.h"
#include "map/data/submap_model.h"
#include "map/view/map_freeze_buttons.h"
#include "map/view/map_view.h"
#include "offscreen_form.h"
#include "support/temp_folder.h"

namespace vz {
namespace {

struct recording_links : map_freeze_links {
  std::vector<std::string> said;
  bool device_list() override { return true; }
  bool modem() override { return true; }
  bool modem_hw27() override { return false; }
  bool zones_write_busy() override { return false; }
  void write_submap_params(int32_t mode) override { said.push_back("submap params " + std::to_string(mode)); }
  void write_router_params() override { said.push_back("router params"); }
  bool send_submap_command(uint8_t c, uint8_t s) override {
    said.push_back("command " + std::to_string(c) + " submap " + std::to_string(s));
    return true;
  }
  void notice(const std::string& t, double, uint32_t) override { said.push_back("notice " + t); }
  void left_message(const std::string& t) override { said.push_back("message " + t); }
  void log_map_freeze(bool) override {}
  void log_submap_freeze(int32_t, bool) override {}
  void freeze_robot() override {}
  void start_new_position_log() override {}
  void submap_unfrozen(int32_t) override {}
  void log_freeze_submap(int32_t, bool) override {}
  void refresh_selected_device_rows() override {}
};

class MapFreezeWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* home = std::getenv("VODUDODUZ_HOME");
    old_home_ = home ? home : "";
    setenv("VODUDODUZ_HOME", home_.path().c_str(), 1);
    reset_folder_cache();
    gparams() = global_params();
    set_freeze_links(&links);
    main_submaps().clear(true);
    form = maptest::offscreen_form(view, map_window_links{});
    view.links().freeze = &form->freeze_actions();
    form->finish_creation();
  }
  void TearDown() override {
    form.reset();
    set_freeze_links(nullptr);
    main_submaps().clear(true);
    setenv("VODUDODUZ_HOME", old_home_.c_str(), 1);
    reset_folder_cache();
  }
  // The map is painted (the buttons take their places) and pressed at the button's middle.
  void click(const tdrawitem_screen_rel& b) {
    maptest::map_picture(*form);
    QTest::mouseClick(form->map_image(), Qt::LeftButton, {}, QPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2));
  }
  testsupport::temp_folder home_;
  std::string old_home_;
  recording_links links;
  trobot_map_view view;
  std::unique_ptr<Tvodudoduz_graph_form> form;
};

TEST_F(MapFreezeWindow, pressing_the_buttons_on_the_map_freezes_and_unfreezes_the_program_submaps) {
  tsubmaps_list& list = main_submaps();
  tsubmap* one = list.add_submap(1, false);
  tsubmap* two = list.add_submap(2, false);
  ASSERT_NE(view.freeze_map, nullptr);

  click(*view.freeze_map);  // two unfrozen submaps: refused
  EXPECT_FALSE(list.map_frozen());
  EXPECT_EQ(links.said, std::vector<std::string>{"notice Some submaps not frozen. Cannot freeze the map."});

  one->set_frozen(true);
  two->set_frozen(true);
  links.said.clear();
  click(*view.freeze_map);
  EXPECT_TRUE(list.map_frozen());
  EXPECT_EQ(links.said, std::vector<std::string>{"router params"});

  // Beside a frozen selected submap the short button unfreezes the map again.
  list.select_submap(one);
  links.said.clear();
  click(*view.freeze_map_short);
  EXPECT_FALSE(list.map_frozen());
  EXPECT_EQ(links.said, std::vector<std::string>{"router params"});

  // The full button unfreezes the selected submap; the build mode and update follow it.
  click(*view.freeze_map);
  EXPECT_FALSE(one->frozen());
  click(*view.build_mode);
  EXPECT_TRUE(one->manual_build);
  links.said.clear();
  click(*view.manual_update);
  EXPECT_EQ(links.said, std::vector<std::string>{"command 3 submap 1"});
}

TEST_F(MapFreezeWindow, the_zones_freeze_switches_its_setting_only_without_a_selected_submap) {
  tsubmaps_list& list = main_submaps();
  tsubmap* s = list.add_submap(3, false);
  map_freeze_actions& actions = form->freeze_actions();
  list.select_submap(s);
  EXPECT_FALSE(actions.zones_freeze_press());
  EXPECT_FALSE(gparams().zones_frozen);
  list.select_submap(nullptr);
  click(*view.freeze_interface);
  EXPECT_TRUE(gparams().zones_frozen);
  EXPECT_TRUE(view.freeze_interface->zones_frozen_shown);
  click(*view.freeze_interface);
  EXPECT_FALSE(gparams().zones_frozen);
}

}  // namespace
}  // namespace vz
