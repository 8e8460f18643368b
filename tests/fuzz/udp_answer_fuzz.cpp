// Received datagrams against the answer classification: whatever arrives, the answer it
// yields lies inside the datagram.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "wire/udp_envelope.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint32_t in_flight = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                             uint32_t(data[3]) << 24;
  data += 4;
  size -= 4;
  // The receive side never keeps more than this of a datagram.
  if (size > tessaro::udp_envelope::kKeptBytes) size = tessaro::udp_envelope::kKeptBytes;
  tessaro::udp_answer a = tessaro::classify_udp_answer(data, size, in_flight);
  if (a.kind == tessaro::udp_answer_kind::answer) {
    if (a.payload < data || a.payload + a.payload_length > data + size) std::abort();
    if (a.payload_length > tessaro::udp_envelope::kMaxAnswerPayload) std::abort();
    volatile uint8_t sum = 0;
    for (size_t i = 0; i < a.payload_length; ++i) sum = uint8_t(sum + a.payload[i]);
  }
  return 0;
}
