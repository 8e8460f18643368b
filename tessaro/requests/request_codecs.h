// Fields of the shared request and answer data buffers, by byte offset, in the wire's
// little-endian codec. Offsets are byte offsets into a 256-byte buffer: bytes past its
// end read as zero and writes past it are dropped, whatever offset a caller passes.
#pragma once

#include <cstdint>

#include "tessaro/transport/transaction.h"
#include "wire/bytes.h"

namespace tessaro::codec {

inline byte_view answer_view() {
  const auto& a = request_buffers::instance().answer;
  return byte_view(a.data(), a.size());
}
inline byte_span request_span() {
  auto& r = request_buffers::instance().request;
  return byte_span(r.data(), r.size());
}

inline uint8_t answer_u8(size_t off) { return answer_view().u8(off); }
inline int8_t answer_i8(size_t off) { return answer_view().i8(off); }
inline uint16_t answer_u16(size_t off) { return answer_view().u16(off); }
inline int16_t answer_i16(size_t off) { return answer_view().i16(off); }
inline uint32_t answer_u32(size_t off) { return answer_view().u32(off); }
inline int32_t answer_i32(size_t off) { return answer_view().i32(off); }
inline float answer_f32(size_t off) { return answer_view().f32(off); }
inline int64_t answer_i64(size_t off) { return answer_view().i64(off); }
inline uint8_t first_answer_u8(size_t off) {
  const auto& a = request_buffers::instance().first_answer;
  return byte_view(a.data(), a.size()).u8(off);
}
// Bit n of a value as a record boolean (0 or 1).
inline uint8_t bit(uint32_t value, unsigned n) { return uint8_t((value >> n) & 1u); }

inline void request_u8(size_t off, uint32_t v) { request_span().put(off, uint8_t(v)); }
inline void request_u16(size_t off, uint32_t v) { request_span().put(off, uint16_t(v)); }
inline void request_i16(size_t off, int32_t v) { request_span().put(off, int16_t(v)); }
inline void request_u32(size_t off, uint32_t v) { request_span().put(off, v); }
inline void request_i32(size_t off, int32_t v) { request_span().put(off, v); }
inline void request_f32(size_t off, float v) { request_span().put(off, v); }

}  // namespace tessaro::codec
