// CRC-16/MODBUS: initial 0xFFFF, reflected polynomial 0xA001, no final XOR.
// Used by request frames, stream packets and several file formats.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessaro {

uint16_t crc16(const uint8_t* data, size_t length, uint16_t crc = 0xFFFF);

// Computes the CRC of the first length bytes and stores it at buffer[length] (low byte)
// and buffer[length + 1] (high byte). The buffer must hold length + 2 bytes.
void crc16_append(uint8_t* buffer, size_t length);

}  // namespace tessaro
