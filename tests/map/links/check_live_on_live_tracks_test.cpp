// The system check's track clearing and heading restart on a real map view: the address's
// dots leave the three ultrasound tracks, the odometry and inertial tracks and the other
// addresses keep theirs; the heading restarts on the item of the address, made when
// missing, for addresses 0 to 255 only; no map view yet takes nothing.
#include "map/links/check_live_on_live_tracks.h"

#include <gtest/gtest.h>

#include <memory>

#include "live/curves/track_curves.h"
#include "live/trackers/fix_buffers.h"
#include "map/view/device_item.h"
#include "map/view/map_view.h"
#include "map/view/track_dots.h"
#include "support/fix_batch_packet.h"
#include "support/looked_up_map_view.h"

using namespace vz;

namespace {

class check_live_on_live_tracks_test : public testsupport::looked_up_map_view {
 protected:
  track_dot* dot(int path, uint8_t source) {
    return view->track_path(path)->add_dot(source, tvector_3d{1, 2, 0}, 0xFF0000, 60, 0, 0, 0, 4, 0, 0);
  }
  check_live_on_live_tracks checks{&view_getter};
};

TEST_F(check_live_on_live_tracks_test, a_cleared_track_leaves_the_ultrasound_paths_only_for_its_address) {
  track_dot* dots[trobot_map_view::kDotPaths];
  track_dot* other[trobot_map_view::kDotPaths];
  for (int i = 0; i < trobot_map_view::kDotPaths; ++i) {
    dots[i] = dot(i, 7);
    other[i] = dot(i, 8);
    ASSERT_NE(dots[i], nullptr);
    ASSERT_NE(other[i], nullptr);
  }
  checks.clear_track(7);
  for (int i = 0; i < trobot_map_view::kDotPaths; ++i) {
    SCOPED_TRACE(i);
    const bool ultrasound = i < trobot_map_view::kOdometryPath;
    EXPECT_EQ(dots[i]->kind == kDotRemoved, ultrasound);
    EXPECT_NE(other[i]->kind, kDotRemoved);
  }
}

// A track cleared after its device went asleep or silent starts afresh: its fused frames
// and fix batches are dropped, so that the next track does not join on to the old one;
// another device keeps its own.
TEST_F(check_live_on_live_tracks_test, a_cleared_track_drops_the_devices_curve_frames_and_fix_batches) {
  track_curve_clear_all();
  fix_buffers().clear_all();
  for (const uint8_t address : {7, 8}) {
    track_curve_record_frame(address, 1000, 1.0, 2.0, 0, 0, 0, 0);
    track_curve_record_frame(address, 1050, 1.1, 2.0, 0, 0, 0, 0);
    testsupport::fix_batch b;
    b.address = address;
    b.channel = 4;
    std::string text;
    bool three_d = false;
    const std::vector<uint8_t> packet = testsupport::fix_batch_packet(b);
    ASSERT_TRUE(fix_buffers().decode_packet(text, three_d, packet.data(), int32_t(packet.size()), 1050));
    ASSERT_EQ(track_curve_fix_count(address, kRingFrames), 2);
    ASSERT_TRUE(fix_buffers().has_samples(address));
  }
  checks.clear_track(7);
  EXPECT_EQ(track_curve_fix_count(7, kRingFrames), 0);
  EXPECT_EQ(track_curve_newest_fix_ms(7), 0);
  EXPECT_FALSE(fix_buffers().has_samples(7));
  EXPECT_EQ(track_curve_fix_count(8, kRingFrames), 2);
  EXPECT_TRUE(fix_buffers().has_samples(8));
  track_curve_clear_all();
  fix_buffers().clear_all();
}

TEST_F(check_live_on_live_tracks_test, the_heading_restarts_on_the_item_of_an_address_within_0_to_255) {
  struct {
    int32_t address;
    bool reached;
  } cases[] = {{0, true}, {7, true}, {255, true}, {256, false}, {-1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    tdrawitem_ultrasound_beacon_calc* item = view->find_device_item(c.address & 0xFF);
    if (item) item->heading_valid = item->heading_seen = true;
    checks.restart_heading(c.address);
    item = view->find_device_item(c.address & 0xFF);
    if (!c.reached) {
      for (auto* made : view->device_items_in_draw_order()) EXPECT_NE(made->address(), c.address) << "no item made for it";
      EXPECT_TRUE(!item || item->heading_valid) << "no item of another address touched";
      continue;
    }
    ASSERT_NE(item, nullptr) << "made when missing";
    EXPECT_FALSE(item->heading_valid);
    EXPECT_FALSE(item->heading_seen);
  }
}

TEST_F(check_live_on_live_tracks_test, no_map_view_yet_takes_nothing) {
  hide_view();
  EXPECT_FALSE(checks.map_view_exists());
  checks.clear_track(7);
  checks.restart_heading(7);
  show_view();
  EXPECT_TRUE(checks.map_view_exists());
  EXPECT_EQ(view->find_device_item(7), nullptr);
}

}  // namespace
