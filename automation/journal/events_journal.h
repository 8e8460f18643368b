// The program-wide event journal `_kv_events.txt` in the program folder: one time-stamped
// line per notable event, from any thread. A caller only appends to a list under a short
// lock; a writer thread moves the list to the file every 200 ms, so no caller ever waits on
// the disk. The journal never reports a failure to a caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vz {

// Lines waiting beyond this are dropped until a flush empties the list; the flush that
// catches up journals how many were lost.
constexpr size_t kJournalPendingLimit = 10000;
constexpr int kJournalFlushPeriodMs = 200;

// "2026-03-05 14:07:09  text": stamped with the time of the call, not of the write.
void events_journal_add(const std::string& text);
void events_journal_write(const std::string& text);
// Moves every pending line to the file; any thread.
void events_journal_flush();
// Program end: the writer thread stops and a last flush on the calling thread writes every
// line accepted so far. A line added later starts the writer again.
void events_journal_finish();

// "yyyy-mm-dd hh:nn:ss" of a time in seconds since the epoch, local time.
std::string journal_stamp(int64_t epoch_seconds);
// Lines waiting for the writer (tests and benchmarks).
size_t events_journal_pending();

}  // namespace vz
