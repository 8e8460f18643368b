/*
 * Turns a request template into frame bytes and judges received bytes by their CRC. Building and
 * checking share no state, so each result depends only on the arguments. The test for a complete
 * exception goes through the general answer check, so both agree on what a valid one is.
 */
#include "tessaro/transport/frame.h"

#include <cstring>

#include "wire/crc16.h"

namespace tessaro {

size_t request_frame_length(const request_template& t) {
  switch (t.kind) {
    case request_kind::read: return 8;
    case request_kind::write: return size_t(t.write_length) + 9;
    case request_kind::read_with_data: return size_t(t.write_length) + 7;
    case request_kind::raw_read: return 8;
    case request_kind::raw_write: return size_t(t.write_length) + 4;
  }
  return 0;
}

// write_length is one byte, so the longest frame is 255 + 9 = 264 bytes and fits kFrameBufferSize.
// A layout change here must be matched in request_frame_length.
size_t build_request_frame(uint8_t address, const request_template& t, const uint8_t* data,
                           bool relay, uint8_t* out) {
  size_t n = 0;
  out[n++] = address;
  // Only read and write add the shift; the other kinds send the same function code either way.
  const uint8_t shift = relay ? protocol::kRelayShift : 0;
  switch (t.kind) {
    case request_kind::read:
      out[n++] = uint8_t(protocol::kFnRead + shift);
      out[n++] = uint8_t(t.reg & 0xFF);
      out[n++] = uint8_t(t.reg >> 8);
      out[n++] = t.byte4;
      out[n++] = t.byte5;
      break;
    case request_kind::write:
      out[n++] = uint8_t((t.write_code ? protocol::kFnWrite : protocol::kFnWriteAlt) + shift);
      out[n++] = uint8_t(t.reg & 0xFF);
      out[n++] = uint8_t(t.reg >> 8);
      out[n++] = t.byte4;
      out[n++] = t.byte5;
      out[n++] = t.write_length;
      std::memcpy(out + n, data, t.write_length);
      n += t.write_length;
      break;
    case request_kind::read_with_data:
      out[n++] = protocol::kFnReadWithData;
      out[n++] = uint8_t(t.reg & 0xFF);
      out[n++] = uint8_t(t.reg >> 8);
      out[n++] = t.write_length;
      std::memcpy(out + n, data, t.write_length);
      n += t.write_length;
      break;
    case request_kind::raw_read:
      out[n++] = protocol::kFnRawRead;
      // Takes 4 request bytes whatever write_length says: 2 + 4 + 2 CRC bytes = 8.
      std::memcpy(out + n, data, 4);
      n += 4;
      break;
    case request_kind::raw_write:
      out[n++] = protocol::kFnRawWrite;
      std::memcpy(out + n, data, t.write_length);
      n += t.write_length;
      break;
    default:
      return 0;
  }
  crc16_append(out, n);
  return n + 2;
}

answer_check check_answer_crc(const uint8_t* answer, size_t available, size_t length) {
  answer_check r;
  const bool exception = available >= 2 && (answer[1] & 0x80);
  r.used_length = exception ? 5 : length;
  // CRC over the frame including its own CRC bytes is 0 for a good frame; the bytes
  // that never arrived read as zeros.
  size_t have = r.used_length < available ? r.used_length : available;
  uint16_t c = crc16(answer, have);
  static const uint8_t zeros[64] = {};
  // Carries the CRC on from c in blocks: 100 missing bytes take a step of 64, then one of 36.
  for (size_t missing = r.used_length - have; missing > 0;) {
    size_t step = missing < sizeof(zeros) ? missing : sizeof(zeros);
    c = crc16(zeros, step, c);
    missing -= step;
  }
  r.crc_good = (c == 0);
  // With a bad CRC the exception bit may itself be damaged, so exception stays false although
  // used_length is already 5.
  if (r.crc_good && exception) {
    r.exception = true;
    r.exception_code = available >= 3 ? answer[2] : 0;
  }
  return r;
}

// Bytes past the fifth do not affect the result. The count test comes first so that bytes[1] is
// not read from a shorter input.
bool is_complete_exception(const uint8_t* bytes, size_t count) {
  return count >= 5 && (bytes[1] & 0x80) && check_answer_crc(bytes, count, 5).crc_good;
}

const char* request_kind_name(request_kind k) {
  switch (k) {
    case request_kind::read: return "r";
    case request_kind::write: return "w";
    case request_kind::read_with_data: return "rw";
    case request_kind::raw_read: return "r13";
    case request_kind::raw_write: return "w20";
  }
  return "?";
}

}  // namespace tessaro
