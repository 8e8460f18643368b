// A receive dump read from a simulated beacon on a pseudo-terminal through the request
// queue and the library, handed to the frame model as the device code hands it to the
// windows: the header the library decoded from the register pages is the header the
// stream decoding makes of the same bytes, and the curve shows the capture.
#include <gtest/gtest.h>

#include <cstring>

#include "devices/blocks/debug_block.h"
#include "devices/requests/signal_dump_requests.h"
#include "devices/sim_request_fixture.h"
#include "frames_fixture.h"

using namespace vz;
using frames_test::header_bytes;

namespace {

constexpr uint8_t kBeacon = 7;
constexpr uint8_t kBeaconType = 22;

// The windows' end of the device code: receive dumps go to the frame model.
class frames_window : public block_windows {
 public:
  explicit frames_window(tsignal_frames& f) : frames(f) {}
  void signal_frame(const trobot_vodudoduz_parameters& d, signal_kind kind, const uint8_t* samples, size_t length,
                    const ultrasound_rcv_data& data) override {
    if (kind != signal_kind::receive) return;
    ++frames_seen;
    address = d.request_address();
    record = data;
    frames.add_signal_frame(samples, length, data, false, false);
  }
  tsignal_frames& frames;
  int frames_seen = 0;
  uint8_t address = 0;
  ultrasound_rcv_data record{};
};

class frame_read_devsim : public testsupport::sim_request_test {
 protected:
  void SetUp() override {
    sim_request_test::SetUp();
    saved_windows_ = block_windows_link();
    block_windows_link() = &window;
    saved_acoustics_ = acoustic_rows_link();
    acoustic_rows_link() = &acoustics;
    acoustics.a = 1.0;
  }
  void TearDown() override {
    block_windows_link() = saved_windows_;
    acoustic_rows_link() = saved_acoustics_;
    sim_request_test::TearDown();
  }

  tsignal_frames frames;
  frames_window window{frames};
  frames_test::test_acoustics acoustics;

 private:
  block_windows* saved_windows_ = nullptr;
  modem_acoustic_rows* saved_acoustics_ = nullptr;
};

}  // namespace

TEST_F(frame_read_devsim, a_receive_dump_becomes_the_curve_it_captured) {
  auto* beacon = add(kBeacon, kBeaconType);
  devsim::device_registers::receive_capture capture;
  for (size_t i = 0; i < capture.samples.size(); ++i) capture.samples[i] = uint8_t(100 + i % 50);
  const header_bytes h = header_bytes{}
                             .u16(0, 3000).i16(2, 2500)
                             .u16(4, 2500).i16(6, 2100)
                             .u16(8, 2600)
                             .i16(18, -25).u8(20, 2)
                             .u16(21, 900)
                             .u16(23, 10).u16(25, 4000)
                             .u16(27, 50).u16(29, 5000)  // the stronger one second on the wire
                             .u8(31, 0x82);             // automatic filter, code 3
  std::memcpy(capture.information.data(), h.b.data(), h.b.size());
  capture.start_offset_mm = 250;
  capture.invalid_blocks = 0x04;
  capture.receive_distance_m = 10;
  capture.sequence = 5;
  sim.net.device(kBeacon)->registers().set_receive_capture(capture);

  ultrasound_rcv_request options{};
  options.mode = 1;  // receive with its information page
  ASSERT_TRUE(beacon->request<trobot_async_ultrasound_rcv_data_read>().start_dump(options));
  drain();
  ASSERT_EQ(window.frames_seen, 1);
  EXPECT_EQ(window.address, kBeacon);

  // The register read and the stream decoding agree on every header field.
  const signal_header read = header_of(window.record);
  const signal_header streamed = header_of(rcv_data_from_stream(h.b.data(), 10000, 0x82));
  EXPECT_EQ(read.trigger_a0_position, streamed.trigger_a0_position);
  EXPECT_EQ(read.trigger_a1_level, streamed.trigger_a1_level);
  EXPECT_EQ(read.distance_position, streamed.distance_position);
  EXPECT_EQ(read.shift_cm, -25);
  EXPECT_EQ(read.scale, 2);
  EXPECT_EQ(read.candidate2_position, 5000);
  EXPECT_EQ(read.candidate2_position, streamed.candidate2_position);
  EXPECT_EQ(read.candidate3_strength, streamed.candidate3_strength);
  for (size_t w = 0; w < 3; ++w) {
    EXPECT_EQ(read.front_windows[w].position, streamed.front_windows[w].position) << w;
    EXPECT_EQ(read.front_windows[w].a1_level, streamed.front_windows[w].a1_level) << w;
  }
  EXPECT_EQ(read.filter_report, streamed.filter_report);
  EXPECT_EQ(read.receive_distance_m, streamed.receive_distance_m);
  // What only the register pages carry.
  EXPECT_EQ(read.source_code, 5);
  EXPECT_EQ(read.invalid_blocks, 0x04);
  EXPECT_FLOAT_EQ(read.start_offset_m, 0.25f);
  EXPECT_EQ(read.fresh, 1);

  // The curve: scale 2 from the header halves the 113 µs period; the shift and the start
  // offset move it; block 2 (samples 64 … 95) is a gap.
  EXPECT_EQ(frames.sample_period(), 56);
  const float c = frames_test::speed_at(23);
  const double x1 = double(c / 343.0f * (c * 56e-6f)) + 1.0 - 0.25 + 0.25;
  EXPECT_NEAR(frames.x_first(), x1, 1e-4);
  const auto& main = frames.series(false).main;
  ASSERT_EQ(main.size(), 254u);
  EXPECT_EQ(main[10].y, 16 * capture.samples[10] - 2048);
  EXPECT_TRUE(main[63].gap());
  EXPECT_TRUE(main[94].gap());
  EXPECT_FALSE(main[95].gap());
  EXPECT_EQ(frames.readouts().distance, "Distance: 3.600 m");
  EXPECT_EQ(frames.readouts().contrast, "K: 15 (900, 50, 10)");
  EXPECT_EQ(frames.readouts().raise_current, "8.0");
  EXPECT_EQ(frames.frame_counter(), 1);
}

TEST_F(frame_read_devsim, a_beacon_without_a_capture_gives_no_frame) {
  auto* beacon = add(kBeacon, kBeaconType);
  ultrasound_rcv_request options{};
  options.mode = 1;
  ASSERT_TRUE(beacon->request<trobot_async_ultrasound_rcv_data_read>().start_dump(options));
  drain();
  EXPECT_EQ(window.frames_seen, 0);
  EXPECT_EQ(frames.frame_counter(), 0);
  EXPECT_TRUE(frames.series(false).main.empty());
}
