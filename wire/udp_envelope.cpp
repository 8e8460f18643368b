/*
 * Builds and parses datagrams with a fixed ten-byte header. Classification parses first, then
 * matches the request index before judging the payload. Returned payload pointers refer to the
 * caller's buffer, which must outlive them.
 */
#include "wire/udp_envelope.h"

#include <algorithm>
#include <cstring>

#include "wire/bytes.h"
#include "wire/protocol_constants.h"

namespace tessaro {

size_t build_udp_envelope(uint8_t kind, uint32_t index, const uint8_t* payload, size_t length,
                          uint8_t* out) {
  // A length of 70000 becomes 65535; uncapped, the u16 field would wrap to 4464.
  length = std::min<size_t>(length, 0xFFFF);
  out[0] = udp_envelope::kMarker;
  out[1] = kind;
  store_le<uint16_t>(out + 2, uint16_t(length));
  store_le<uint32_t>(out + 4, index);
  out[8] = 0;
  out[9] = 0;
  if (length) std::memcpy(out + udp_envelope::kHeaderSize, payload, length);
  return udp_envelope::kHeaderSize + length;
}

std::optional<udp_envelope_fields> read_udp_envelope(const uint8_t* d, size_t length) {
  if (length < udp_envelope::kHeaderSize || d[0] != udp_envelope::kMarker) return std::nullopt;
  udp_envelope_fields f;
  f.kind = d[1];
  f.claimed = load_le<uint16_t>(d + 2);
  f.index = load_le<uint32_t>(d + 4);
  f.payload = d + udp_envelope::kHeaderSize;
  f.arrived = length - udp_envelope::kHeaderSize;
  return f;
}

udp_answer classify_udp_answer(const uint8_t* d, size_t length, uint32_t in_flight) {
  udp_answer out;
  const auto f = read_udp_envelope(d, length);
  if (!f || (f->kind != udp_envelope::kAnswer && f->kind != udp_envelope::kAnswerAlt)) return out;
  if (f->index != in_flight) return out;
  // Comes before the size checks, so a refusal counts even when its claimed length is too long or
  // was cut short.
  if (f->claimed >= 2 && f->arrived >= 2 && f->payload[1] == protocol::kFnRelayedWriteRefused) {
    out.kind = udp_answer_kind::refused;
    return out;
  }
  // Comes before the arrival check: with 255 bytes kept, 245 follow the header, so a claim of 300
  // would otherwise be ignored as cut short.
  if (f->claimed > udp_envelope::kMaxAnswerPayload) {
    out.kind = udp_answer_kind::oversize;
    return out;
  }
  // A length field that promises more than arrived would hand stale bytes to the checks.
  if (f->claimed > f->arrived) return out;
  out.kind = udp_answer_kind::answer;
  out.payload = f->payload;
  out.payload_length = f->claimed;
  return out;
}

}  // namespace tessaro
