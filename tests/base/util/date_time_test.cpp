/*
 * Converts between a day-counting double and Unix milliseconds, and turns such days into texts.
 * Day 25569 is the Unix epoch and the fraction is the time of day, so the tables build most inputs
 * with at() from a whole day number and a clock time. The last test reads the running clocks, so
 * it compares against bounds instead of fixed values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/util/date_time.h"

namespace {
double at(double day, int h, int m, int s, int ms) {
  // Adds up whole milliseconds first and divides once: 14:05:09.045 is 50709045 ms, about 0.58691
  // of a day.
  return day + (((h * 60 + m) * 60 + s) * 1000.0 + ms) / 86400000.0;
}
constexpr double k2024_03_07 = 45358;
constexpr double k2024_02_29 = 45351;
constexpr double k1999_12_31 = 36525;
}  // namespace

TEST(date_time, unix_milliseconds_both_ways) {
  struct unix_case {
    double days;
    int64_t ms;
  };
  const unix_case cases[] = {
      {25569.0, 0},
      {25570.0, 86400000},
      {25568.5, -43200000},                      // before 1970
      {at(k2024_03_07, 14, 5, 9, 45), 1709820309045},
      {at(k1999_12_31, 23, 59, 59, 999), 946684799999},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ms);
    EXPECT_EQ(vz::datetime_to_unix_ms(c.days), c.ms);
    // 1e-9 of a day is about 0.09 ms, well below the millisecond that has to come back exactly.
    EXPECT_NEAR(vz::unix_ms_to_datetime(c.ms), c.days, 1e-9);
    // The millisecond survives the round trip in spite of the double's noise.
    EXPECT_EQ(vz::datetime_to_unix_ms(vz::unix_ms_to_datetime(c.ms)), c.ms);
  }
}

TEST(date_time, texts_of_a_date_time) {
  struct text_case {
    double days;
    const char *date, *date_time, *date_time_ms, *time_ms;
  };
  const text_case cases[] = {
      {at(k2024_03_07, 14, 5, 9, 45), "2024.03.07", "2024.03.07, 14:05:09", "2024.03.07, 14:05:09.045",
       "14:05:09.045"},
      {at(k2024_02_29, 0, 0, 0, 0), "2024.02.29", "2024.02.29, 00:00:00", "2024.02.29, 00:00:00.000",
       "00:00:00.000"},
      // The last millisecond of a day stays on its day.
      {at(k1999_12_31, 23, 59, 59, 999), "1999.12.31", "1999.12.31, 23:59:59", "1999.12.31, 23:59:59.999",
       "23:59:59.999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date_time_ms);
    EXPECT_EQ(vz::date_text(c.days), c.date);
    EXPECT_EQ(vz::date_time_text(c.days), c.date_time);
    EXPECT_EQ(vz::date_time_ms_text(c.days), c.date_time_ms);
    EXPECT_EQ(vz::time_ms_text(c.days), c.time_ms);
  }
}

TEST(date_time, program_start_is_the_origin_of_the_running_time) {
  EXPECT_LE(vz::program_start_time(), vz::now_local_days());
  const int64_t ms = vz::ms_since_start();
  EXPECT_GE(ms, 0);
  // The count is taken after ms, so a half-second boundary may pass between the calls: ms 499,
  // then a count of 1.
  EXPECT_LE(vz::half_seconds_since_start(), ms / 500 + 1);
  // Local now agrees with the system clock's Unix time within the zone offset (a day).
  const double unix_now = vz::unix_ms_to_datetime(std::time(nullptr) * int64_t(1000));
  EXPECT_LT(std::fabs(vz::now_local_days() - unix_now), 1.0);
}
