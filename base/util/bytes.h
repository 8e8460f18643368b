// Little-endian access to byte buffers and the CRC-16 of device records, frames and
// files. The accessors do not check bounds: callers pass positions inside their records.
#pragma once

#include <cstdint>

namespace vz {

int16_t get_i16_at(const uint8_t* buffer, int position);
uint16_t get_u16_at(const uint8_t* buffer, int position);
int32_t get_i32_at(const uint8_t* buffer, int position);
uint32_t get_u32_at(const uint8_t* buffer, int position);
int64_t get_i64_at(const uint8_t* buffer, int position);

void put_u16_le(uint8_t* buffer, int position, uint32_t value);  // the low 16 bits
void put_u32_le(uint8_t* buffer, int position, uint32_t value);
void put_u64_le(uint8_t* buffer, int position, uint64_t value);

// CRC-16/MODBUS (initial 0xFFFF, reflected polynomial 0xA001, no final XOR) of count
// bytes from start; 0xFFFF for a count of 0 or less. How the result is stored (byte
// order) belongs to the caller's format.
uint16_t crc16_modbus_at(const uint8_t* buffer, int start, int count);

}  // namespace vz
