// The kubrel handlers' reach into the program's own map view: the carried beacons' items
// move where the handler places them, the size a beacon was last drawn at comes back, and
// the robot's reported path goes to the odometry preview once the preview drew the last one.
#include "robots/payload/kubrel/kubrel_map_items.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "map/editors/map_editors.h"
#include "map/engine/repaint_request.h"
#include "map/view/device_item.h"
#include "map/view/device_painters.h"
#include "map/view/map_view.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "live/live_links.h"
#include "live/log/log_lines.h"
#include "tests/live/log/captured_log.h"
#include "support/fake_clock.h"
#include "support/qt_gui_app.h"

using namespace vz;

namespace {

trobot_map_view* g_view = nullptr;
trobot_map_view* the_view() { return g_view; }

class kubrel_map_items_test : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::qt_gui_app();
    view = std::make_unique<trobot_map_view>();
    view->create_map_items();
    g_view = view.get();
    view->get_or_create_device_item(7, 0);
    view->get_or_create_device_item(8, 0);
  }
  void TearDown() override { g_view = nullptr; }
  std::unique_ptr<trobot_map_view> view;
  kubrel_map_items items{&the_view};
};

TEST_F(kubrel_map_items_test, BothBeaconsNeedTheirItems) {
  EXPECT_TRUE(items.beacon_items_exist(7, 8));
  EXPECT_FALSE(items.beacon_items_exist(7, 9));
  EXPECT_FALSE(items.beacon_items_exist(9, 8));
  g_view = nullptr;
  EXPECT_FALSE(items.beacon_items_exist(7, 8));
}

TEST_F(kubrel_map_items_test, APlacedBeaconStandsThereAndTheMapIsAskedToRedraw) {
  take_map_repaint_request();
  items.place_beacon_item(7, 1.5f, -2.25f, 0.5f);
  items.place_beacon_item(9, 3, 3, 3);  // no item: nothing happens
  items.redraw_map();
  const tvector_3d p = view->find_device_item(7)->map_position();
  EXPECT_FLOAT_EQ(float(p.x), 1.5f);
  EXPECT_FLOAT_EQ(float(p.y), -2.25f);
  EXPECT_FLOAT_EQ(float(p.z), 0.5f);
  EXPECT_FLOAT_EQ(float(view->find_device_item(7)->get_position().x), 1.5f);
  EXPECT_TRUE(take_map_repaint_request());
}

TEST_F(kubrel_map_items_test, TheDrawnBeaconSizeIsTheLastPaintedIcons) {
  device_painters().state.beacon_icon_size = 0.416;
  EXPECT_FLOAT_EQ(items.drawn_beacon_size(), 0.416f);
}

TEST_F(kubrel_map_items_test, ThePathGoesToThePreviewOnceTheLastOneWasDrawn) {
  tdrawitem_move_points_odo& preview = *view->editors->odometry_preview;
  preview.incoming_ready = false;
  EXPECT_FALSE(items.robot_path_built());
  items.set_robot_path({{1, 2, 90, 2}, {0, 0, 180, 1.5f}});
  EXPECT_TRUE(items.robot_path_built());
  ASSERT_EQ(preview.incoming_segments.size(), 2u);
  const odometry_segment& up = preview.incoming_segments[0];
  EXPECT_NEAR(up.start.x, 1, 1e-6);
  EXPECT_NEAR(up.start.y, 2, 1e-6);
  EXPECT_NEAR(up.end.x, 1, 1e-6);
  EXPECT_NEAR(up.end.y, 4, 1e-6);
  EXPECT_NEAR(preview.incoming_segments[1].end.x, -1.5, 1e-6);
  // A second path before the preview drew the first is not taken.
  items.set_robot_path({{5, 5, 0, 1}});
  EXPECT_NEAR(preview.incoming_segments[0].start.x, 1, 1e-6);
  // Without a map nothing can be built, and nothing is offered.
  g_view = nullptr;
  EXPECT_TRUE(items.robot_path_built());
  items.set_robot_path({{5, 5, 0, 1}});
}

}  // namespace

