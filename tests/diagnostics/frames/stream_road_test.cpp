// Streamed signals: the main stream processor hands an oscilloscope packet and a
// listener packet, taken on the reader's side and drained on the GUI side, to the
// receive oscilloscope's link, whose frames the model draws.
#include <gtest/gtest.h>

#include "frames_fixture.h"
#include "live/live_links.h"
#include "live/stream/stream_processor.h"

using namespace vz;
using frames_test::header_bytes;

namespace {

// Feeds one single-channel and one two-channel packet through the stream processor and checks what
// the frame model then holds. packet_callback takes a packet in, drain passes it on to the link
// set in live_links(), and the link adds it to the fixture's frames and counts the call. Each
// count is asserted before the model is read, so a packet that never arrived is told apart from
// one decoded wrongly.
class frames_from_stream : public live_oscilloscope {
 public:
  explicit frames_from_stream(tsignal_frames& f) : frames(f) {}
  void oscilloscope_frame(const oscill_1chan& p) override { frames.add_stream_frame(p), ++single; }
  void listener_frames(const oscill_2chan& p) override { frames.add_listener_frame(p), ++pairs; }
  tsignal_frames& frames;
  int single = 0, pairs = 0;
};

class stream_road : public frames_test::frames_fixture {
 protected:
  void SetUp() override {
    frames_fixture::SetUp();
    saved_ = live_links().oscilloscope;
    // The link is global and outlives the fixture, so the earlier pointer is kept for TearDown;
    // otherwise it would dangle after the test.
    live_links().oscilloscope = &link;
  }
  void TearDown() override {
    live_links().oscilloscope = saved_;
    frames_fixture::TearDown();
  }
  frames_from_stream link{frames};

 private:
  live_oscilloscope* saved_ = nullptr;
};

}  // namespace

TEST_F(stream_road, the_main_processor_hands_streamed_signals_to_the_oscilloscope) {
  tstream_process_main processor;
  oscill_1chan one{};
  const header_bytes h = header_bytes{}.u16(8, 2600);
  std::copy(h.b.begin(), h.b.begin() + 31, one.header);
  one.value_31 = 10000;
  one.byte_36 = 255;
  std::fill(std::begin(one.samples), std::end(one.samples), 140);
  tstream_process_class::packet_callback(&processor, 0x4001, &one);
  processor.drain();
  ASSERT_EQ(link.single, 1);
  EXPECT_EQ(frames.readouts().distance, "Distance: 2.600 m");
  EXPECT_FLOAT_EQ(frames.receive_distance(), 10);
  // A raw sample s becomes 16 · s − 2048, so 140 gives 192.
  EXPECT_EQ(frames.series(false).main[7].y, 16 * 140 - 2048);

  oscill_2chan two{};
  std::copy(h.b.begin(), h.b.begin() + 31, two.header[1]);
  two.value_62 = 20000;
  std::fill(std::begin(two.samples1), std::end(two.samples1), 130);
  std::fill(std::begin(two.samples2), std::end(two.samples2), 150);
  tstream_process_class::packet_callback(&processor, 0x4002, &two);
  processor.drain();
  ASSERT_EQ(link.pairs, 1);
  EXPECT_EQ(frames.series(false).main[7].y, 16 * 130 - 2048);
  // The second channel lies a further 2048 lower: 150 gives 352, then −1696, while the first
  // channel's 130 gives 32.
  EXPECT_EQ(frames.series(true).main[7].y, 16 * 150 - 2048 - 2048);
  EXPECT_FLOAT_EQ(frames.receive_distance(), 20);
  // Channel 2's header came last.
  EXPECT_EQ(frames.readouts().distance, "Distance: 2.600 m");
}
