// The multichannel test between the frames and their drawing: which frames it takes, the
// order it visits the checked channels in, the step texts, the passes of a repeating test
// and where each channel's curve goes.
#include <gtest/gtest.h>

#include "diagnostics/frames/frames_fixture.h"
#include "diagnostics/rxosc/rxosc_channel_test.h"

using namespace vz;

namespace {

class channel_test : public frames_test::frames_fixture {
 protected:
  void SetUp() override {
    frames_fixture::SetUp();
    frames.settings.window_mode = kMultichannel;
  }
  // A frame of a channel; its samples carry the channel so that the curve tells whose it is.
  bool frame(int32_t channel, bool fresh = true) {
    ultrasound_rcv_data r = frames_test::record_of(frames_test::header_bytes{});
    r.sequence = uint8_t(channel);
    r.page5_flag = fresh ? 1 : 0;
    return add(std::vector<uint8_t>(300, uint8_t(100 + channel)), r);
  }
  // Skips the frames a start drops.
  void skip(int n) {
    for (int i = 0; i < n; ++i) EXPECT_FALSE(frame(test.channel));
  }
  // The level every point of a series has, or -1 when it is empty.
  double level_of(size_t series) const {
    const auto& s = test.series()[series];
    return s.empty() ? -1 : s[5].y;
  }
  static double level_for(int32_t channel) { return 16.0 * (100 + channel) - 2048; }

  tchannel_test test{frames};
};

}  // namespace

TEST_F(channel_test, a_pass_visits_each_checked_channel_once_in_order) {
  test.checked = {true, true, false, true, true, true, true, true, false, true};
  test.start();
  EXPECT_TRUE(test.running);
  EXPECT_EQ(test.channel, 0);
  skip(kSkipAtStart);
  const struct {
    int32_t channel;
    const char* stage;
    int32_t next;
  } steps[] = {{0, "1/1", 1}, {1, "1/2", 3}, {3, "1/4", 4}, {4, "1/5", 5},
               {5, "1/6", 6}, {6, "1/7", 7}, {7, "1/8", 9}, {9, "1/10", 0}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.stage);
    // Another channel's frame and a stale frame change nothing.
    EXPECT_FALSE(frame(s.channel == 0 ? 1 : 0));
    EXPECT_FALSE(frame(s.channel, false));
    EXPECT_EQ(test.channel, s.channel);
    ASSERT_TRUE(frame(s.channel));
    EXPECT_EQ(test.stage_text, s.stage);
    EXPECT_EQ(test.channel, s.next);
    EXPECT_EQ(level_of(size_t(channel_series_slot(s.channel))), level_for(s.channel));
    // From the receive to the transmit channels the first two frames are dropped.
    if (s.channel == 4) skip(kSkipAtTransmit);
  }
  EXPECT_FALSE(test.running);
  EXPECT_TRUE(test.completed);
  EXPECT_EQ(test.series().size(), 10u);
  EXPECT_EQ(level_of(size_t(channel_series_slot(2))), -1);  // unchecked: never drawn
  // A finished test takes no more frames.
  EXPECT_FALSE(frame(0));
  EXPECT_EQ(frames.frame_counter(), 1);  // each step starts counting again
}

TEST_F(channel_test, with_the_fifth_receiver_hidden_the_steps_count_the_shown_channels) {
  test.checked.fill(true);
  test.checked[4] = false;
  test.rx5_shown = false;
  test.start();
  skip(kSkipAtStart);
  std::vector<std::string> stages;
  while (test.running) {
    const int32_t c = test.channel;
    ASSERT_TRUE(frame(c));
    stages.push_back(test.stage_text);
    if (c == 3) skip(kSkipAtTransmit);
  }
  EXPECT_EQ(stages, (std::vector<std::string>{"1/1", "1/2", "1/3", "1/4", "1/5", "1/6", "1/7", "1/8", "1/9"}));
}

TEST_F(channel_test, a_repeating_test_takes_ten_new_series_each_pass_and_a_start_drops_them) {
  test.checked = {true, false, false, false, false, false, false, false, false, true};
  test.infinite = true;
  test.start();
  skip(kSkipAtStart);
  ASSERT_TRUE(frame(0));
  skip(kSkipAtTransmit);
  ASSERT_TRUE(frame(9));
  EXPECT_TRUE(test.running);
  EXPECT_EQ(test.pass, 1);
  EXPECT_EQ(test.series().size(), 20u);
  // The last channel's curve stays with the pass it was measured in.
  EXPECT_EQ(level_of(size_t(channel_series_slot(9))), level_for(9));
  EXPECT_EQ(level_of(size_t(10 + channel_series_slot(9))), -1);
  ASSERT_TRUE(frame(0));
  EXPECT_EQ(test.stage_text, "2/1");
  EXPECT_EQ(level_of(10), level_for(0));
  EXPECT_FALSE(test.completed);
  test.start();
  EXPECT_EQ(test.series().size(), 10u);
  EXPECT_EQ(level_of(0), -1);
}

TEST_F(channel_test, nothing_checked_stops_the_test_and_a_repeating_one_does_not_spin) {
  test.checked.fill(false);
  test.infinite = true;
  test.start();  // the benches may start it without a checked channel
  EXPECT_FALSE(test.running);
  test.checked.fill(true);
  test.start();
  ASSERT_TRUE(test.running);
  test.checked.fill(false);
  test.checks_changed();
  EXPECT_FALSE(test.running);
  EXPECT_EQ(test.channel, 0);
}

TEST_F(channel_test, frames_wait_for_the_settling_after_a_bench) {
  test.checked.fill(true);
  test.start();
  test.frames_to_skip = 0;
  test.settle_until = tchannel_test::clock::now() + std::chrono::seconds(60);
  EXPECT_FALSE(frame(0));
  test.settle_until = {};
  EXPECT_TRUE(frame(0));
}

TEST_F(channel_test, outside_the_multichannel_mode_the_test_is_not_asked) {
  frames.settings.window_mode = kFromBeacon;
  test.start();
  EXPECT_TRUE(frame(5));  // drawn as a plain frame
  EXPECT_EQ(test.channel, 0);
  EXPECT_EQ(level_of(0), -1);
}
