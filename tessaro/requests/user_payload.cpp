/*
 * Sends user payloads to a unit, fetches queued ones back and keeps recent payloads in a ring.
 * Both requests clear the ok flag first, so an early return reads as failure, then fill a table
 * entry and pass it to run_export. A fetched answer goes through decode_user_payload, which takes
 * the clamped length, then the stamp at the payload's end, then the data between. The ring is
 * separate process-wide state that neither request touches.
 */
#include "tessaro/requests/user_payload.h"

#include <algorithm>
#include <cstring>

#include "tessaro/ports/port_control.h"
#include "tessaro/requests/request_codecs.h"
#include "tessaro/requests/request_export.h"
#include "tessaro/requests/request_table.h"
#include "wire/registers.h"

namespace tessaro {

namespace {
using codec::bit;
constexpr uint8_t kSendMax = 246;  // the frame length byte holds length + 9
constexpr size_t kCountByte = 5;
constexpr size_t kDataStart = 6;
constexpr size_t kPayloadStart = 4;
}  // namespace

void tuser_payload_buffer::push(const uint8_t* bytes, uint8_t length) {
  auto& slot = slots_[size_t(write_index_)];
  const size_t kept = std::min<size_t>(length, kUserPayloadMax);
  slot[kUserPayloadMax] = uint8_t(kept);
  if (bytes && kept) std::memcpy(slot.data(), bytes, kept);
  write_index_ = (write_index_ + 1) % int32_t(kSlots);
  if (count_ < int32_t(kSlots)) ++count_;
}

bool tuser_payload_buffer::latest(uint8_t* destination, int32_t n) const {
  if (n < 0 || n >= count_ || !destination) return false;
  // write_index_ is the next slot to fill, so the newest entry lies one behind it. With
  // write_index_ 2 and n 3 this gives -2, which wraps to slot 126.
  int32_t i = write_index_ - n - 1;
  if (i < 0) i += int32_t(kSlots);
  std::memcpy(destination, slots_[size_t(i)].data(), kSlotBytes);
  return true;
}

tuser_payload_buffer& user_payload_ring() {
  static tuser_payload_buffer* ring = new tuser_payload_buffer();  // lives as long as the process
  return *ring;
}

request_template& user_payload_read_entry() {
  request_template& t = read_entry(protocol::kRegUserPayload);
  t.byte4 = 2;
  return t;
}

uint8_t user_payload_length(const byte_view& a) {
  return uint8_t(std::min<size_t>(a.u8(0), kUserPayloadMax));
}

int64_t user_payload_stamp(const byte_view& a, uint8_t length) {
  // The payload starts at answer byte 4 and so ends at L + 4. For L = 20 an 8-byte stamp takes
  // bytes 16 to 23, a 4-byte one bytes 20 to 23.
  if (bit(a.u8(3), 0)) return length < 8 ? 0 : a.i64(size_t(length) - 4);
  return length < 4 ? 0 : int64_t(a.i32(length));
}

void decode_user_payload(const byte_view& a, user_payload_fetch* r) {
  const uint8_t length = user_payload_length(a);
  const size_t width = bit(a.u8(3), 0) ? 8 : 4;
  r->source = a.u8(kPayloadStart);
  r->stamp = user_payload_stamp(a, length);
  size_t m = 0;
  if (length >= width) {
    // The data lies between the count byte and the stamp at the payload's end.
    const size_t count = a.u8(kCountByte);
    // The source and count bytes take 2 of the payload. With L = 20, width 4 and count 18, both
    // limits give 14: bytes 6 to 19, right before the stamp.
    const size_t room = length >= 2 + width ? length - 2 - width : 0;
    m = count > width ? std::min(count - width, room) : 0;
  }
  r->length = uint8_t(m);
  a.copy(kDataStart, r->data, m);
}

void user_payload_send_request(uint8_t address, const user_payload_send* record, uint8_t* ok) {
  set_ok(ok, 0);
  if (!record || record->length > kSendMax) return;
  request_template& t = write_entry(protocol::kRegUserPayload);
  t.write_length = record->length;
  t.request_frame_length = uint8_t(record->length + 9);
  std::memcpy(begin_write(t), record->data, record->length);
  run_export(address, t, 4, 50, ok);
}

void user_payload_fetch_request(uint8_t address, user_payload_fetch* record, uint8_t* ok) {
  set_ok(ok, 0);
  const uint8_t good = run_export(address, user_payload_read_entry(), 4, 0, ok);
  if (good && record)
    decode_user_payload(byte_view(request_buffers::instance().answer.data(), kUserPayloadAnswerLength), record);
}

}  // namespace tessaro
