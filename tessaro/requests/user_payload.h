// User payloads: free-form blocks of up to 128 bytes that devices send through the
// modem (queued in its register 0x0004) or that a host sends to a device, and the ring
// of the most recent payloads that position-pack reads collect.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "tessaro.h"
#include "tessaro/transport/request_template.h"
#include "wire/bytes.h"

namespace tessaro {

constexpr size_t kUserPayloadAnswerLength = 132;
constexpr size_t kUserPayloadMax = 128;

// The ring of the 128 newest payloads. A slot holds the payload bytes (byte 0 its
// source address, bytes 2-3 the type code of robot payloads) and, in byte 128, its length.
class tuser_payload_buffer {
 public:
  static constexpr size_t kSlots = 128;
  static constexpr size_t kSlotBytes = kUserPayloadMax + 1;

  // Stores one payload over the oldest when full. Bytes of the slot past the new
  // length keep what an earlier payload left there. At most 128 bytes are kept.
  void push(const uint8_t* bytes, uint8_t length);
  // Copies the n-th most recent slot (0 the newest, all 129 bytes); false when there
  // is no such entry.
  bool latest(uint8_t* destination, int32_t n) const;

  int32_t count() const { return count_; }
  int32_t write_index() const { return write_index_; }

 private:
  std::array<std::array<uint8_t, kSlotBytes>, kSlots> slots_{};
  int32_t count_ = 0;
  int32_t write_index_ = 0;
};

// The library's one ring (created at start-up, never freed). Touched by the pack read
// and the robot getters on the caller's thread: callers run one request at a time.
tuser_payload_buffer& user_payload_ring();

// The 0x0004 read entry (132 data bytes, mode 2).
request_template& user_payload_read_entry();

// The payload's length L: answer byte 0, at most 128.
uint8_t user_payload_length(const byte_view& answer);
// The time stamp at the end of a payload of length L: bit 0 of answer byte 3 makes it the
// 8 bytes at L - 4 (0 when L < 8), else the 4 bytes at L, sign-extended (0 when L < 4).
int64_t user_payload_stamp(const byte_view& answer, uint8_t length);
// Decodes a fetch answer. The data length is the count byte less the stamp's width,
// bounded by the payload: a count below the width gives 0, not a wrapped length, and a
// count beyond the payload takes no bytes from outside it.
void decode_user_payload(const byte_view& answer, user_payload_fetch* r);

// Writes a payload to register 0x0004 of the addressed unit; 4 tries, 50 ms apart. A
// length above 246 does not fit a frame and is refused.
void user_payload_send_request(uint8_t address, const user_payload_send* record, uint8_t* ok);
// Fetches the next queued payload; 4 tries. The record is untouched after a failure.
void user_payload_fetch_request(uint8_t address, user_payload_fetch* record, uint8_t* ok);

}  // namespace tessaro
