// The fix batch packets and the per-device rings they fill.
#include <gtest/gtest.h>

#include "base/settings/global_params.h"
#include "live/trackers/fix_buffers.h"
#include "support/fix_batch_packet.h"

using namespace vz;

namespace {

using batch = testsupport::fix_batch;
std::vector<uint8_t> packet(const batch& b) { return testsupport::fix_batch_packet(b); }

class fix_buffers_test : public ::testing::Test {
 protected:
  // Some tests switch gold_monotonic_join, which is global. Restoring the defaults before and
  // after keeps one test's setting out of the next.
  void SetUp() override { set_global_params_defaults(); }
  void TearDown() override { set_global_params_defaults(); }
  // Encodes the batch and decodes it into the store. The result tells whether the packet was
  // taken; text keeps what the last call printed, and the reference is stored with each sample.
  bool store(const batch& b, int64_t reference = 0) {
    const auto p = packet(b);
    bool three_d = false;
    return f.decode_packet(text, three_d, p.data(), int32_t(p.size()), reference);
  }
  fix_buffer_store f;
  std::string text;
};

TEST_F(fix_buffers_test, step_0_packets_carry_a_delta_per_sample_that_accumulates) {
  batch b;
  b.step = 0;
  b.offsets = {{10, -20, 0}, {30, 0, 0}, {-1000, 5, 0}};
  // Each delta counts from the sample before it, the first from the start: 100000 + 4 = 100004, +
  // 6 = 100010, + 9 = 100019. The offsets do not add up: each one is thousandths from the same
  // base of 1.000 and 2.000, so 10 and 30 give 1.010 and 1.030.
  b.deltas = {4, 6, 9};
  ASSERT_TRUE(store(b, 555));
  EXPECT_EQ(text, "7,1,3,100004,1.010,1.980,100010,1.030,2.000,100019,0.000,2.005");
  ASSERT_EQ(f.count(7, 1), 3);
  fix_buffer_sample s;
  ASSERT_TRUE(f.get_sample(7, 1, 2, s));
  EXPECT_EQ(s.time, 100019);
  EXPECT_EQ(s.reference, 555);
  EXPECT_EQ(s.z, 0);
  EXPECT_EQ(s.packet_seq, 1);
  // The index of the first sample not earlier than the time: 100010 for 100005. Past the newest
  // sample it is the count.
  EXPECT_EQ(f.find_time(7, 1, 100005), 1);
  EXPECT_EQ(f.find_time(7, 1, 200000), 3);
}

TEST_F(fix_buffers_test, sample_times_stop_at_the_end_of_64_bits) {
  batch b;
  // With a step of 10 the samples fall 15 and 5 before the end of the range and 5 beyond it; the
  // third is held at INT64_MAX instead of wrapping to a negative time.
  b.start = uint64_t(INT64_MAX) - 15;
  b.offsets.assign(3, {0, 0, 0});
  ASSERT_TRUE(store(b));
  fix_buffer_sample s;
  f.get_sample(7, 1, 2, s);
  EXPECT_EQ(s.time, INT64_MAX);
}

TEST_F(fix_buffers_test, malformed_or_short_packets_store_nothing) {
  batch b;
  b.three_d = true;
  b.offsets = {{1, 2, 3}, {4, 5, 6}};
  auto good = packet(b);
  bool three_d = false;
  // One byte short of header + 2 samples + CRC.
  EXPECT_FALSE(f.decode_packet(text, three_d, good.data(), int32_t(good.size()) - 1, 0));
  EXPECT_TRUE(text.empty());
  auto bad_channel = good;
  // Byte 6 is the channel, and 8 is beyond the seven rings a device has.
  bad_channel[6] = 8;
  EXPECT_FALSE(f.decode_packet(text, three_d, bad_channel.data(), int32_t(bad_channel.size()), 0));
  auto bad_code = good;
  bad_code[2] = 0x87;
  EXPECT_FALSE(f.decode_packet(text, three_d, bad_code.data(), int32_t(bad_code.size()), 0));
  EXPECT_EQ(f.count(7, 1), 0);
  // Refused packets take no sequence number either.
  EXPECT_EQ(f.packet_seq(), 0);
  ASSERT_TRUE(f.decode_packet(text, three_d, good.data(), int32_t(good.size()), 0));
  EXPECT_TRUE(three_d);
  EXPECT_EQ(text, "7,1,2,100000,1.001,2.002,3.003,100010,1.004,2.005,3.006");
}

TEST_F(fix_buffers_test, a_jump_back_of_more_than_10_s_empties_every_channel_of_the_device) {
  batch b;
  b.start = 50000;
  b.channel = 3;
  ASSERT_TRUE(store(b));
  b.channel = 5;  // a channel that keeps its samples as they come
  ASSERT_TRUE(store(b));
  // Going back by exactly 10000 ms is allowed, and this channel appends the sample although it is
  // older than the one before.
  b.start = 40000;  // 10000 ms before the channel's newest sample: kept
  ASSERT_TRUE(store(b));
  EXPECT_EQ(f.count(7, 5), 2);
  EXPECT_EQ(f.count(7, 3), 1);
  // The jump is measured from the sample stored last, 40000, not from the highest time, 50000.
  // Channel 3 is emptied too although the packet was for channel 5, which then holds only the new
  // sample.
  b.start = 29999;  // 10001 ms before it
  ASSERT_TRUE(store(b));
  EXPECT_EQ(f.count(7, 5), 1);
  EXPECT_EQ(f.count(7, 3), 0);
}

TEST_F(fix_buffers_test, live_channels_stay_in_time_order_and_the_head_channel_takes_samples_as_they_come) {
  batch b;
  b.offsets = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};  // 100000, 100010, 100020
  for (uint8_t ch : {2, 5}) {
    b.channel = ch;
    b.start = 100000;
    ASSERT_TRUE(store(b));
    b.start = 100005;
    ASSERT_TRUE(store(b));
  }
  // On channel 2 the second packet starts at 100005, so 100010 and 100020 are dropped before its
  // three samples are added: 1 + 3 = 4. Channel 5 keeps all six.
  EXPECT_EQ(f.count(7, 2), 4);  // 100000, 100005, 100015, 100025
  fix_buffer_sample s;
  f.get_sample(7, 2, 1, s);
  EXPECT_EQ(s.time, 100005);
  EXPECT_EQ(f.count(7, 5), 6);
  // Without the monotonic join channel 2 appends as well: the same packet again makes 4 + 3 = 7.
  gparams().gold_monotonic_join = false;
  b.channel = 2;
  ASSERT_TRUE(store(b));
  EXPECT_EQ(f.count(7, 2), 7);
}

