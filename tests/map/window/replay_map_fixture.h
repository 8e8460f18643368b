// An offscreen map window over one mobile beacon, with the replay's hold on the map as a
// switch: the fixture of the tests where live fixes and a replayed log meet on the map.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "base/strings/string_table.h"
#include "map/view/map_view.h"
#include "map/view/map_view_fixture.h"
#include "tests/map/window/offscreen_form.h"

namespace vz::maptest {

struct player_facts : map_track_facts_stand_in {
  bool player = false;
  bool log_player_active() override { return player; }
};

class replay_map_test : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_params_ = gparams();
    set_global_params_defaults();
    if (string_entry_count() == 0) build_string_table();
    devices.states[kRovik] = {};
    devices.states[kRovik].active = devices.states[kRovik].rovik = true;
    devices.states[kRovik].marker_colour = 0x0000FF;
    view.links().devices = &devices;
    view.links().track_facts = &facts;
    form = offscreen_form(view, map_window_links{});
    form->finish_creation();
  }
  void TearDown() override {
    form.reset();
    gparams() = saved_params_;
  }

  static constexpr int32_t kRovik = 17;
  global_params saved_params_;
  testsupport::fake_clock clock;
  ::maptest::fake_devices devices;
  player_facts facts;
  taffine_transform_screen transform;  // its own, so the program-wide view is left as it was
  trobot_map_view view{map_view_links{}, transform};
  std::unique_ptr<Tvodudoduz_graph_form> form;
};

}  // namespace vz::maptest
