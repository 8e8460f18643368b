#include "base/util/bytes.h"

#include "wire/crc16.h"

namespace vz {

namespace {

// Assembled byte by byte so the result is little-endian on any host and any alignment.
uint64_t load_le(const uint8_t* p, int width) {
  uint64_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

void store_le(uint8_t* p, int width, uint64_t v) {
  for (int i = 0; i < width; ++i, v >>= 8) p[i] = uint8_t(v & 0xFF);
}

}  // namespace

int16_t get_i16_at(const uint8_t* b, int pos) { return int16_t(load_le(b + pos, 2)); }
uint16_t get_u16_at(const uint8_t* b, int pos) { return uint16_t(load_le(b + pos, 2)); }
int32_t get_i32_at(const uint8_t* b, int pos) { return int32_t(load_le(b + pos, 4)); }
uint32_t get_u32_at(const uint8_t* b, int pos) { return uint32_t(load_le(b + pos, 4)); }
int64_t get_i64_at(const uint8_t* b, int pos) { return int64_t(load_le(b + pos, 8)); }

void put_u16_le(uint8_t* b, int pos, uint32_t v) { store_le(b + pos, 2, v); }
void put_u32_le(uint8_t* b, int pos, uint32_t v) { store_le(b + pos, 4, v); }
void put_u64_le(uint8_t* b, int pos, uint64_t v) { store_le(b + pos, 8, v); }

uint16_t crc16_modbus_at(const uint8_t* buffer, int start, int count) {
  if (count <= 0) return 0xFFFF;
  return tessaro::crc16(buffer + start, size_t(count));
}

}  // namespace vz
