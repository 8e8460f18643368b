/*
 * Wraps a request in the header of a UDP datagram and sorts incoming datagrams by what they mean
 * for the request in flight. The index written into the request must come back in the answer,
 * which ties the two together.
 */
#include "tessaro/ports/udp_envelope.h"

#include <algorithm>
#include <cstring>

#include "tessaro/transport/frame.h"

namespace tessaro {

size_t build_udp_envelope(uint8_t kind, uint32_t index, const uint8_t* payload, size_t length,
                          uint8_t* out) {
  length = std::min<size_t>(length, 0xFFFF);
  out[0] = udp_envelope::kMarker;
  out[1] = kind;
  // Length and index go out low byte first: 300 becomes 0x2C, 0x01.
  out[2] = uint8_t(length);
  out[3] = uint8_t(length >> 8);
  for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(index >> (8 * i));
  out[8] = 0;
  out[9] = 0;
  if (length) std::memcpy(out + udp_envelope::kHeaderSize, payload, length);
  return udp_envelope::kHeaderSize + length;
}

udp_answer classify_udp_answer(const uint8_t* d, size_t length, uint32_t in_flight) {
  udp_answer out;
  if (length < udp_envelope::kHeaderSize) return out;
  if (d[0] != udp_envelope::kMarker) return out;
  if (d[1] != udp_envelope::kAnswer && d[1] != udp_envelope::kAnswerAlt) return out;
  const uint32_t index = uint32_t(d[4]) | uint32_t(d[5]) << 8 | uint32_t(d[6]) << 16 |
                         uint32_t(d[7]) << 24;
  // A late answer to an earlier request ends here.
  if (index != in_flight) return out;
  const size_t claimed = size_t(d[2]) | size_t(d[3]) << 8;
  const uint8_t* payload = d + udp_envelope::kHeaderSize;
  const size_t arrived = length - udp_envelope::kHeaderSize;
  // Tested before the size checks, so a refusal counts even if its length field is too large;
  // payload[1] is read only when two payload bytes arrived.
  if (claimed >= 2 && arrived >= 2 && payload[1] == kFnRelayedWriteRefused) {
    out.kind = udp_answer_kind::refused;
    return out;
  }
  if (claimed > udp_envelope::kMaxAnswerPayload) {
    out.kind = udp_answer_kind::oversize;
    return out;
  }
  // A length field that promises more than arrived would hand stale bytes to the checks.
  if (claimed > arrived) return out;
  out.kind = udp_answer_kind::answer;
  // Points into the caller's buffer, so it is valid only until that buffer is reused.
  out.payload = payload;
  out.payload_length = claimed;
  return out;
}

}  // namespace tessaro
