// What every request export shares: running the transaction by its try rule, its end
// with the ok byte, the time-out profile switches, and preparing the data a write sends.
// Exports run their tries through run_tries and end through finish_export (run_export
// does both for an export of one transaction); nothing else runs a transaction.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tessaro/core/library.h"
#include "tessaro/transport/transaction.h"

namespace tessaro {

// Held for the whole of a request export. The request and answer buffers are shared and
// an export fills and decodes them around its transactions, so an export made on another
// thread meanwhile (the host's exchange worker beside its GUI thread) waits for this one
// to end instead of overwriting its answer. The lock is re-entrant: exports that call
// other exports, and the transactions inside, take it again.
class export_scope {
 public:
  export_scope() : hold_(transaction_lock()) {}
  export_scope(const export_scope&) = delete;
  export_scope& operator=(const export_scope&) = delete;

 private:
  std::lock_guard<std::recursive_mutex> hold_;
};

// What ends the tries of a request before their number is used up.
enum class try_rule : uint8_t {
  until_success,  // the first successful try
  until_answer,   // that, or an exception answer: the device has said no
  // The first successful try, except at the broadcast address (0): no answer can
  // confirm a broadcast, so every try runs and the outcome is a failure
  // (kTxWrongAddress) even when frames were exchanged.
  confirmed,
};

// Runs the transaction up to `tries` times, pausing pause_ms after each failed try,
// until the rule ends the tries. Returns the last try's outcome.
transaction_outcome run_tries(uint8_t address, const request_template& t, int tries, uint32_t pause_ms,
                              try_rule rule = try_rule::until_success);

// The end of every export: a port chosen for one exchange is handed back, and the ok
// byte, when the caller gave one, receives `good`. Returns good.
uint8_t finish_export(uint8_t* ok, uint8_t good);

// An export of one transaction: its tries, then finish_export with the last try's
// verdict. Returns that verdict; the answer stays in the answer buffer for decoding.
uint8_t run_export(uint8_t address, const request_template& t, int tries, uint32_t pause_ms, uint8_t* ok,
                   try_rule rule = try_rule::until_success);

// The outcome of the last try that any export ran: the error code and detail that the
// export itself only reports as its ok byte.
transaction_outcome last_export_outcome();
// Replaces it where an export judges a try by more than the transaction (a firmware
// block whose sum echo is wrong fails with its own code).
void note_export_outcome(const transaction_outcome& out);

inline uint8_t ok_of(const transaction_outcome& o) { return o.code == 0 && o.detail == 0 ? 1 : 0; }

// Writes the export's ok byte when the caller gave one (exports clear it first, so that
// one that gives up early reports failure).
inline void set_ok(uint8_t* ok, uint8_t value) {
  if (ok) *ok = value;
}

// A write of n bytes of the caller's as they stand; the rest of the template's length
// goes out as 0. Without the bytes nothing is sent and the ok byte reads 0.
void write_as_is(uint8_t address, const request_template& t, const void* src, size_t n, int tries, uint32_t pause_ms,
                 uint8_t* ok);

// The slower time-out profiles of the current port; requests go back to the standard
// one with com_timeouts_std afterwards.
void select_slow_answer_profile();
void select_movement_profile();

// Zeroes the bytes that a write of this template sends and returns the request data
// buffer: a write never carries leftovers of an earlier, unrelated request.
uint8_t* begin_write(const request_template& t);

}  // namespace tessaro
