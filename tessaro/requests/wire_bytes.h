// Reading fields out of a received byte block of known length, and turning record
// values into wire fields. Decoders of outside input use these so that no input, however
// short or odd, makes them read past what arrived.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace tessaro {

// Little-endian fields of a byte block; bytes past its end read as 0.
class byte_view {
 public:
  byte_view(const uint8_t* data, size_t length) : data_(data), length_(data ? length : 0) {}

  size_t size() const { return length_; }

  template <typename T>
  T get(size_t offset) const {
    uint8_t bytes[sizeof(T)] = {};
    copy(offset, bytes, sizeof(T));
    T v;
    std::memcpy(&v, bytes, sizeof(T));  // the wire and the build targets are little-endian
    return v;
  }
  uint8_t u8(size_t offset) const { return get<uint8_t>(offset); }
  int8_t i8(size_t offset) const { return get<int8_t>(offset); }
  uint16_t u16(size_t offset) const { return get<uint16_t>(offset); }
  int16_t i16(size_t offset) const { return get<int16_t>(offset); }
  uint32_t u32(size_t offset) const { return get<uint32_t>(offset); }
  int32_t i32(size_t offset) const { return get<int32_t>(offset); }
  int64_t i64(size_t offset) const { return get<int64_t>(offset); }
  float f32(size_t offset) const { return get<float>(offset); }

  // Copies count bytes from offset; what lies past the end is copied as 0.
  void copy(size_t offset, uint8_t* dst, size_t count) const {
    const size_t have = offset < length_ ? std::min(count, length_ - offset) : 0;
    if (have) std::memcpy(dst, data_ + offset, have);
    if (count > have) std::memset(dst + have, 0, count - have);
  }

 private:
  const uint8_t* data_;
  size_t length_;
};

// A scaled record value as an unsigned wire field: rounded, and held to the field's range
// (NaN as 0) instead of the undefined conversion of an out-of-range float.
template <typename T>
T rounded_field(double value) {
  if (!(value > 0)) return 0;
  const double top = double(std::numeric_limits<T>::max());
  return value >= top ? std::numeric_limits<T>::max() : T(std::lround(value));
}

}  // namespace tessaro
