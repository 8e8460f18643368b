/*
 * Converts between day counts, calendar fields, Unix milliseconds and display texts.
 * now_local_days puts the zone offset into the day count itself, so everything after it works
 * without a time zone. The texts all take their fields from decode_date_time, and the elapsed
 * times compare a new reading with the one taken at start.
 */
#include "base/util/date_time.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "base/util/text_format.h"

namespace vz {

namespace {
// Set when the statics of this unit are initialised; a static object elsewhere that asks earlier
// may read 0.
const double g_program_start = now_local_days();

std::string time_of_day_text(const calendar_time& c) {
  return int_to_str_pad2(c.hour) + ":" + int_to_str_pad2(c.minute) + ":" + int_to_str_pad2(c.second);
}
}  // namespace

double now_local_days() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  // Taken from the same clock reading as the seconds, so the two cannot straddle a second
  // boundary.
  double ms = double(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  return kUnixEpochDays + (double(t) + double(tm.tm_gmtoff)) / 86400.0 + ms / 86400000.0;
}

calendar_time decode_date_time(double days) {
  // floor, not truncation, keeps the time of day positive before day 0: -0.25 is day -1 plus 0.75,
  // so 18:00 on 1899-12-29.
  double whole = std::floor(days);
  // Rounded to the millisecond: a day-based double carries about a microsecond of noise.
  int64_t ms_of_day = std::llround((days - whole) * 86400000.0);
  // Rounding can reach the full 86400000, which would decode as hour 24.
  if (ms_of_day >= 86400000) ms_of_day = 86399999;
  std::time_t secs = std::time_t((whole - kUnixEpochDays) * 86400.0);
  std::tm tm{};
  // The count already holds local time; localtime_r would add the zone offset a second time.
  gmtime_r(&secs, &tm);
  return {tm.tm_year + 1900,         tm.tm_mon + 1,
          tm.tm_mday,                int(ms_of_day / 3600000),
          int(ms_of_day / 60000 % 60), int(ms_of_day / 1000 % 60),
          int(ms_of_day % 1000)};
}

// No zone is applied in either direction: 25569.5 gives 43200000, and unix_ms_to_datetime takes
// that back to 25569.5.
int64_t datetime_to_unix_ms(double days) { return std::llround((days - kUnixEpochDays) * 86400000.0); }

double unix_ms_to_datetime(int64_t ms) { return double(ms) / 86400000.0 + kUnixEpochDays; }

double program_start_time() { return g_program_start; }

int64_t ms_since_start() { return std::llround((now_local_days() - g_program_start) * 86400000.0); }

// Whole halves only: 1499 ms gives 2, 1500 ms gives 3.
int64_t half_seconds_since_start() { return ms_since_start() / 500; }

std::string date_text(double days) {
  calendar_time c = decode_date_time(days);
  return std::to_string(c.year) + "." + int_to_str_pad2(c.month) + "." + int_to_str_pad2(c.day);
}

std::string date_time_text(double days) {
  return date_text(days) + ", " + time_of_day_text(decode_date_time(days));
}

std::string date_time_ms_text(double days) {
  // Each part decodes the same value and none carries, so date, time and milliseconds agree even
  // just before midnight.
  return date_time_text(days) + "." + int_to_str_pad3(decode_date_time(days).ms);
}

std::string time_ms_text(double days) {
  calendar_time c = decode_date_time(days);
  return time_of_day_text(c) + "." + int_to_str_pad3(c.ms);
}

}  // namespace vz
