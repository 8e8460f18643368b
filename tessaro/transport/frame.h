// Request frames and the answer CRC check. The register travels low byte first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tessaro/transport/request_template.h"
#include "wire/protocol_constants.h"

namespace tessaro {

constexpr size_t kFrameBufferSize = 512;

// Writes the frame of the template's kind into out (at least kFrameBufferSize bytes)
// with data taken from the request data; returns the frame length, 0 for an unknown kind.
size_t build_request_frame(uint8_t address, const request_template& t, const uint8_t* data,
                           bool relay_mode, uint8_t* out);

// The frame length that build_request_frame produces for the template.
size_t request_frame_length(const request_template& t);

struct answer_check {
  size_t used_length = 0;
  bool crc_good = false;
  bool exception = false;
  uint8_t exception_code = 0;
};

// Checks an answer frame of the given length. answer holds `available` received bytes;
// bytes past that count as zeros, so a frame checked over more bytes than arrived fails.
// An answer whose function code has bit 7 set is an exception answer of 5 bytes.
answer_check check_answer_crc(const uint8_t* answer, size_t available, size_t length);

// True when the bytes begin with a whole exception answer whose CRC is good: the answer
// is complete at 5 bytes, however long the expected answer was.
bool is_complete_exception(const uint8_t* bytes, size_t count);

const char* request_kind_name(request_kind k);

}  // namespace tessaro