TEST_F(fix_buffers_test, slots_are_allocated_when_taken_and_a_fifth_device_is_ignored) {
  EXPECT_EQ(f.allocated_bytes(), 0u);
  batch b;
  for (uint8_t a : {1, 2, 3, 4}) {
    b.address = a;
    ASSERT_TRUE(store(b));
  }
  const size_t full = f.allocated_bytes();
  // Four devices with seven channels each and 110000 samples a ring, all allocated once the four
  // slots are taken.
  EXPECT_EQ(full, size_t(4 * 7 * 110000) * sizeof(fix_buffer_sample));
  std::cout << "[ info     ] fix buffers, four slots: " << full << " bytes (" << double(full) / 1e6 << " MB)\n";
  b.address = 5;
  EXPECT_FALSE(store(b));
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(f.count(5, 1), 0);
  // Releasing empties the slot but keeps its memory, so device 5 can move in without a new
  // allocation.
  f.release(2);
  ASSERT_TRUE(store(b));
  EXPECT_EQ(f.allocated_bytes(), full);  // the released rings are reused
  EXPECT_EQ(f.count(2, 1), 0);
}

TEST_F(fix_buffers_test, a_full_ring_overwrites_its_oldest_sample) {
  batch b;
  b.offsets.assign(250, {0, 0, 0});
  b.step = 1;
  int64_t stored = 0;
  // Packets of 250 samples, 1 ms apart, follow each other without a gap until the ring has
  // overflowed. With a ring of 110000 that takes 441 packets, 110250 samples, and the oldest one
  // left is at 1250.
  for (; stored < fix_buffer_store::kRing + 1; stored += 250) {
    b.start = uint64_t(1000 + stored);
    ASSERT_TRUE(store(b));
  }
  EXPECT_EQ(f.count(7, 1), fix_buffer_store::kRing);
  fix_buffer_sample oldest;
  f.get_sample(7, 1, 0, oldest);
  EXPECT_EQ(oldest.time, 1000 + stored - fix_buffer_store::kRing);
}

TEST_F(fix_buffers_test, joins_and_the_coverage_of_the_post_processed_track) {
  // With the monotonic join on, a gap must be above 0 and at most 60 ms to join; with it off,
  // equal times join too.
  EXPECT_FALSE(fix_buffer_store::gap_joins(0));
  EXPECT_TRUE(fix_buffer_store::gap_joins(60));
  EXPECT_FALSE(fix_buffer_store::gap_joins(61));
  gparams().gold_monotonic_join = false;
  EXPECT_TRUE(fix_buffer_store::gap_joins(0));
  gparams().gold_monotonic_join = true;
  batch b;
  b.channel = 4;
  b.step = 50;
  b.offsets.assign(3, {0, 0, 0});  // 100000, 100050, 100100
  ASSERT_TRUE(store(b));
  EXPECT_EQ(f.newest_post_time(7), 100100);
  EXPECT_TRUE(f.has_samples(7));
  EXPECT_TRUE(f.time_covered(7, 100000));  // the oldest, joined to the next
  // No sample has this time: it is covered because 100050 and 100100 are 50 ms apart and so are
  // joined.
  EXPECT_TRUE(f.time_covered(7, 100070));
  EXPECT_FALSE(f.time_covered(7, 99999));
  EXPECT_FALSE(f.time_covered(7, 100101));
}

TEST_F(fix_buffers_test, the_head_is_gathered_from_the_newest_packets_and_extended_by_channel_6) {
  batch b;
  b.channel = 5;
  b.step = 10;
  b.offsets.assign(3, {0, 0, 0});
  b.start = 1000;  // 1000, 1010, 1020
  ASSERT_TRUE(store(b, 5000));
  b.start = 1015;  // 1015, 1025, 1035: wins over the older packet from 1015 on
  ASSERT_TRUE(store(b, 5001));
  b.channel = 6;
  b.start = 1030;  // 1030, 1040, 1050
  ASSERT_TRUE(store(b, 5001));
  // The caller provides the room, here 16 entries; count tells how many were filled, and the rest
  // must not be read.
  std::vector<double> x(16), y(16), z(16);
  std::vector<int64_t> t(16);
  int32_t count = 0;
  ASSERT_TRUE(f.collect_head(7, 5001, 1005, x, y, z, t, count));
  // 1000 lies before the requested 1005. 1020 gives way to the newer packet that starts at 1015.
  // Channel 6 adds only what comes after 1035, so its 1030 is left out.
  EXPECT_EQ(std::vector<int64_t>(t.begin(), t.begin() + count), (std::vector<int64_t>{1010, 1015, 1025, 1035, 1040, 1050}));
  EXPECT_FALSE(f.collect_head(9, 5001, 0, x, y, z, t, count));
}

}  // namespace
