// Flash dumps: blocks of up to 128 bytes of the unit's flash at a 16-bit offset; the
// requests themselves are exports (flash_dump_read_request, flash_dump_write_request).
#pragma once

#include <cstdint>

namespace tessaro {

// The flash that a dump can reach: offsets travel as 16 bits.
constexpr uint32_t kFlashDumpSpan = 0x10000;

}  // namespace tessaro
