// Little-endian field codecs between the shared request/answer data buffers and the
// callers' records. Offsets are byte offsets into a 256-byte buffer; bytes past its end
// read as zero and writes past it are dropped, whatever offset a caller passes.
#pragma once

#include <cstdint>
#include <cstring>

#include "tessaro/transport/transaction.h"

namespace tessaro::codec {

namespace detail {
template <typename T>
T load(const std::array<uint8_t, 256>& buf, size_t off) {
  uint8_t bytes[sizeof(T)] = {};
  for (size_t i = 0; i < sizeof(T); ++i)
    if (off + i < buf.size()) bytes[i] = buf[off + i];
  // Little-endian on the wire and in the records; the build targets are little-endian.
  T v;
  std::memcpy(&v, bytes, sizeof(T));
  return v;
}
template <typename T>
void store(std::array<uint8_t, 256>& buf, size_t off, T v) {
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &v, sizeof(T));
  for (size_t i = 0; i < sizeof(T); ++i)
    if (off + i < buf.size()) buf[off + i] = bytes[i];
}
inline const std::array<uint8_t, 256>& answer() { return request_buffers::instance().answer; }
}  // namespace detail

inline uint8_t answer_u8(size_t off) { return detail::load<uint8_t>(detail::answer(), off); }
inline int8_t answer_i8(size_t off) { return detail::load<int8_t>(detail::answer(), off); }
inline uint16_t answer_u16(size_t off) { return detail::load<uint16_t>(detail::answer(), off); }
inline int16_t answer_i16(size_t off) { return detail::load<int16_t>(detail::answer(), off); }
inline uint32_t answer_u32(size_t off) { return detail::load<uint32_t>(detail::answer(), off); }
inline int32_t answer_i32(size_t off) { return detail::load<int32_t>(detail::answer(), off); }
inline float answer_f32(size_t off) { return detail::load<float>(detail::answer(), off); }
inline int64_t answer_i64(size_t off) { return detail::load<int64_t>(detail::answer(), off); }
inline uint8_t first_answer_u8(size_t off) {
  return detail::load<uint8_t>(request_buffers::instance().first_answer, off);
}
// Bit n of a value as a record boolean (0 or 1).
inline uint8_t bit(uint32_t value, unsigned n) { return uint8_t((value >> n) & 1u); }

inline void request_u8(size_t off, uint32_t v) {
  detail::store<uint8_t>(request_buffers::instance().request, off, uint8_t(v));
}
inline void request_u16(size_t off, uint32_t v) {
  detail::store<uint16_t>(request_buffers::instance().request, off, uint16_t(v));
}
inline void request_i16(size_t off, int32_t v) {
  detail::store<int16_t>(request_buffers::instance().request, off, int16_t(v));
}
inline void request_u32(size_t off, uint32_t v) { detail::store<uint32_t>(request_buffers::instance().request, off, v); }
inline void request_i32(size_t off, int32_t v) { detail::store<int32_t>(request_buffers::instance().request, off, v); }
inline void request_f32(size_t off, float v) { detail::store<float>(request_buffers::instance().request, off, v); }

}  // namespace tessaro::codec
