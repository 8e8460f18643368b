/*
 * Builds log lines from records and passes them to two sorted caches, one per file. A timer tick
 * writes out lines older than the hold, and the exit path drains what remains.
 */
#include "live/log/csv_log.h"

#include "base/settings/global_params.h"
#include "base/timers/action_timers.h"
#include "live/stream/live_clock.h"

namespace vz {

csv_log_unit::csv_log_unit() : log_start_time(live_now()) {}

void csv_log_unit::insert(log_record&& record) {
  log_item item;
  if (build_log_item(record, current_log_line_context(), item)) stream_cache.insert(std::move(item));
}

void csv_log_unit::insert_debug(log_record&& record) {
  log_item item;
  if (build_log_item(record, current_log_line_context(), item)) debug_cache.insert(std::move(item));
}

void csv_log_unit::split() {
  // The flag is set while new_file runs, so a split requested from inside it ends here.
  if (stream_log.in_new_file()) return;
  // Times are in days, hence the 86400: a file opened 3 seconds ago is kept.
  if (stream_log.is_open() && (live_now() - stream_log.opened_time()) * 86400.0 < 5.0) return;
  // A hold of 0 writes the lines before the newest time into the old file; those at the newest
  // time stay pending for the new one.
  stream_cache.write_out(0);
  stream_log.new_file();
}

void csv_log_unit::write_out(double hold_seconds) {
  stream_cache.write_out(hold_seconds);
  debug_cache.write_out(hold_seconds);
}

void csv_log_unit::close_at_exit() {
  // The lines younger than the hold would otherwise be lost at every exit.
  for (log_cache* c : {&stream_cache, &debug_cache}) {
    c->write_out_all();
    c->context().flush();
    c->context().finish(true);
  }
}

csv_log_unit& csv_log() {
  static csv_log_unit unit;
  return unit;
}

void csv_log_tick() {
  const double hold = action_timers().subscriber_interval(kLogsFlushAgeSubscriber) / 1000.0;
  if (hold <= 0) return;
  csv_log().write_out(hold);
}

void csv_log_start() {
  csv_log().stream_log.set_ending(gparams().csv_log_filename_ending);
  action_timers().subscribe(kLogFlushRateTimer, &csv_log_tick, kLogFlushRateSubscriber, "Log flush rate");
  // No callback is needed: this subscription exists for its interval, which the tick reads as the
  // hold (2500 ms gives 2.5 s).
  action_timers().subscribe(kLogsFlushAgeTimer, nullptr, kLogsFlushAgeSubscriber, "Logs flush age");
}

}  // namespace vz
