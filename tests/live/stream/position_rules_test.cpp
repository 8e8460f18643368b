// Which positions are used and how they are shown, asked of real device records: the
// modem's own positions against a beacon's own fixes, a mobile beacon's shown quality and
// when its position is drawn, the position hold, and what device 0's kind and rows decide.
#include "live/stream/position_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "devices/params/specialised_rows.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "support/qt_core_app.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;

namespace {

constexpr double kMs = 1.0 / 86400000.0;

}  // namespace

TEST(position_rules, a_modem_position_is_used_when_the_beacon_has_no_fresh_fix_of_its_own) {
  const double now = 45000.5;
  struct row {
    bool only_source, fallback;
    int address;
    double last_fix;  // of the address, or the latest of any when the address is outside 0..255
    bool usable;
  };
  const row rows[] = {
      {false, false, 5, now, true},               // the modem's positions are always used
      {true, false, 5, 0, false},                 // never without the fallback
      {true, true, 5, 0, true},                   // no own fix yet
      {true, true, 5, now - 999 * kMs, false},    // own fix still fresh (1000 ms)
      {true, true, 5, now - 1000 * kMs, true},
      {true, true, 5, now + 10 * kMs, true},      // a fix from the future: clock moved back
      {true, true, 300, now - 10 * kMs, false},   // outside 0..255: the latest fix of any address
  };
  for (const auto& c : rows) {
    global_params p;
    p.rovik_only_source = c.only_source;
    p.rovik_only_fallback = c.fallback;
    own_fix_times fixes;
    if (c.address < kAddressCount)
      fixes.last[size_t(c.address)] = c.last_fix;
    else
      fixes.latest = c.last_fix;
    EXPECT_EQ(modem_position_usable(p, fixes, c.address, now), c.usable)
        << c.only_source << c.fallback << " address " << c.address;
  }
}

// A mobile beacon's modem position: invalid ones show no quality, a quality packet's figure
// holds once one came; the position is drawn as it comes only while no quality came in the
// last 20 s and the modem's positions may be used, otherwise the next quality carries it.
TEST(position_rules, a_rovik_position_takes_its_quality_and_moment_from_the_quality_packets) {
  const double now = 46000.25;
  const double s = 1.0 / 86400.0;
  struct row {
    const char* what;
    bool invalid, usable;
    int32_t last_quality;
    double quality_time;
    int32_t shown_quality;
    bool at_once;
  };
  const row rows[] = {
      {"no quality yet", false, true, -1, 0, 100, true},
      {"a quality figure never timed", false, true, 40, 0, 100, true},
      {"a fresh quality", false, true, 40, now - 1 * s, 40, false},
      {"a quality of 19 s ago", false, true, 40, now - 19 * s, 40, false},
      {"a quality older than 20 s", false, true, 40, now - 21 * s, 40, true},
      {"invalid, no quality", true, true, -1, 0, 0, true},
      {"invalid, fresh quality", true, true, 70, now - 1 * s, 0, false},
      {"not usable, no quality", false, false, -1, 0, 100, false},
      {"not usable, stale quality", false, false, 55, now - 30 * s, 55, false},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(rovik_position_quality(c.invalid, c.last_quality, c.quality_time), c.shown_quality);
    EXPECT_EQ(rovik_position_shown_at_once(c.usable, c.quality_time, now), c.at_once);
  }
}

class position_rules_on_records : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::qt_core_app();
    testsupport::ensure_string_table();
    trobot_vodudoduz_parameters& zero = *list.device(0);
    zero.active = true;
    zero.type_code = 48;
  }
  trobots_list list;
};

// A hold holds until its moment, then is cleared by the first question after it; a device
// without a hold, or no device, is never held.
TEST_F(position_rules_on_records, a_position_hold_runs_until_its_moment_and_is_then_cleared) {
  trobot_vodudoduz_parameters& rovik = *list.device(7);
  rovik.active = true;
  rovik.type_code = 57;
  const double now = 46000.5;
  EXPECT_FALSE(position_hold(&rovik, now));
  EXPECT_FALSE(position_hold(nullptr, now));
  rovik.tracking_hold_until = now + 3.0 / 86400;
  EXPECT_TRUE(position_hold(&rovik, now));
  EXPECT_TRUE(position_hold(&rovik, now + 2.0 / 86400));
  EXPECT_NE(rovik.tracking_hold_until, 0);
  EXPECT_FALSE(position_hold(&rovik, now + 3.0 / 86400));
  EXPECT_EQ(rovik.tracking_hold_until, 0);
  EXPECT_FALSE(position_hold(&rovik, now));
}

// Device 0's kind decides inertial fixes, the position outputs and whether its coordinates
// packs reach the map; its rows give the quality threshold and the track show mode.
TEST_F(position_rules_on_records, device_0_decides_by_its_kind_and_rows) {
  trobot_vodudoduz_parameters& zero = *list.device(0);
  ASSERT_NE(zero.rows.tracking_quality_threshold, nullptr);
  ASSERT_NE(zero.rows.track_show_mode, nullptr);
  zero.rows.tracking_quality_threshold->set_value(35);
  zero.rows.track_show_mode->set_value(1);
  EXPECT_EQ(quality_threshold(&list), 35);
  EXPECT_EQ(track_show_mode(&list), 1);

  const double now = 500.0;  // monotonic seconds
  struct row {
    uint32_t type;
    uint8_t variant;
    double written;  // the last submap write, 0 none
    bool inertial, outputs, packs_blocked;
  };
  const row rows[] = {
      {48, 0x30, 0, true, false, false},
      {48, 0x3F, 0, true, false, false},
      {48, 0x20, 0, false, false, false},
      {48, 0x30, now - 0.5, true, false, true},  // within a second of a submap write
      {48, 0x30, now - 1.0, true, false, false},
      {24, 0x30, 0, false, true, false},
      {54, 0x00, 0, false, false, true},  // tarnex: its packs are never applied
  };
  for (const row& c : rows) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.variant) + " written " + std::to_string(c.written));
    zero.type_code = c.type;
    zero.variant = c.variant;
    EXPECT_EQ(inertial_fixes_accepted(&list), c.inertial);
    EXPECT_EQ(position_outputs_modem(&list), c.outputs);
    EXPECT_EQ(modem_blocks_coordinates_packs(&list, c.written, now), c.packs_blocked);
  }

  EXPECT_EQ(quality_threshold(nullptr), 0);
  EXPECT_EQ(track_show_mode(nullptr), 0);
  EXPECT_FALSE(inertial_fixes_accepted(nullptr));
  EXPECT_FALSE(position_outputs_modem(nullptr));
  EXPECT_FALSE(modem_blocks_coordinates_packs(nullptr, now, now));
}
