// One radio register block of a device as the record's identification bookkeeping sees
// it: whether its answer came, since when it is awaited, and whether a write waits.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/util/mono_clock.h"
#include "devices/params/radio_register_rows.h"

namespace vz {

// Reads of the second (TX) block that may fail in a row before it is no longer asked.
constexpr int32_t kTxBlockReadFailLimit = 2;

// A block is awaited from the moment it is marked unanswered (its request time) and, once
// the polling sends its first read, from that read (its read-start time). Times are mono
// seconds, 0 for none.
struct tradio_settings_set {
  explicit tradio_settings_set(uint8_t selector = 0) : block_selector(selector) { set_answered(false); }

  // Answered: both times cleared. Unanswered: a block that was answered, or was never
  // requested, starts its request time now and waits for its first read again.
  void set_answered(bool value);
  void mark_unanswered() { set_answered(false); }
  void mark_answered() { set_answered(true); }
  // The waiting block's times start again (a port switch, a new read policy).
  void restart_timers();
  // The polling sends the first read of a waiting block.
  void start_second_timer();
  // Whole seconds (nearest, not below 0) since the request; 0 once answered or never requested.
  int32_t seconds_since_request() const;
  // Not answered and more than 2 s since the request; a time of 0 is never overdue.
  bool answer_overdue() const;
  bool regs_valid() const { return registers_read; }
  // "cached" until the registers were read once, then "read" or "unread".
  std::string read_state_text() const;

  uint8_t block_selector;  // 0 the main block, else the second (TX) block
  bool answered = false;
  double requested_at = 0;
  double read_started_at = 0;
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
