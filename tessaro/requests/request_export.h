// What every request export shares: running the transaction by its try rule, the
// time-out profile switches, and preparing the data a write sends.
#pragma once

#include <cstdint>

#include "tessaro/transport/transaction.h"

namespace tessaro {

// Runs the transaction up to `tries` times, pausing pause_ms after each failed try and
// stopping at the first success (or, with stop_on_exception, at an exception answer).
// Returns the last try's outcome.
transaction_outcome run_tries(uint8_t address, const request_template& t, int tries, uint32_t pause_ms,
                              bool stop_on_exception = false);

// The outcome of the last try that any export ran: the error code and detail that the
// export itself only reports as its ok byte.
transaction_outcome last_export_outcome();
// Replaces it where an export judges a try by more than the transaction (a firmware
// block whose sum echo is wrong fails with its own code).
void note_export_outcome(const transaction_outcome& out);

inline uint8_t ok_of(const transaction_outcome& o) { return o.code == 0 && o.detail == 0 ? 1 : 0; }

// Writes the export's ok byte when the caller gave one.
inline void set_ok(uint8_t* ok, uint8_t value) {
  if (ok) *ok = value;
}

// The slower time-out profiles of the current port; requests go back to the standard
// one with com_timeouts_std afterwards.
void select_slow_answer_profile();
void select_movement_profile();

// Zeroes the bytes that a write of this template sends and returns the request data
// buffer: a write never carries leftovers of an earlier, unrelated request.
uint8_t* begin_write(const request_template& t);

}  // namespace tessaro
