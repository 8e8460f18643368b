/*
 * Builds date and time stamps for names from day-based date-times, in which the whole part counts
 * days and the fraction is the time of day. split() takes such a value apart, and the longer
 * stamps extend the shorter ones. The values are already local time, so no zone shift may be
 * applied when they are split. A few helpers for extensions and deleting files follow.
 */
#include "app/util/file_stamps.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace vz {

namespace {

constexpr double kUnixEpochDays = 25569.0;  // 1970-01-01 in day-based date-times

struct calendar {
  int year, month, day, hour, minute, second, ms;
};

// Splits a day-based date-time into its calendar fields, cut and not carried.
calendar split(double days) {
  double whole = std::floor(days);
  // Rounded to the millisecond: a day-based double carries about a microsecond of noise.
  int64_t ms_of_day = std::llround((days - whole) * 86400000.0);
  // Rounding can reach a full day; holding it at 23:59:59.999 keeps the time in step with the date
  // taken from the whole part.
  if (ms_of_day >= 86400000) ms_of_day = 86399999;
  std::time_t secs = std::time_t((whole - kUnixEpochDays) * 86400.0);
  std::tm tm{};
  // UTC conversion on purpose: now_local_days() has already added the zone offset, and
  // localtime_r() would add it twice.
  gmtime_r(&secs, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, int(ms_of_day / 3600000),
          int(ms_of_day / 60000 % 60), int(ms_of_day / 1000 % 60), int(ms_of_day % 1000)};
}

std::string date_part(const calendar& c) {
  return date_stamp(uint16_t(c.year), uint16_t(c.month), uint16_t(c.day));
}

std::string two(int v) {
  char b[8];
  std::snprintf(b, sizeof(b), "%02d", v);
  return b;
}

}  // namespace

double now_local_days() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  double ms = double(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  return kUnixEpochDays + (double(t) + double(tm.tm_gmtoff)) / 86400.0 + ms / 86400000.0;
}

std::string date_stamp(uint16_t year, uint16_t month, uint16_t day) {
  return std::to_string(year) + "_" + two(month) + "_" + two(day);
}

// 25569.5 gives "1970_01_01__1200"; the seconds version appends "00" and the millisecond version a
// further "_000".
std::string file_stamp_minutes_at(double d) {
  calendar c = split(d);
  return date_part(c) + "__" + two(c.hour) + two(c.minute);
}

std::string file_stamp_seconds_at(double d) { return file_stamp_minutes_at(d) + two(split(d).second); }

std::string file_stamp_ms(double d) {
  char b[8];
  std::snprintf(b, sizeof(b), "_%03d", split(d).ms);
  return file_stamp_seconds_at(d) + b;
}

std::string file_stamp_date() { return date_part(split(now_local_days())); }
std::string file_stamp_minutes() { return file_stamp_minutes_at(now_local_days()); }
std::string file_stamp_seconds() { return file_stamp_seconds_at(now_local_days()); }

// A dot anywhere in the name counts as an extension: "a" with ".txt" gives "a.txt", "a.b" stays as
// it is.
std::string add_ext_if_missing(const std::string& name, const std::string& ext) {
  return name.find('.') != std::string::npos ? name : name + ext;
}

void clear_read_only(const std::string& name) {
  struct stat st {};
  if (stat(name.c_str(), &st) == 0) chmod(name.c_str(), st.st_mode | S_IWUSR);
}

// Reports nothing: a missing file is passed over silently, and the result of the removal is not
// looked at.
void delete_file_forced(const std::string& name) {
  clear_read_only(name);
  ::unlink(name.c_str());
}

}  // namespace vz
