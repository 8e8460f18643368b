// One radio register block of a device as the record's identification bookkeeping sees
// it: whether its answer came, since when it is awaited, and whether a write waits.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "base/util/mono_clock.h"
#include "devices/params/radio_register_rows.h"

namespace vz {

// Reads of the second (TX) block that may fail in a row before it is no longer asked.
constexpr int32_t kTxBlockReadFailLimit = 2;

struct tradio_settings_set {
  explicit tradio_settings_set(uint8_t selector = 0) : block_selector(selector) {}

  // Not answered: its request clock starts.
  void mark_unanswered() {
    answered = false;
    requested_at = mono_now();
  }
  void mark_answered() { answered = true; }
  void restart_clock() { requested_at = mono_now(); }
  // Seconds since the block was requested; 0 once answered or never requested.
  double seconds_since_request() const {
    return answered || requested_at == 0 ? 0.0 : mono_now() - requested_at;
  }
  // Not answered and more than 2 s since its request.
  bool answer_overdue() const { return seconds_since_request() > 2.0; }

  uint8_t block_selector;  // 0 the main block, else the second (TX) block
  bool answered = false;
  double requested_at = 0;
  bool write_pending = false;

  // Reads and writes that failed in a row; a write is dropped after too many.
  int32_t failed_reads = 0;
  int32_t failed_writes = 0;
  // The second (TX) block's reads: blocked ones are not asked for; a one-shot read is
  // armed once and re-blocks the block after its answer.
  bool one_shot = false;
  bool blocked = false;
  // The register block as last read, and whether it was ever read.
  std::array<uint8_t, 64> registers{};
  bool registers_read = false;
  // The modified marks of the block's rows and of its "Power of TX" row, until the set
  // holds the rows themselves.
  bool rows_modified = false;
  bool tx_power_modified = false;

  // The block's rows and what they know of the device (made with the device's tree).
  std::unique_ptr<tradio_row_device> facts;
  std::unique_ptr<tradio_set_rows> rows;
};

}  // namespace vz
