// Flash dumps: blocks of up to 128 bytes of the unit's flash at a 16-bit offset.
#pragma once

#include <cstdint>

namespace tessaro {

// The flash that a dump can reach: offsets travel as 16 bits.
constexpr uint32_t kFlashDumpSpan = 0x10000;

// Reads length bytes from offset into buffer, block by block (3 tries each); stops at
// the first block that fails. A range that reaches past the dump span is refused
// (ok 0, nothing sent): its offsets would wrap onto other flash. With length 0 nothing
// is sent and the ok byte is not written.
void flash_dump_read_request(uint8_t address, uint32_t offset, uint32_t length, uint8_t* buffer, uint8_t* ok);
// Writes length bytes from data at offset, block by block under the slow time-out
// profile; the same limits.
void flash_dump_write_request(uint8_t address, uint32_t offset, uint32_t length, const uint8_t* data, uint8_t* ok);

}  // namespace tessaro
