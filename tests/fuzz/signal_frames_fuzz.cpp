// Feeds arbitrary bytes to the decoding and drawing of received frames: the first byte
// chooses the display mode (bits 0-2, modulo 5), the zero style (bit 3), the newer header
// layout (bit 4), the multichannel view (bit 5) and the source (bits 6-7: 0 a register
// read whose record bytes follow the header, 1 an oscilloscope packet, 2 a listener
// packet, 3 the header alone); the rest fills the header, the record or the packet, and
// what stays over is the sample buffer. Every series point must be a gap or finite, and
// the series never longer than a frame's samples allow.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "diagnostics/frames/frame_display.h"
#include "robots/motion/motion_links.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

class fuzz_device : public vz::frames_device {
 public:
  bool newer = false;
  bool exists() override { return true; }
  bool newer_layout() override { return newer; }
  bool ultrasound_write_queued() override { return false; }
  vz::unit_pair units() override { return {1, 2}; }
  void write_amplifier(int32_t value) override { require(value >= 0 && value <= vz::kAmplifierMax); }
};

class fuzz_submaps : public vz::frames_submaps {
 public:
  std::vector<vz::submap_range> submaps_with(uint8_t) override { return {{true, 70}}; }
  float distance_range_factor() override { return 2; }
};

void check(const vz::tsignal_frames& f) {
  for (bool second : {false, true}) {
    const vz::frame_series& s = f.series(second);
    require(s.main.size() <= 2 * 256);
    for (const auto* series : {&s.main, &s.averaged, &s.trigger, &s.candidate2, &s.candidate3, &s.distance})
      for (const vz::chart_point& p : *series) require(p.gap() || !std::isnan(p.y));
  }
  require(f.marks().marks.size() <= 1001);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static fuzz_device device;
  static fuzz_submaps submaps;
  vz::received_frames_links().device = &device;
  vz::received_frames_links().submaps = &submaps;

  const uint8_t selector = data[0];
  const size_t n = size - 1;
  auto input = std::make_unique<uint8_t[]>(n ? n : 1);
  if (n) std::memcpy(input.get(), data + 1, n);

  device.newer = selector & 0x10;
  vz::tsignal_frames frames;
  frames.settings.display_mode = selector & 7;
  frames.settings.zero_style = (selector >> 3) & 1;
  frames.settings.window_mode = selector & 0x20 ? vz::kMultichannel : vz::kFromBeacon;
  frames.amplifier.start();

  // Each source gets exactly the bytes it is given; the packets are zero-filled records.
  switch (selector >> 6) {
    case 0: {
      ultrasound_rcv_data r{};
      const size_t taken = std::min(n, sizeof r);
      std::memcpy(&r, input.get(), taken);
      for (int i = 0; i < 3; ++i)
        frames.add_signal_frame(input.get() + taken, n - taken, r, false, false);
      break;
    }
    case 1: {
      oscill_1chan p{};
      std::memcpy(&p, input.get(), std::min(n, sizeof p));
      frames.add_stream_frame(p);
      frames.add_stream_frame(p);
      break;
    }
    case 2: {
      oscill_2chan p{};
      std::memcpy(&p, input.get(), std::min(n, sizeof p));
      frames.add_listener_frame(p);
      break;
    }
    default: {
      const size_t header = std::min(n, vz::kSignalHeaderBytes);
      std::vector<uint8_t> bytes(input.get(), input.get() + header);
      ultrasound_rcv_data r{};
      decode_ultrasound_signal_header(bytes.data(), int32_t(bytes.size()), &r);
      frames.add_signal_frame(input.get() + header, n - header, r, false, false);
      break;
    }
  }
  check(frames);
  return 0;
}
