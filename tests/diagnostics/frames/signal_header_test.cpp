// The signal header read both ways (the legacy fields and the newer detection windows)
// from the same 31 bytes, and the record a streamed frame makes of them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "frames_fixture.h"

using namespace vz;
using frames_test::header_bytes;

namespace {

// One row of the decoding table: fill writes bytes into a zeroed header, check looks at the
// signal_header decoded from them, and name labels any failure through SCOPED_TRACE.
struct header_case {
  const char* name;
  std::function<void(header_bytes&)> fill;
  std::function<void(const signal_header&)> check;
};

}  // namespace

// Each row goes through rcv_data_from_stream and then header_of. No row says which layout it uses:
// the legacy fields and the front windows are read from the same bytes, so a row checks only the
// reading its bytes were written for.
TEST(signal_header, both_layouts_decode_from_the_same_bytes) {
  const header_case cases[] = {
      {"legacy positions are unsigned millimetres, levels signed",
       [](header_bytes& h) { h.u16(0, 65000).i16(2, -300).u16(4, 1200).i16(6, 250).u16(8, 40000); },
       [](const signal_header& s) {
         // 65000 does not fit a signed 16-bit value and would come out as -536, so this fails if
         // positions are ever read as signed.
         EXPECT_EQ(s.trigger_a0_position, 65000);
         EXPECT_EQ(s.trigger_a0_level, -300);
         EXPECT_EQ(s.trigger_a1_position, 1200);
         EXPECT_EQ(s.trigger_a1_level, 250);
         EXPECT_EQ(s.distance_position, 40000);
       }},
      {"front end, shift (signed cm), scale, contrast",
       [](header_bytes& h) { h.u16(12, 5000).i16(14, -7).i16(18, -150).u8(20, 3).u16(21, 900); },
       [](const signal_header& s) {
         EXPECT_EQ(s.front_end_position, 5000);
         EXPECT_EQ(s.front_end_level, -7);
         EXPECT_EQ(s.shift_cm, -150);
         EXPECT_EQ(s.scale, 3);
         EXPECT_EQ(s.contrast_sum, 900);
       }},
      {"the stronger candidate comes first",
       [](header_bytes& h) { h.u16(23, 10).u16(25, 3000).u16(27, 50).u16(29, 7000); },
       [](const signal_header& s) {
         // The pair at bytes 27 and 29 has strength 50 against 10 at byte 23, so it becomes
         // candidate 2. Strength and position must move together.
         EXPECT_EQ(s.candidate2_strength, 50);
         EXPECT_EQ(s.candidate2_position, 7000);
         EXPECT_EQ(s.candidate3_strength, 10);
         EXPECT_EQ(s.candidate3_position, 3000);
       }},
      {"equal strengths keep their order",
       [](header_bytes& h) { h.u16(23, 20).u16(25, 3000).u16(27, 20).u16(29, 7000); },
       [](const signal_header& s) {
         // Only a strictly greater second strength may swap the pairs; at 20 against 20 the one
         // from byte 23 stays first.
         EXPECT_EQ(s.candidate2_position, 3000);
         EXPECT_EQ(s.candidate3_position, 7000);
       }},
      {"window 1 and 2 of the newer layout",
       [](header_bytes& h) {
         // Window 1 takes bytes 0 to 6 and window 2 repeats the same arrangement seven bytes
         // later, with the 16-bit position at an odd offset.
         h.u8(0, 25).u8(1, 12).u8(2, 200).u16(3, 4321).u8(5, 6).u8(6, 180);
         h.u8(7, 0xF6).u8(8, 4).u8(9, 90).u16(10, 9999).u8(12, 2).u8(13, 77);
       },
       [](const signal_header& s) {
         const front_window& w1 = s.front_windows[0];
         EXPECT_EQ(w1.correction, 25);
         EXPECT_EQ(w1.width, 12);
         EXPECT_EQ(w1.a0_level, 200);
         EXPECT_EQ(w1.position, 4321);
         EXPECT_EQ(w1.width2, 6);
         EXPECT_EQ(w1.a1_level, 180);
         const front_window& w2 = s.front_windows[1];
         // The correction is a signed byte: 0xF6 is 246, and 246 - 256 = -10.
         EXPECT_EQ(w2.correction, -10);
         EXPECT_EQ(w2.width, 4);
         EXPECT_EQ(w2.a0_level, 90);
         EXPECT_EQ(w2.position, 9999);
         EXPECT_EQ(w2.width2, 2);
         EXPECT_EQ(w2.a1_level, 77);
       }},
      {"window 3 takes its position's high byte from byte 25",
       [](header_bytes& h) { h.u8(14, 19).u8(15, 8).u8(16, 60).u8(17, 0x34).u8(25, 0x12).u8(26, 5).u8(29, 44); },
       [](const signal_header& s) {
         const front_window& w3 = s.front_windows[2];
         EXPECT_EQ(w3.correction, 19);
         EXPECT_EQ(w3.width, 8);
         EXPECT_EQ(w3.a0_level, 60);
         // The low byte 0x34 comes from byte 17 and the high byte 0x12 from byte 25, so the two
         // halves are not adjacent.
         EXPECT_EQ(w3.position, 0x1234);
         EXPECT_EQ(w3.width2, 5);
         EXPECT_EQ(w3.a1_level, 44);
         EXPECT_EQ(w3.point1_position, 0);  // only a second header block brings points
       }},
  };
  for (const header_case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new zeroed header for each row keeps bytes of an earlier row out of the next check.
    header_bytes h;
    c.fill(h);
    c.check(header_of(rcv_data_from_stream(h.b.data(), 0, 255)));
  }
}

