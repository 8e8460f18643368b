// The CSV log unit: the stream log and the debugging log, each with its cache, the
// write-out tick and the closing of both at exit. It takes the loggers' records, builds
// their lines and inserts them into the caches.
#pragma once

#include "live/live_links.h"
#include "live/log/log_cache.h"
#include "live/log/log_file.h"
#include "live/log/log_lines.h"

namespace vz {

constexpr int32_t kLogFlushRateSubscriber = 36;
constexpr int32_t kLogFlushRateTimer = 3;  // 500 ms by default
constexpr int32_t kLogsFlushAgeSubscriber = 39;
constexpr int32_t kLogsFlushAgeTimer = 6;  // 2500 ms by default: the hold

class csv_log_unit : public live_log_cache {
 public:
  csv_log_unit();

  void insert(log_record&& record) override;
  void insert_debug(log_record&& record) override;
  void split() override;

  // A line built elsewhere (map links, player points ...).
  void insert_item(log_item&& item) { stream_cache.insert(std::move(item)); }
  void insert_debug_item(log_item&& item) { debug_cache.insert(std::move(item)); }

  // The write-out tick: both caches with the given hold.
  void write_out(double hold_seconds);
  // At exit: every pending line is written, the files flushed and closed, and nothing
  // more is written afterwards.
  void close_at_exit();

  log_file_context stream_log{log_kind::stream};
  log_file_context debug_log{log_kind::debugging};
  log_cache stream_cache{stream_log};
  log_cache debug_cache{debug_log};
  double log_start_time = 0;
};

// The program's log unit (created on first use).
csv_log_unit& csv_log();
// Subscribes the write-out tick to its timers and takes the settings' file-name ending.
void csv_log_start();
// The write-out tick's callback: the hold is the interval of the "Logs flush age" timer.
void csv_log_tick();

}  // namespace vz
