// The live data's intake of outside bytes: the stream-record pump over packs whose slot
// counts, record lengths and kinds are arbitrary, the decoders of the device events and
// own fixes over arbitrary payloads, and the stream processor's callbacks and drain over
// arbitrary records. Nothing may read or write outside its record or payload, and every
// logged record's CSV line stays one line: no device byte may break it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "live/live_links.h"
#include "live/log/log_lines.h"
#include "live/log/loggers.h"
#include "live/stream/fix_rate.h"
#include "live/stream/stream_processor.h"
#include "tessaro.h"
#include "tests/fuzz/touching_log.h"

namespace {

struct touching_outputs final : vz::live_outputs {
  uint32_t sum = 0;
  void output_stream_packet(const uint8_t* p, int32_t n) override {
    for (int32_t i = 0; i < n; ++i) sum += p[i];
  }
  void output_rovik_position(const vz::rovik_output& p) override { sum += uint32_t(p.address); }
  void output_imu(const vz::imu_output& s) override { sum += uint32_t(s.address); }
  void output_telemetry(int32_t address, int32_t supply_mv, int32_t rssi_dbm) override {
    sum += uint32_t(address) + uint32_t(supply_mv) + uint32_t(rssi_dbm);
  }
  void output_raw_distances(const raw_distances& r) override { sum += r.address + r.count; }
};

// A robot control window that is shown, so that a robot's telemetry is decoded.
struct shown_robot_window final : vz::live_robot_window {
  bool robot_window_visible() override { return true; }
  int32_t controlled_robot() override { return 1; }
  void robot_telemetry(const vz::robot_telemetry_sample& s) override { sum += uint32_t(s.flags) + uint32_t(s.left_motor_power); }
  uint32_t sum = 0;
};

void pump(const uint8_t* data, size_t size) {
  // The input's bytes are the pack as it lies in memory: up to 8 slots.
  std::vector<stream_log> slots(8);
  std::memset(slots.data(), 0, sizeof(stream_log) * slots.size());
  const size_t n = std::min(size, sizeof(stream_log) * slots.size());
  std::memcpy(slots.data(), data, n);
  const int count = int(n / sizeof(stream_log)) + 1;
  vz::log_stream_records_pump(slots.data(), std::min(count, 8));
}

void event_decoders(uint8_t which, const uint8_t* data, size_t size) {
  // A payload is at most 128 bytes, as a pack record carries it.
  uint8_t payload[128] = {};
  const int n = int(std::min<size_t>(size, sizeof payload));
  std::memcpy(payload, data, size_t(n));
  switch (which % 10) {
    case 0: vz::log_beacon_event(1.0, payload, n); break;
    case 1: vz::log_general_event(1.0, payload, n); break;
    case 2: vz::log_network_status(1.0, payload, n); break;
    case 3: vz::log_network_status2(1.0, payload, n); break;
    case 4: vz::log_nmea(1.0, payload, n); break;
    case 5: vz::log_debug_bytes(1.0, payload, n); break;
    case 6: vz::apply_position_report(payload, n); break;
    case 7: vz::log_pack_stream_packet(1.0, payload, n); break;
    case 8: vz::fix_rates().own_fix_account(payload, n); break;
    default: {
      std::string text = vz::own_fix_text(payload, n);
      (void)text;
      vz::own_fix_distributor d;
      vz::fix_rates().own_fix_flush(d);
      break;
    }
  }
}

void processor_records(const uint8_t* data, size_t size) {
  // Records of arbitrary codes, each as large as the largest record the library hands
  // over, then one drain; the main processor or a processor of another port by the input's
  // length.
  static vz::tstream_process_main main_processor;
  static vz::tstream_process_class port_processor;
  vz::tstream_process_class& processor =
      size % 2 ? static_cast<vz::tstream_process_class&>(port_processor) : main_processor;
  uint8_t record[1024];
  size_t at = 0;
  while (at + 2 <= size) {
    const uint16_t code = uint16_t(data[at] | (data[at + 1] << 8));
    at += 2;
    std::memset(record, 0, sizeof record);
    const size_t n = std::min(sizeof record, size - at);
    std::memcpy(record, data + at, std::min<size_t>(n, 64));
    at += std::min<size_t>(n, 64);
    vz::tstream_process_class::packet_callback(&processor, code, record);
    if (code % 7 == 0) vz::tstream_process_class::error_callback(&processor, code);
  }
  processor.drain();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzsupport::touching_log log;
  static touching_outputs outputs;
  static shown_robot_window robot_window;
  vz::live_links().log = &log;
  vz::live_links().outputs = &outputs;
  vz::live_links().robot_window = &robot_window;
  if (size < 1) return 0;
  const uint8_t selector = data[0];
  if (selector % 3 == 0)
    pump(data + 1, size - 1);
  else if (selector % 3 == 1)
    event_decoders(uint8_t(selector / 3), data + 1, size - 1);
  else
    processor_records(data + 1, size - 1);
  return 0;
}
