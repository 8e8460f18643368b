#include "base/util/bytes.h"

#include "wire/bytes.h"
#include "wire/crc16.h"

namespace vz {

// The program's records and files use the wire's codec; these keep the int positions
// that the record code counts in.
int16_t get_i16_at(const uint8_t* b, int pos) { return tessaro::load_le<int16_t>(b + pos); }
uint16_t get_u16_at(const uint8_t* b, int pos) { return tessaro::load_le<uint16_t>(b + pos); }
int32_t get_i32_at(const uint8_t* b, int pos) { return tessaro::load_le<int32_t>(b + pos); }
uint32_t get_u32_at(const uint8_t* b, int pos) { return tessaro::load_le<uint32_t>(b + pos); }
int64_t get_i64_at(const uint8_t* b, int pos) { return tessaro::load_le<int64_t>(b + pos); }

void put_u16_le(uint8_t* b, int pos, uint32_t v) { tessaro::store_le(b + pos, uint16_t(v)); }
void put_u32_le(uint8_t* b, int pos, uint32_t v) { tessaro::store_le(b + pos, v); }
void put_u64_le(uint8_t* b, int pos, uint64_t v) { tessaro::store_le(b + pos, v); }

uint16_t crc16_modbus_at(const uint8_t* buffer, int start, int count) {
  if (count <= 0) return 0xFFFF;
  return tessaro::crc16(buffer + start, size_t(count));
}

}  // namespace vz
