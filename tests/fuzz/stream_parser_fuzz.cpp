// Feeds arbitrary bytes through the stream parser one at a time, as a slow line hands
// them over, and through the offline decoder: no decoder may read or write outside its
// buffer or record, whatever the packets announce.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tessaro.h"
#include "tessaro/stream/stream_decoders.h"
#include "tessaro/stream/stream_parser.h"
#include "wire/crc16.h"

namespace {

struct touching_sink final : tessaro::stream_packet_sink {
  uint32_t sum = 0;
  void on_stream_error(uint16_t code) override { sum += code; }
  void on_stream_packet(tessaro::tparse_stream_packet& d, const void* record) override {
    // Reading the whole record makes the sanitizer check it lies where it claims.
    const auto* p = static_cast<const uint8_t*>(record);
    for (size_t i = 0; i < d.record_size(); ++i) sum += p[i];
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One parser for the whole run, as a reader thread keeps its own: a packet may span
  // inputs and records keep what earlier packets left.
  static tessaro::tparse_stream_packets decoders;
  static tessaro::stream_packet_parser parser(decoders);
  touching_sink sink;
  for (size_t i = 0; i < size; ++i) parser.feed(data + i, 1, sink);

  // Random bytes rarely carry a good CRC: the same input once more as the type, length
  // and payload of a packet with its CRC, so that the decoders see every layout.
  if (size >= 3 && size - 3 <= 1000) {
    uint8_t packet[1024 + 8];
    packet[0] = 0xFF;
    packet[1] = 'G';
    std::memcpy(packet + 2, data, size);
    tessaro::crc16_append(packet, size + 2);
    parser.reset();
    for (size_t i = 0; i < size + 4; ++i) parser.feed(packet + i, 1, sink);
  }

  if (size >= 4) {
    const uint16_t code = uint16_t(data[2] | (data[3] << 8));
    if (const void* r = parse_streaming_packet(code, data, int32_t(size - 1))) {
      uint8_t copy[sizeof(oscill_2chan)];
      std::memcpy(copy, r, decoders.find(code)->record_size());
      sink.sum += copy[0];
    }
  }
  return int(sink.sum & 0);
}
