// Little-endian fields of byte blocks: the one codec that the library, the device
// simulator and the program use for wire data, records and files.
//
// load_le and store_le do not check bounds: they serve callers whose positions lie
// inside their block by construction (a packet whose length was checked, a fixed-size
// record). byte_view and byte_span know their block's length: decoders of outside input
// and encoders at offsets that callers choose use them, so that no input, however short
// or odd, makes them read or write past the block.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace tessaro {

// The field of type T stored little-endian at p, whatever the host's byte order.
template <typename T>
T load_le(const uint8_t* p) {
  static_assert(std::is_trivially_copyable_v<T>);
  T v;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p, sizeof(T));
  } else {
    uint8_t b[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) b[i] = p[sizeof(T) - 1 - i];
    std::memcpy(&v, b, sizeof(T));
  }
  return v;
}

// Stores v little-endian at p.
template <typename T>
void store_le(uint8_t* p, T v) {
  static_assert(std::is_trivially_copyable_v<T>);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, sizeof(T));
  } else {
    uint8_t b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    for (size_t i = 0; i < sizeof(T); ++i) p[i] = b[sizeof(T) - 1 - i];
  }
}

// The few fields that travel high byte first (the start and count words of holding
// register requests).
inline uint16_t load_be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline void store_be16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v & 0xFF);
}

// Little-endian fields of a received byte block; bytes past its end read as 0.
class byte_view {
 public:
  byte_view(const uint8_t* data, size_t length) : data_(data), length_(data ? length : 0) {}

  size_t size() const { return length_; }

  template <typename T>
  T get(size_t offset) const {
    if (offset < length_ && length_ - offset >= sizeof(T)) return load_le<T>(data_ + offset);
    uint8_t bytes[sizeof(T)];
    copy(offset, bytes, sizeof(T));
    return load_le<T>(bytes);
  }
  uint8_t u8(size_t offset) const { return get<uint8_t>(offset); }
  int8_t i8(size_t offset) const { return get<int8_t>(offset); }
  uint16_t u16(size_t offset) const { return get<uint16_t>(offset); }
  int16_t i16(size_t offset) const { return get<int16_t>(offset); }
  uint32_t u32(size_t offset) const { return get<uint32_t>(offset); }
  int32_t i32(size_t offset) const { return get<int32_t>(offset); }
  uint64_t u64(size_t offset) const { return get<uint64_t>(offset); }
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

// Little-endian fields written into a byte block of known length: the bytes of a field
// that fall past its end are dropped, the ones inside it are written.
class byte_span {
 public:
  byte_span(uint8_t* data, size_t length) : data_(data), length_(data ? length : 0) {}

  size_t size() const { return length_; }
  uint8_t* data() const { return data_; }

  template <typename T>
  void put(size_t offset, T v) const {
    if (offset < length_ && length_ - offset >= sizeof(T)) return store_le<T>(data_ + offset, v);
    uint8_t bytes[sizeof(T)];
    store_le<T>(bytes, v);
    for (size_t i = 0; i < sizeof(T) && offset < length_ && i < length_ - offset; ++i) data_[offset + i] = bytes[i];
  }

 private:
  uint8_t* data_;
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
