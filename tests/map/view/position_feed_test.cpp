// Every fix offered to a device item is counted for the curve diagnostics, and only a fresh,
// plain ultrasound fix of a mobile beacon feeds the recorder's motion measure.
#include <gtest/gtest.h>

#include "map/view/device_item.h"
#include "map_view_fixture.h"

namespace {

struct feed_spy : vz::map_position_feed {
  // The fields stand in the order of count()'s parameters. The braces there and in the expected
  // values rely on it, and two swapped bools would still compile.
  struct counted {
    bool mobile, ultrasound, inertial, bit3, not_current;
    int special;
    bool operator==(const counted&) const = default;
  };
  std::vector<counted> counts;
  std::vector<int32_t> motion;
  bool loading = false;
  void count(bool m, bool u, bool i, bool b, bool n, int s) override { counts.push_back({m, u, i, b, n, s}); }
  void motion_check(int32_t a, double, double) override { motion.push_back(a); }
  bool map_file_loading() override { return loading; }
};

// With inertial fixes accepted, a refusal by this rule cannot be what keeps the inertial case from
// feeding the motion.
struct everything_accepted : vz::map_position_rules_stand_in {
  bool inertial_fixes_accepted() override { return true; }
};

class PositionFeed : public maptest::map_view_test {
 protected:
  PositionFeed() {
    links.feed = &feed;
    links.positions = &rules;
    make_view();
    devices.states[7] = {};
    devices.states[7].active = devices.states[7].rovik = true;
    devices.add_beacon(3);
  }
  // Position and quality are the same for each call, so address, status, flags and not_current
  // decide the outcome.
  void fix(int32_t a, uint8_t status, uint32_t flags, bool not_current) {
    view->get_or_create_device_item(a, 0)->update_device_position(1, 2, 0, status, 100, flags, not_current);
  }
  feed_spy feed;
  everything_accepted rules;
};

TEST_F(PositionFeed, EveryFixIsCountedAndOnlyPlainFreshRovikFixesFeedTheMotion) {
  // Status 0x08 is bit 3, which is counted but does not stop the motion. Flag 0x20 is counted as
  // special 2, its upper four bits, and as ultrasound even without kFixStream.
  struct {
    const char* name;
    int32_t address;
    uint8_t status;
    uint32_t flags;
    bool not_current;
    feed_spy::counted counted;
    bool motion;
  } cases[] = {
      {"plain rovik fix", 7, 0x08, vz::kFixStream, false, {true, true, false, true, false, 0}, true},
      {"inertial", 7, 0, vz::kFixInertial, false, {true, false, true, false, false, 0}, false},
      {"not current", 7, 0, vz::kFixStream, true, {true, true, false, false, true, 0}, false},
      {"special colour", 7, 0, 0x20, false, {true, true, false, false, false, 2}, false},
      {"polled, no stream bit", 7, 0, 0, false, {true, false, false, false, false, 0}, false},
      {"beacon", 3, 0, vz::kFixStream, false, {false, true, false, false, false, 0}, false},
  };
  // The rovik rows share one item and the clock is not advanced, so keep the plain row ahead of
  // the inertial one, whose fix holds stream fixes off the item's position for a second.
  for (auto& c : cases) {
    feed.counts.clear();
    feed.motion.clear();
    fix(c.address, c.status, c.flags, c.not_current);
    // Has to be an ASSERT, because the next line reads counts[0].
    ASSERT_EQ(feed.counts.size(), 1u) << c.name;
    EXPECT_EQ(feed.counts[0], c.counted) << c.name;
    EXPECT_EQ(feed.motion.size(), c.motion ? 1u : 0u) << c.name;
  }
  feed.loading = true;  // a map file being loaded feeds no motion
  feed.motion.clear();
  fix(7, 0, vz::kFixStream, false);
  EXPECT_TRUE(feed.motion.empty());
}

}  // namespace
