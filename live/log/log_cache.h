// The log cache: loggers log out of time order (a stream record carries the time its
// device measured it), so the cache keeps the pending lines sorted by record time and
// writes out only those older than a hold behind the newest, letting late lines find
// their place. It also starts a new file at a change of calendar day and opens or closes
// its file as the "Writing to log enabled" switch says. GUI thread only.
#pragma once

#include <cstddef>
#include <deque>

#include "live/log/log_file.h"
#include "live/log/log_item.h"

namespace vz {

class log_cache {
 public:
  explicit log_cache(log_file_context& context);
  ~log_cache();
  log_cache(const log_cache&) = delete;
  log_cache& operator=(const log_cache&) = delete;

  // Takes the line; refused (dropped) while the program closes or writing is disabled.
  void insert(log_item&& item);
  // Writes out, oldest first, the lines older than the newest line's time minus the hold.
  void write_out(double hold_seconds);
  // Writes out every pending line (also those at the newest time).
  void write_out_all();

  size_t pending() const { return items_.size(); }
  double last_insert_time() const { return last_insert_; }
  log_file_context& context() { return context_; }

 private:
  void place(log_item&& item);
  // Opens or closes the file as the switch says, then writes out the lines before limit.
  void write_before(double limit);
  void write_front(size_t count);

  log_file_context& context_;
  double last_insert_ = 0;
  std::deque<log_item> items_;  // oldest first
};

// The switch of the log settings window, read on every insert and write-out.
bool log_writing_enabled();

}  // namespace vz
