// The re-reads of devices found again: deferred while a USB unit's stream is live, one at a
// time, oldest first, each followed until its check answers.
#include <gtest/gtest.h>

#include <map>

#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "live/live_fixture.h"
#include "live/trackers/comeback.h"

using namespace vz;

namespace {

// Notes each started address and lets a test script the outcome of check(). An address without an
// entry answers 0, which keeps its re-read in flight; the tests below use 1 for done, 2 for given
// up and -1 for a device that is gone.
class fake_reads : public comeback_device_reads {
 public:
  void start(int32_t address, int64_t) override { started.push_back(address); }
  int32_t check(int32_t address) override { return answers.count(address) ? answers[address] : 0; }
  std::vector<int32_t> started;
  std::map<int32_t, int32_t> answers;
};

// Larger than a signed 32-bit number can hold (2147483647), so a time cut down to 32 bits on its
// way would break the comparisons.
constexpr int64_t T = 4000000000;

TEST(comeback_test, a_frame_4999_ms_ago_keeps_the_stream_live_and_5000_ms_makes_it_quiet) {
  comeback_scheduler c;
  EXPECT_FALSE(c.stream_live(T));
  EXPECT_EQ(c.seconds_since_frame(T), -1);
  c.note_stream_frame(T);
  EXPECT_TRUE(c.stream_live(T + 4999));
  EXPECT_FALSE(c.stream_live(T + 5000));
  c.configure(7, 0);  // a mode outside 0..1 is 1, quiet at least 1 s
  EXPECT_TRUE(c.stream_live(T + 999));
  EXPECT_FALSE(c.stream_live(T + 1000));
}

TEST(comeback_test, with_no_stream_ever_a_device_found_again_is_read_at_once) {
  comeback_scheduler c;
  fake_reads reads;
  livetest::fake_journal journal;
  // True means the read was started in this call. The second call returns false and does not list
  // the device either: the state text still says deferred=none.
  EXPECT_TRUE(c.on_found_again(12, T, &reads, &journal));
  EXPECT_EQ(reads.started, std::vector<int32_t>{12});
  EXPECT_EQ(c.armed_at_once, 1);
  EXPECT_FALSE(c.on_found_again(12, T, &reads, &journal));  // in flight already
  EXPECT_EQ(c.state_text(T + 3000),
            "comeback: mode=1(deferred) quiet_s=5 stream=quiet last_frame=never in_flight=n12 (3 s) deferred=none "
            "counters: deferred=0 armed_at_once=1 done=0 gave_up=0");
}

TEST(comeback_test, three_devices_found_during_a_live_stream_are_read_oldest_first_one_per_quiet_tick) {
  comeback_scheduler c;
  fake_reads reads;
  livetest::fake_journal journal;
  // This frame keeps the stream live up to T + 4999, so the three devices found at T + 100 are
  // listed and not read.
  c.note_stream_frame(T);
  for (int32_t a : {7, 3, 9}) EXPECT_FALSE(c.on_found_again(a, T + 100, &reads, &journal));
  // A second finding neither adds an entry nor moves the first one, so 3 stays between 7 and 9.
  EXPECT_FALSE(c.on_found_again(3, T + 200, &reads, &journal));  // listed once
  EXPECT_EQ(c.deferred(), (std::vector<int32_t>{7, 3, 9}));
  EXPECT_EQ(journal.lines[0], "COMEBACK n7: re-read deferred (rovik stream live)");
  c.tick(T + 4999, &reads, &journal);
  EXPECT_TRUE(reads.started.empty());
  c.tick(T + 5000, &reads, &journal);
  EXPECT_EQ(reads.started, std::vector<int32_t>{7});
  EXPECT_EQ(journal.lines.back(), "COMEBACK n7: re-read started (stream quiet 5 s)");
  c.tick(T + 5100, &reads, &journal);  // 7 still running
  EXPECT_EQ(reads.started.size(), 1u);
  // One tick both closes the re-read of 7 and starts the next, 3, as the stream is still quiet.
  reads.answers[7] = 1;
  c.tick(T + 5200, &reads, &journal);
  EXPECT_EQ(reads.started, (std::vector<int32_t>{7, 3}));
  reads.answers[3] = 2;
  // The new frame moves the quiet point to T + 5250 + 5000 = T + 10250. The tick at T + 5300 still
  // closes the re-read of 3, as given up, but starts nothing.
  c.note_stream_frame(T + 5250);  // live again: 9 waits
  c.tick(T + 5300, &reads, &journal);
  EXPECT_EQ(reads.started.size(), 2u);
  EXPECT_EQ(c.gave_up, 1);
  c.tick(T + 10250, &reads, &journal);
  EXPECT_EQ(reads.started, (std::vector<int32_t>{7, 3, 9}));
  // A device that is gone counts under gave_up, which goes from 1 to 2, and frees the place in
  // flight.
  reads.answers[9] = -1;
  c.tick(T + 10300, &reads, &journal);
  EXPECT_EQ(journal.lines.back(), "COMEBACK n9: re-read dropped (device gone)");
  EXPECT_EQ(c.done, 1);
  EXPECT_EQ(c.gave_up, 2);
  EXPECT_EQ(c.in_flight(), -1);
}

TEST(comeback_test, an_explicit_read_covers_a_waiting_device_and_leaves_the_one_in_flight) {
  comeback_scheduler c;
  fake_reads reads;
  livetest::fake_journal journal;
  // No frame was ever noted, so 4 starts at once; 5 has to wait for 4 and not for the stream, as
  // its journal line says.
  c.on_found_again(4, T, &reads, &journal);
  c.on_found_again(5, T, &reads, &journal);
  EXPECT_EQ(journal.lines.back(), "COMEBACK n5: re-read deferred (re-read of n4 in flight)");
  // The explicit read of 4 changes nothing because its re-read is still followed; the one of 5
  // takes it off the waiting list and counts it as done.
  c.explicit_read(4, &journal);
  c.explicit_read(5, &journal);
  EXPECT_EQ(c.in_flight(), 4);
  EXPECT_TRUE(c.deferred().empty());
  EXPECT_EQ(c.done, 1);
  EXPECT_EQ(journal.lines.back(), "COMEBACK n5: re-read done (explicit read of the device covers it)");
  // Mode 0 leaves the running re-read alone; without a check it is done at the next tick.
  c.configure(0, 5);
  c.tick(T + 1000, nullptr, nullptr);
  EXPECT_EQ(c.in_flight(), 4);
  c.configure(1, 5);
  c.tick(T + 1000, nullptr, nullptr);
  EXPECT_EQ(c.in_flight(), -1);
  EXPECT_EQ(c.done, 2);
}

}  // namespace
