// Register-generic requests: 48-byte parameter blocks of any register.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tessaro/transport/request_template.h"

namespace tessaro {

constexpr size_t kParamBlockLength = 48;

// Reads a 48-byte block (mode byte 1 when mode_flag is set, else 0), 2 tries; the
// buffer (when given) receives the block, or 48 bytes of 255 on failure. 1 on success.
uint8_t param_block_read_request(uint8_t address, uint16_t reg, uint8_t mode_flag, uint8_t* buffer);
// Writes a 48-byte block, 2 tries; 0 at once without data. 1 on success.
uint8_t param_block_write_request(uint8_t address, uint16_t reg, uint8_t mode_flag, const uint8_t* data);

// The tries of a block read: no pause, stops at success or at an exception answer. The
// 48-byte buffer gets the answer, or 255 in every byte on failure. Leaves a single
// exchange pending (the callers end it).
uint8_t block_read_tries(uint8_t address, const request_template& t, uint8_t* buffer, int tries);
// The tries of a block write of 48 data bytes, no pause.
uint8_t block_write_tries(uint8_t address, const request_template& t, const uint8_t* data, int tries);

}  // namespace tessaro