// The robot's level reaches the angle lock of the beacon it carries as a byte: a low level
// (below 15) more than 5 s after the last high one takes the lock, a high one more than 30 s
// after the last low one releases it; a level past 255 counts by its low 8 bits; addresses
// outside 1..254 reach nobody.
TEST_F(kubrel_map_items_test, TheRobotsLevelDrivesTheCarriedBeaconsAngleLock) {
  testsupport::fake_clock clock;
  trobots_list list;
  trobot_vodudoduz_parameters* beacon = list.device(7);
  ASSERT_NE(beacon, nullptr);
  struct step {
    double at;
    int32_t level;
    uint8_t kept;
    bool locked;
  };
  const step steps[] = {
      {0, 276, 20, false},  // 276 is 20 in a byte: high, the clock starts
      {3, 259, 3, false},   // 259 is 3: low, but only 3 s after the high one
      {5.5, 3, 3, true},    // low, 5.5 s after the high one: taken
      {10, 20, 20, true},   // high, 4.5 s after the last low: kept
      {35, 20, 20, true},   // 29.5 s after the last low: kept
      {36, 20, 20, false},  // 30.5 s: released
  };
  const double start = clock.now();
  for (const step& s : steps) {
    clock.advance(start + s.at - clock.now());
    items.update_imu_lock(7, s.level);
    EXPECT_EQ(beacon->angle_lock.level, s.kept) << s.at;
    EXPECT_EQ(beacon->angle_lock.locked, s.locked) << s.at;
  }
  items.update_imu_lock(0, 3);
  items.update_imu_lock(255, 3);
  EXPECT_EQ(list.device(0)->angle_lock.level, 0);
}

// A robot's network status becomes the stream log's Wi-Fi status line: its code is the RSSI
// in dBm (a 16-bit word read signed), its value the flags, its texts the network name (at
// most the 32 bytes its place holds) and the address; a text cannot add fields. Without a
// device list nothing is written, as for the modem's own status.
TEST_F(kubrel_map_items_test, TheNetworkStatusIsLoggedAsTheWifiStatusLine) {
  struct status_case {
    const char* what;
    uint16_t code;
    uint8_t value;
    std::string name, address;
    std::string line;  // from the line type on
  };
  const std::string long_name(40, 'n');
  const status_case cases[] = {
      {"connected with an address", 0xFFC9, 3, "Hall", "10.0.0.7", "46,-55,3,Hall,10.0.0.7"},
      {"not connected: name and address are na", 0xFFB0, 0, "Hall", "10.0.0.7", "46,-80,0,na,na"},
      {"RSSI 0 is na", 0, 1, "Lab", "", "46,na,1,Lab,na"},
      {"a long name keeps 32 bytes, a long address is whole", 0xFFF6, 3, long_name,
       "fe80::1234:5678:9abc:def0:1234:5678", "46,-10,3," + std::string(32, 'n') + ",fe80::1234:5678:9abc:def0:1234:5678"},
      {"commas and line ends cannot forge fields", 0xFFC9, 3, "a,b\r\nc", "1,2", "46,-55,3,a;bc,1;2"},
  };
  testsupport::captured_log log;
  live_log_cache* saved = live_links().log;
  live_links().log = &log;
  {
    trobots_list list;
    for (const status_case& c : cases) items.log_network_status(5, c.code, c.value, c.name, c.address);
  }
  items.log_network_status(5, 0xFFC9, 3, "Hall", "10.0.0.7");  // no device list
  live_links().log = saved;
  ASSERT_EQ(log.records.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    log_item it;
    ASSERT_TRUE(build_log_item(log.records[i], log_line_context{}, it)) << cases[i].what;
    const std::string line = it.csv_line();
    const size_t at = line.find(",46,");
    ASSERT_NE(at, std::string::npos) << line;
    EXPECT_EQ(line.substr(at + 1), cases[i].line) << cases[i].what;
  }
}
