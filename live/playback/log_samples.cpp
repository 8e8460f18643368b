/*
 * Puts the samples of a loaded log in time order and turns the stamp of a log line into Unix
 * milliseconds. parse_log_stamp cuts the stamp at fixed places, reads each piece with part, checks
 * the ranges and counts the days with days_from_civil. The sort compares the same millisecond
 * times.
 */
#include "live/playback/log_samples.h"

#include <algorithm>
#include <charconv>

#include "base/util/date_time.h"

namespace vz {

namespace {

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted first to land in the 400-year
  // era below them.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Days since 1 March, so a leap day falls at the end of the year: 1 March gives 0, 1 January
  // gives 306.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

// Decimal digits with an optional sign, the whole text.
bool part(std::string_view s, int64_t& out) {
  if (s.empty()) return false;
  const char* first = s.data();
  const char* last = s.data() + s.size();
  // from_chars takes a minus sign but no plus, so the plus is stepped over here.
  if (*first == '+') ++first;
  auto [end, ec] = std::from_chars(first, last, out);
  return ec == std::errc() && end == last && first != last;
}

// Day 0 of the day-based date-times (1899-12-30 00:00) in Unix ms.
constexpr int64_t kDateTimeZeroMs = -int64_t(25569) * 86400000;

}  // namespace

double tlog_array::time_at(int32_t i) const { return unix_ms_to_datetime(items_[size_t(i)].time); }

void tlog_array::sort_by_time(std::vector<tlog_item>* scratch) {
  if (std::is_sorted(items_.begin(), items_.end(), [](const tlog_item& a, const tlog_item& b) { return a.time < b.time; })) {
    // In time order already (as the log writes it): only the runs of equal times turn.
    for (auto run = items_.begin(); run != items_.end();) {
      auto end = std::find_if(run, items_.end(), [&](const tlog_item& s) { return s.time != run->time; });
      std::reverse(run, end);
      run = end;
    }
    return;
  }
  // Sorted by (time, later in the file first) on small keys, then moved once.
  struct key {
    int64_t time;
    int32_t index;
  };
  std::vector<key> keys(items_.size());
  for (size_t i = 0; i < items_.size(); ++i) keys[i] = {items_[i].time, int32_t(i)};
  // std::sort is not stable; the index decides between equal times and gives the same order as the
  // reversed runs above.
  std::sort(keys.begin(), keys.end(),
            [](const key& a, const key& b) { return a.time != b.time ? a.time < b.time : a.index > b.index; });
  std::vector<tlog_item> local;
  std::vector<tlog_item>& sorted = scratch ? *scratch : local;
  sorted.clear();
  sorted.reserve(items_.size());
  for (const key& k : keys) sorted.push_back(items_[size_t(k.index)]);
  items_.swap(sorted);
}

bool parse_log_stamp(std::string_view c, int64_t& unix_ms) {
  if (c.size() < 21) return false;
  int64_t year, month, day, hour, minute, second, ms;
  if (!part(c.substr(1, 4), year) || !part(c.substr(6, 2), month) || !part(c.substr(9, 2), day) ||
      !part(c.substr(13, 2), hour) || !part(c.substr(15, 2), minute) || !part(c.substr(17, 2), second) ||
      !part(c.substr(20), ms))
    return false;
  // The month is checked before days_in_month uses it as an index into its table.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > days_in_month(int(year), int(month)))
    return false;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
  if (ms < 0 || ms > 999) return false;
  const int64_t seconds_ms = (days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second) * 1000;
  // Compared before the milliseconds are added, so every stamp within that first second is
  // refused. unix_ms is written only on success.
  if (seconds_ms == kDateTimeZeroMs) return false;
  unix_ms = seconds_ms + ms;
  return true;
}

}  // namespace vz
