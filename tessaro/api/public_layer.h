// The frame of the compact kv_ interface: its process-wide last error, the identity of
// the unit on the port that many exports read first, and the helpers every kv_ export
// shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tessaro.h"
#include "wire/bytes.h"

namespace tessaro {

// kv_last_error values.
constexpr int32_t kKvOk = 0;
constexpr int32_t kKvRequestFailed = 1;
constexpr int32_t kKvPortOpenFailed = 2;
constexpr int32_t kKvNothingToReturn = 4;

constexpr int32_t kKvApiVersion = 67;

// Pauses before the second to sixth identity read: a unit that has just been plugged
// in or reset needs a moment before it answers.
constexpr uint32_t kIdentityRetryWaitsMs[] = {15, 30, 60, 60, 60};

// Start-up of the public layer: the last error is 0 and no identity is known.
void public_layer_init();

int32_t kv_last_error();
void kv_set_last_error(int32_t code);
// 1 when the request failed, else 0.
void kv_set_request_error(bool failed);
// Reads the identity of the unit on the port into kv_modem_identity (up to 6 reads with
// the waits above). True when no read succeeded: the caller stops (last error 1).
bool kv_modem_identity_read();
// A copy of the identity that the last successful kv_modem_identity_read left.
versions_and_id kv_modem_identity();

// Builds a packed layout from the bytes of a packed source record: each entry copies
// `size` bytes from source offset `from` to layout offset `to`. Records and layouts are
// both little-endian, so a field moves as its bytes.
struct field_copy {
  uint16_t to;
  uint16_t from;
  uint16_t size;
};
template <size_t N>
void copy_fields(void* layout, const void* source, const field_copy (&fields)[N]) {
  auto* out = static_cast<uint8_t*>(layout);
  const auto* in = static_cast<const uint8_t*>(source);
  for (const field_copy& f : fields) std::memcpy(out + f.to, in + f.from, f.size);
}

// Reads and writes a little-endian field at a byte offset of a packed record, as the
// record tables give them (the offsets lie inside the record).
template <typename T>
T field_at(const void* record, size_t offset) {
  return load_le<T>(static_cast<const uint8_t*>(record) + offset);
}
template <typename T>
void set_field(void* record, size_t offset, T v) {
  store_le<T>(static_cast<uint8_t*>(record) + offset, v);
}

// A distance as a whole number, rounded; beyond the i32 range it saturates, NaN is 0.
int32_t whole_number(float value);

// Runs a request export's ok byte through the last error and returns it.
inline uint8_t kv_result(uint8_t ok) {
  kv_set_request_error(!ok);
  return ok;
}

}  // namespace tessaro
