// The radio relay over arbitrary relayed radio packets: positions with their distances,
// IMU sample payloads and embedded stream packets (fused and raw inertial records, own
// fixes, fix batches) of any length and content. Nothing may read or write outside the
// packet or the records it fills, and every logged line stays one line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "live/live_links.h"
#include "live/log/log_lines.h"
#include "live/stream/radio_relay.h"
#include "live/stream/stream_processor.h"
#include "tessaro.h"
#include "tests/fuzz/touching_log.h"

namespace {

// Takes every call of the relay as a device list that knows every address would.
struct touching_links final : vz::relay_links {
  uint64_t sum = 0;
  bool device_exists(int32_t) override { return true; }
  void mark_heard(int32_t a, bool ok) override { sum += uint64_t(a) + ok; }
  void send_misc_command(uint8_t code, const std::vector<uint8_t>& payload) override {
    sum += code;
    for (uint8_t b : payload) sum += b;
  }
  void store_distance_pack(const std::vector<vz::distance_pair>& pairs) override {
    for (const auto& p : pairs) sum += uint64_t(p.beacon) + uint64_t(p.distance);
  }
  void imu_log_position(int32_t a, int64_t stamp, int32_t x, int32_t, int32_t) override {
    sum += uint64_t(a) + uint64_t(stamp) + uint64_t(x);
  }
  void imu_log_sample(int32_t a, int64_t t, const std::array<int16_t, 3>& g, const std::array<int16_t, 3>& acc) override {
    sum += uint64_t(a) + uint64_t(t) + uint64_t(g[0]) + uint64_t(acc[2]);
  }
  void note_stream_activity(int32_t a) override { sum += uint64_t(a); }
  bool rhu_port(std::string&) override { return false; }
  int64_t newest_fix_ms(int32_t a) override { return a; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzsupport::touching_log log;
  static touching_links links;
  static vz::tstream_process_class usb_unit;  // a USB unit's processor: guard, gap filling
  static vz::tstream_process_main main_unit;
  vz::live_links().log = &log;
  vz::relay().links = &links;
  if (size < 1) return 0;
  // Byte 0: bit 0 the main port's processor, bit 1 the own-radio flag; then the packet.
  radio_4modem r{};
  const size_t n = std::min<size_t>(size - 1, 255);
  r.length = uint8_t(n);
  std::memcpy(r.data, data + 1, n);
  r.data[256] = (data[0] & 2) ? 1 : 0;
  vz::tstream_process_class& p = (data[0] & 1) ? static_cast<vz::tstream_process_class&>(main_unit) : usb_unit;
  vz::relay().dispatch(p, r);
  p.drain();
  return 0;
}
