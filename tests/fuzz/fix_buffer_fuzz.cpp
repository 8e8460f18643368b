// Fix batch packets of any length and content into the per-device rings, then the reads
// the map makes of them. Nothing may read past the packet, the rings keep their bounds and
// the CSV text stays one line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "live/stream/live_clock.h"
#include "live/trackers/fix_buffers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static vz::fix_buffer_store store;
  if (size < 8) return 0;
  // Bytes 0 to 7: the reference time; then the packet, in an exact-size copy.
  int64_t reference = 0;
  for (int i = 0; i < 8; ++i) reference |= int64_t(data[i]) << (8 * i);
  const std::vector<uint8_t> packet(data + 8, data + size);
  std::string text;
  bool three_d = false;
  if (store.decode_packet(text, three_d, packet.data(), int32_t(packet.size()), reference)) {
    for (char c : text)
      if (c == '\r' || c == '\n') std::abort();
    const int32_t address = packet[5];
    const int32_t channel = packet[6];
    const int32_t count = store.count(address, channel);
    if (count < 1 || count > vz::fix_buffer_store::kRing) std::abort();
    vz::fix_buffer_sample s;
    if (!store.get_sample(address, channel, count - 1, s)) std::abort();
    store.find_time(address, channel, s.time);
    store.time_covered(address, s.time);
    std::vector<double> x(64), y(64), z(64);
    std::vector<int64_t> t(64);
    int32_t got = 0;
    store.collect_head(address, reference, vz::stamp_sub(s.time, 1000), x, y, z, t, got);
    if (got < 0 || got > 64) std::abort();
  }
  return 0;
}
