// The automatic gain search against a scripted signal whose amplitude follows the gain:
// a pair settles after three answers in the target window, stays out of range at the
// beacon's limit or at gain 50, ignores answers that failed, echo another gain or carry an
// error; a beacon that stops answering is given up after the time-out and the run goes on;
// and what a save or an erase writes into the checked beacons.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/util/mono_clock.h"
#include "bench/autogain/auto_gain.h"

using namespace vz;

namespace {

class scripted_devices : public auto_gain_devices {
 public:
  std::vector<uint8_t> awake_beacons() override { return beacons; }
  std::vector<uint8_t> awake_roviks() override { return roviks; }
  int32_t amplifier_limit(uint8_t) override { return limit; }
  std::optional<int32_t> stored_gain(uint8_t) override { return std::nullopt; }
  void request_measurement(uint8_t beacon, uint8_t rovik, uint16_t gain) override {
    asked = {beacon, rovik};
    asked_gain = gain;
    ++requests;
  }
  save_outcome save_gain(uint8_t beacon, uint32_t gain, bool manual) override {
    saves.push_back({beacon, gain, manual});
    return save_outcome::sent;
  }

  // A signal of the pair's strength at the asked gain: 128 +- amplitude / 16.
  std::vector<uint8_t> signal() const {
    const auto it = strength.find(asked);
    const double per_mille = it == strength.end() ? 500 : it->second;
    const int32_t steps = std::min(127, int32_t(asked_gain * per_mille / 1000) / 16);
    std::vector<uint8_t> s(255, 128);
    for (size_t i = 0; i < s.size(); i += 8) s[i] = uint8_t(128 + steps);
    return s;
  }

  struct save {
    uint8_t beacon;
    uint32_t gain;
    bool manual;
    bool operator==(const save&) const = default;
  };
  std::vector<uint8_t> beacons{3}, roviks{7};
  int32_t limit = 4000;
  std::map<std::pair<uint8_t, uint8_t>, double> strength;
  std::pair<uint8_t, uint8_t> asked{};
  uint16_t asked_gain = 0;
  int requests = 0;
  std::vector<save> saves;
};

class auto_gain_search : public ::testing::Test {
 protected:
  void SetUp() override { mono_clock_hook() = [this] { return clock; }; }
  void TearDown() override { mono_clock_hook() = {}; }
  // The repeat timer asks, the asked pair answers; until the run ends (or `most` answers).
  void answer_all(int most = 1000) {
    for (int i = 0; i < most && search.running; ++i) {
      search.timer1();
      const std::vector<uint8_t> s = devices.signal();
      search.measurement_answer(s.data(), s.size(), devices.asked_gain, 0, true);
      clock += 0.05;
    }
  }

  double clock = 100;
  scripted_devices devices;
  tauto_gain search{devices};
};

}  // namespace

TEST(auto_gain_amplitude, is_the_largest_distance_from_the_zero_level_on_the_16x_scale) {
  const uint8_t quiet[] = {128, 128, 128};
  const uint8_t peaks[] = {128, 200, 100, 0};
  const uint8_t top[] = {255};
  EXPECT_EQ(tauto_gain::amplitude_of(quiet, 3), 0);
  EXPECT_EQ(tauto_gain::amplitude_of(peaks, 3), 1152);  // 16 * 200 - 2048
  EXPECT_EQ(tauto_gain::amplitude_of(peaks, 4), 2048);
  EXPECT_EQ(tauto_gain::amplitude_of(top, 1), 2032);
}

TEST_F(auto_gain_search, each_pair_ends_found_or_out_of_range_as_its_signal_allows) {
  struct pair_case {
    const char* name;
    double strength;  // per mille of the gain
    int32_t status;
    int32_t gain;  // -1: any gain whose signal lies in the window
  };
  const pair_case cases[] = {
      {"settles in the window", 500, kAutoGainFound, -1},
      {"a strong signal settles low", 2000, kAutoGainFound, -1},
      {"too weak at the beacon's limit", 100, kAutoGainOutOfRange, 4000},
      {"too strong down to gain 50", 1e6, kAutoGainOutOfRange, 50},
  };
  for (const pair_case& c : cases) {
    SCOPED_TRACE(c.name);
    devices.strength[{3, 7}] = c.strength;
    search.build_lists();
    ASSERT_TRUE(search.start());
    answer_all();
    ASSERT_FALSE(search.running);
    EXPECT_TRUE(search.complete);
    const auto_gain_result r = search.results[0][0];
    EXPECT_EQ(r.status, c.status);
    if (c.gain >= 0) EXPECT_EQ(r.gain, c.gain);
    if (c.status == kAutoGainFound) {
      const int32_t a = std::min(127, int32_t(r.gain * c.strength / 1000) / 16) * 16;
      EXPECT_GE(a, 500);
      EXPECT_LE(a, 1200);
    }
  }
}

