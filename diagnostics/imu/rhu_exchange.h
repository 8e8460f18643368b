// The exchange of an RHU's two post-processing blocks (0x1120, 0x1122; 48 bytes each, a
// 96-byte image) with the unit on its own port at address 255. It runs outside the
// request queue while holding it, pauses the port's stream reader for each block and
// keeps consecutive exchanges at least 0.8 s apart. GUI thread only; it blocks.
#pragma once

#include <cstdint>
#include <string>

#include "devices/blocks/block_operations.h"

namespace vz {

// One set for the whole program.
struct rhu_exchange_state {
  bool block_1122_read = false;  // the last read obtained block 0x1122
  int32_t block_1122_tries = 0;  // attempts on block 0x1122 during the last read
  double last_stream_pause = -1e9;
};
rhu_exchange_state& rhu_exchange();

// Waits out the rest of 0.8 s since the last pause, then pauses the port's stream reader.
void rhu_pause_stream(const std::string& port);
// True when block 0x1120 was read; block 0x1122 gets three tries, its bytes stay 255
// when none answered. False at once, with nothing exchanged, while the queue is held.
bool read_rhu_pp_blocks(const std::string& port, uint8_t image[96]);
// Block 0x1120, then block 0x1122 when the last read obtained it.
bool write_rhu_pp_blocks(const std::string& port, const uint8_t image[96]);
// Writes and reads back; on a read-back the image becomes what the RHU holds.
rhu_write_result write_rhu_pp_blocks_checked(const std::string& port, uint8_t image[96], std::string& message);
// True when the RHU holds exactly what was written.
bool write_rhu_pp_blocks_with_readback(const std::string& port, uint8_t image[96], std::string& message);

// The device rows' side of the exchange.
class rhu_exchange_rows : public rhu_rows_link {
 public:
  bool read_block(const std::string& port, uint8_t block[96]) override;
  rhu_write_result write_block(const std::string& port, uint8_t block[96], std::string& message) override;
  bool second_block_read() const override;
};

}  // namespace vz