TEST(signal_header, a_streamed_record_carries_the_packet_facts) {
  struct distance_case {
    uint32_t mm;
    // Expected whole metres: millimetres are divided by 1000 rounding down, then capped at 255.
    // 256000 mm gives 256, which would wrap to 0 in a byte without the cap.
    uint8_t metres;
  } distances[] = {{0, 0}, {999, 0}, {12345, 12}, {255999, 255}, {256000, 255}, {4000000000u, 255}};
  for (const distance_case& c : distances) {
    SCOPED_TRACE(c.mm);
    // The temporary header lives until the end of this full expression, so the pointer stays valid
    // through both calls.
    const signal_header s = header_of(rcv_data_from_stream(header_bytes{}.b.data(), c.mm, 0x83));
    EXPECT_EQ(s.receive_distance_m, c.metres);
    EXPECT_EQ(s.filter_report, 0x83);
    EXPECT_EQ(s.fresh, 1);
    EXPECT_EQ(s.extended, 0);
    EXPECT_EQ(s.invalid_blocks, 0);
    EXPECT_EQ(s.source_code, 0);
    EXPECT_EQ(s.start_offset_m, 0.0f);
  }
}

TEST(signal_header, stream_packets_give_their_frames_and_never_read_past_the_samples) {
  oscill_2chan p{};
  header_bytes h1, h2;
  h1.u16(8, 1111);
  h2.u16(8, 2222);
  // Only the 31 header bytes are copied; the filter report comes from byte_67, which both frames
  // share, as they share the distance in value_62.
  std::copy(h1.b.begin(), h1.b.begin() + 31, p.header[0]);
  std::copy(h2.b.begin(), h2.b.begin() + 31, p.header[1]);
  p.value_62 = 7500;
  p.byte_67 = 0x81;
  // The ramps run in opposite directions, so swapped channels show: sample 10 is 10 in the first
  // and 255 - 10 = 245 in the second.
  for (int i = 0; i < 256; ++i) p.samples1[i] = uint8_t(i), p.samples2[i] = uint8_t(255 - i);
  // A nonzero filler makes a copy that runs past the samples visible, since the check below
  // expects 0 there.
  std::fill(std::begin(p.gap), std::end(p.gap), 0xEE);
  const auto frames = frames_of(p);
  EXPECT_EQ(header_of(frames[0].record).distance_position, 1111);
  EXPECT_EQ(header_of(frames[1].record).distance_position, 2222);
  for (const auto& f : frames) {
    EXPECT_TRUE(f.from_stream);
    EXPECT_EQ(header_of(f.record).receive_distance_m, 7);
    EXPECT_EQ(header_of(f.record).filter_report, 0x81);
    // An assertion that stops the test, because the next check indexes into the buffer.
    ASSERT_GE(f.samples.size(), kFrameSampleBytes);
    // What lies after a channel's 256 samples in the packet is not a sample.
    EXPECT_EQ(f.samples[256], 0);
  }
  EXPECT_FALSE(frames[0].second_set);
  EXPECT_TRUE(frames[1].second_set);
  EXPECT_EQ(frames[0].samples[10], 10);
  EXPECT_EQ(frames[1].samples[10], 245);
}
