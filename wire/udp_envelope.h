// The datagram envelope that carries request and answer frames to and from a network
// modem. Multi-byte fields are little-endian:
//   0 u8 0xFF | 1 u8 kind | 2 u16 payload length | 4 u32 request index | 8 two bytes | 10 payload
// Shared by the library and the device simulator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tessaro {

struct udp_envelope {
  static constexpr uint8_t kMarker = 0xFF;
  static constexpr uint8_t kRequest = 0x3B;
  static constexpr uint8_t kAnswer = 0x3C;
  static constexpr uint8_t kAnswerAlt = 0x3D;  // also an answer; the library does not tell them apart
  static constexpr size_t kHeaderSize = 10;
  static constexpr size_t kMaxRequestPayload = 65000;
  static constexpr size_t kMaxAnswerPayload = 245;
  // The receive side keeps this much of any datagram; the rest is cut off.
  static constexpr size_t kKeptBytes = 255;
};

// Writes the envelope header and payload into out, which holds at least
// kHeaderSize + length bytes; a longer payload is cut to the u16 field's reach.
// Returns the datagram's length.
size_t build_udp_envelope(uint8_t kind, uint32_t index, const uint8_t* payload, size_t length,
                          uint8_t* out);

// The header fields of a received datagram and the bytes that arrived after it (which
// may be fewer or more than the length field claims).
struct udp_envelope_fields {
  uint8_t kind = 0;
  size_t claimed = 0;
  uint32_t index = 0;
  const uint8_t* payload = nullptr;
  size_t arrived = 0;
};

// The envelope of a received datagram; nothing when it is shorter than the header or
// lacks the marker. Never reads past `length`.
std::optional<udp_envelope_fields> read_udp_envelope(const uint8_t* datagram, size_t length);

// What an answer datagram means to the request waiting for index `in_flight`.
enum class udp_answer_kind {
  ignore,     // not an answer envelope, an older index, or shorter than it claims
  refused,    // the answer frame's function code is 0x7F: the modem will not relay it
  oversize,   // the answer frame is longer than any answer: the request ends without one
  answer,     // payload/payload_length hold the answer frame
};

struct udp_answer {
  udp_answer_kind kind = udp_answer_kind::ignore;
  const uint8_t* payload = nullptr;
  size_t payload_length = 0;
};

// Classifies a received datagram (the kept bytes of it). Never reads past `length`.
udp_answer classify_udp_answer(const uint8_t* datagram, size_t length, uint32_t in_flight);

}  // namespace tessaro
