// The device model's answers to the port hooks: a port opened after another one marks
// device 0 stale (ports told apart by name), every opening re-reads device 0 soon, and a
// port found closed lets the devices go unless the stream is captured, a log is played
// back or the modem is reached over UDP.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings/global_params.h"
#include "devices/link_fakes.h"
#include "devices/polling/model_hooks.h"
#include "support/fake_clock.h"

using namespace vz;

class model_hooks : public ::testing::Test {
 protected:
  void SetUp() override { list.device0()->active = true; }
  int lines_with(const std::string& text) const {
    return int(std::count_if(journal.begin(), journal.end(),
                             [&](const std::string& l) { return l.find(text) != std::string::npos; }));
  }

  testsupport::fake_clock clock;
  trobots_list list;
  device_model_hooks hooks{list};
  std::vector<std::string> journal;
  testsupport::journal_capture capture{journal};
  testsupport::plugged<automation_link> plug{device_links().automation, capture};
};

TEST_F(model_hooks, a_port_opened_after_another_marks_device0_stale_and_every_opening_rereads_it) {
  trobot_vodudoduz_parameters& d0 = *list.device0();
  struct open_case {
    const char* port;
    bool stale;
    const char* line;  // "" none
  };
  const open_case cases[] = {
      {"pts/3", true, "port pts/3 opened, the last one opened was none"},
      {"pts/3", false, ""},
      {"ttyACM0", true, "port ttyACM0 opened, the last one opened was pts/3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("opening ") + c.port);
    d0.stale_mark = false;
    d0.router_read = d0.mask_read = d0.zones_read = true;
    const size_t lines_before = journal.size();
    hooks.on_port_opened(c.port);
    EXPECT_EQ(d0.stale_mark, c.stale);
    EXPECT_EQ(journal.size() - lines_before, *c.line ? 1u : 0u);
    if (*c.line) {
      EXPECT_EQ(journal.back(), c.line);
    }
    // Re-read half a second later, the modem blocks asked again.
    EXPECT_DOUBLE_EQ(d0.reread_deadline, clock.now() + 0.5);
    EXPECT_FALSE(d0.router_read || d0.mask_read || d0.zones_read);
  }
}

TEST_F(model_hooks, a_closed_port_lets_the_devices_go_unless_something_holds_them) {
  struct closed_case {
    const char* name;
    bool capture, playback, udp;
    bool let_go;
  };
  const closed_case cases[] = {
      {"nothing holds", false, false, false, true},
      {"stream capture", true, false, false, false},
      {"log playback", false, true, false, false},
      {"modem over UDP", false, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    list.device0()->active = true;
    list.device(4)->active = true;
    hooks.on_no_port(c.capture, c.playback, c.udp);
    EXPECT_EQ(list.device(4)->active, !c.let_go);
    EXPECT_EQ(list.device0()->active, !c.let_go);
  }
}

TEST_F(model_hooks, the_map_display_rows_start_from_the_settings_file) {
  global_params& g = gparams();
  const global_params saved = g;
  g.stat_beacons_visible = false;
  g.map_grid_visible = false;
  g.map_axes_visible = true;
  g.paired_beacon_angle_visible2 = true;
  g.beacons_view_mode = 2;
  hooks.apply_map_display_settings();
  const tlist_rows& rows = list.list_rows();
  EXPECT_FALSE(rows.beacons_visible->is_enabled());
  EXPECT_FALSE(rows.grid_visible->is_enabled());
  EXPECT_TRUE(rows.axes_visible->is_enabled());
  EXPECT_TRUE(rows.pair_angle_visible->is_enabled());
  EXPECT_EQ(rows.beacons_view->value(), 2);
  g = saved;
}
