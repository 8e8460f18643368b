// The RSSI test's run on hand-stepped ticks: the worst value shown after the device first
// answered decides, values before that answer do not count, a device that never answers
// fails, a close before the end fails; and the test device the list offers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/rssi/rssi_test.h"
#include "devices/blocks/network_fixture.h"
#include "devices/records/device_record.h"

using namespace vz;

namespace {

// The device's answers tick by tick: its time from reset and device 0's RSSI row.
class scripted_devices : public rssi_test_devices {
 public:
  bool take_test_device() override { return present; }
  int32_t time_from_reset() override { return time; }
  int32_t device0_rssi() override { return rssi; }
  bool present = true;
  int32_t time = 1000, rssi = 0;
};

struct step {
  int32_t from_tick;  // from this tick on
  int32_t time_step;  // the device's time from reset grows by this per tick (0: silent)
  int32_t rssi;
};

// Runs a test over the steps for `ticks` ticks (51 runs it to its end).
trssi_test run(scripted_devices& d, const std::vector<step>& steps, int32_t ticks, bool& ended) {
  trssi_test t(d);
  EXPECT_TRUE(t.start());
  ended = false;
  for (int32_t i = 1; i <= ticks && !ended; ++i) {
    for (const step& s : steps)
      if (i >= s.from_tick) {
        d.time += s.time_step;
        d.rssi = s.rssi;
        break;
      }
    ended = t.tick();
  }
  return t;
}

}  // namespace

TEST(rssi_test_run, the_worst_value_after_the_first_answer_decides) {
  struct run_case {
    const char* name;
    std::vector<step> steps;  // the latest matching step applies, so later steps come first
    int32_t ticks;
    bool ended, passed;
    int32_t worst;
  };
  const run_case cases[] = {
      {"-70 then -74", {{30, 1, -74}, {1, 1, -70}}, 51, true, true, -74},
      {"-70, -74, -76", {{40, 1, -76}, {30, 1, -74}, {1, 1, -70}}, 51, true, false, -76},
      {"exactly -75", {{1, 1, -75}}, 51, true, true, -75},
      // The device answers only after 3 s: the poor values the modem showed before count
      // for nothing.
      {"late first answer", {{31, 1, -72}, {1, 0, -90}}, 51, true, true, -72},
      {"the device never answers", {{1, 0, -50}}, 51, true, false, 0},
      {"closed after 2 s", {{1, 1, -60}}, 20, false, false, -60},
  };
  for (const run_case& c : cases) {
    SCOPED_TRACE(c.name);
    scripted_devices d;
    bool ended = false;
    const trssi_test t = run(d, c.steps, c.ticks, ended);
    EXPECT_EQ(ended, c.ended);
    EXPECT_EQ(t.ran_to_end, c.ended);
    EXPECT_EQ(t.passed(), c.passed);
    EXPECT_EQ(t.worst_rssi, c.worst);
  }
}

TEST(rssi_test_run, the_run_ends_on_the_tick_past_fifty) {
  scripted_devices d;
  trssi_test t(d);
  ASSERT_TRUE(t.start());
  for (int i = 0; i < kRssiTestTicks; ++i) ASSERT_FALSE(t.tick()) << i;
  EXPECT_TRUE(t.tick());
  d.present = false;
  EXPECT_FALSE(t.start());
}

class rssi_test_device_choice : public testsupport::network_test {};

TEST_F(rssi_test_device_choice, the_selected_awake_beacon_or_the_first_one_in_the_list) {
  trobot_vodudoduz_parameters* b3 = confirmed(3, 30);
  trobot_vodudoduz_parameters* b7 = confirmed(7, 30);
  EXPECT_EQ(rssi_test_device(list), b3);  // nothing suitable selected
  list.set_selected_device(b7);
  EXPECT_EQ(rssi_test_device(list), b7);
  b7->sleeping = true;
  EXPECT_EQ(rssi_test_device(list), b3);
  b3->active = false;
  EXPECT_EQ(rssi_test_device(list), nullptr);
  list.set_selected_device(d0);  // the modem is no beacon
  b3->active = true;
  EXPECT_EQ(rssi_test_device(list), b3);
}