// Three answers in a row at the final gain: two are not enough.
TEST_F(auto_gain_search, a_pair_needs_three_answers_at_one_gain) {
  devices.strength[{3, 7}] = 250;  // 4000 gives 1000: in the window at once
  search.build_lists();
  ASSERT_TRUE(search.start());
  const std::vector<uint8_t> s = devices.signal();
  search.measurement_answer(s.data(), s.size(), 4000, 0, true);
  search.measurement_answer(s.data(), s.size(), 4000, 0, true);
  EXPECT_TRUE(search.running);
  // Answers that failed, echo another gain or carry an error byte do not count.
  search.measurement_answer(s.data(), s.size(), 4000, 0, false);
  search.measurement_answer(s.data(), s.size(), 3999, 0, true);
  search.measurement_answer(s.data(), s.size(), 4000, 1, true);
  EXPECT_TRUE(search.running);
  EXPECT_EQ(search.repeats, 2);
  search.measurement_answer(s.data(), s.size(), 4000, 0, true);
  EXPECT_FALSE(search.running);
  EXPECT_EQ(search.results[0][0].status, kAutoGainFound);
  EXPECT_EQ(search.results[0][0].gain, 4000);
}

// A beacon that gives no usable answer is given up after the time-out: its pairs are
// marked, the next beacon's run goes on; before the time-out the request only repeats.
TEST_F(auto_gain_search, a_silent_beacon_is_given_up_and_the_run_goes_on) {
  devices.beacons = {3, 4};
  devices.roviks = {7, 8};
  search.build_lists();
  ASSERT_TRUE(search.start());
  const int before = devices.requests;
  clock += tauto_gain::kAnswerTimeoutSeconds - 0.1;
  search.timer1();
  EXPECT_EQ(devices.requests, before + 1);
  EXPECT_EQ(devices.asked, std::make_pair(uint8_t(3), uint8_t(7)));
  clock += 0.2;
  search.timer1();
  EXPECT_TRUE(search.beacons[0].no_answer);
  EXPECT_EQ(search.results[0][0].status, kAutoGainNoAnswer);
  EXPECT_EQ(search.results[0][1].status, kAutoGainNoAnswer);
  EXPECT_EQ(search.progress, 2);
  EXPECT_TRUE(search.running);
  EXPECT_EQ(devices.asked, std::make_pair(uint8_t(4), uint8_t(7)));
  answer_all();
  EXPECT_TRUE(search.complete);
  EXPECT_EQ(search.results[1][0].status, kAutoGainFound);
  EXPECT_EQ(search.results[1][1].status, kAutoGainFound);
  EXPECT_FALSE(search.beacons[1].no_answer);
  // An answer that keeps coming holds the time-out off for as long as the pair takes.
  EXPECT_EQ(search.progress, 4);
}

TEST_F(auto_gain_search, saving_writes_the_smallest_gain_with_bit_15_and_erase_4000) {
  devices.beacons = {3, 4, 5};
  devices.roviks = {7, 8};
  devices.strength[{3, 7}] = 500;
  devices.strength[{3, 8}] = 1000;
  devices.strength[{4, 7}] = 100;  // out of range at 4000
  devices.strength[{4, 8}] = 100;
  search.build_lists();
  ASSERT_TRUE(search.start());
  answer_all();
  const uint16_t smallest = std::min(search.results[0][0].gain, search.results[0][1].gain);
  ASSERT_LT(smallest, 4000);
  search.beacons[2].checked = false;

  ASSERT_TRUE(search.begin_saving(false));
  EXPECT_EQ(search.save_next(true), tauto_gain::save_step::sent);
  search.save_answer(false);  // a failed command goes again for the same beacon
  EXPECT_EQ(search.save_next(true), tauto_gain::save_step::sent);
  search.save_answer(true);
  EXPECT_EQ(search.save_next(true), tauto_gain::save_step::sent);
  search.save_answer(true);
  EXPECT_EQ(search.save_next(true), tauto_gain::save_step::ended);
  EXPECT_TRUE(search.saved);
  using save = scripted_devices::save;
  EXPECT_EQ(devices.saves, (std::vector<save>{{3, smallest | 0x8000u, true},
                                             {3, smallest | 0x8000u, true},
                                             {4, 4000 | 0x8000u, true}}));

  devices.saves.clear();
  ASSERT_TRUE(search.begin_saving(true));
  while (search.save_next(true) == tauto_gain::save_step::sent) search.save_answer(true);
  EXPECT_EQ(devices.saves, (std::vector<save>{{3, 4000, false}, {4, 4000, false}}));

  for (auto_gain_beacon& b : search.beacons) b.checked = false;
  EXPECT_FALSE(search.begin_saving(false));
}

TEST_F(auto_gain_search, nothing_starts_without_a_beacon_or_a_mobile_beacon) {
  devices.roviks.clear();
  search.build_lists();
  EXPECT_FALSE(search.start());
  EXPECT_FALSE(search.running);
  EXPECT_EQ(devices.requests, 0);
  EXPECT_EQ(search.beacons.size(), 1u);
}
