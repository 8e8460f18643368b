// Day-based date-times and the time texts built from them. A date-time counts days
// from 1899-12-30; its fraction is the time of day. Unix milliseconds count from
// 1970-01-01, which is day 25569.
#pragma once

#include <cstdint>
#include <string>

namespace vz {

constexpr double kUnixEpochDays = 25569.0;

// The current local time as a day-based date-time.
double now_local_days();

struct calendar_time {
  int year, month, day, hour, minute, second, ms;
};

// The calendar fields of a date-time, cut and not carried: 23:59:59.9996 stays on its
// day as 23:59:59.999.
calendar_time decode_date_time(double days);

int64_t datetime_to_unix_ms(double days);  // round((t - 25569) * 86400000)
double unix_ms_to_datetime(int64_t ms);

// Local time when the program started, and the milliseconds since then.
double program_start_time();
int64_t ms_since_start();
// Blinking cells and map symbols test the lowest bit: one half second on, the next off.
int64_t half_seconds_since_start();

std::string date_text(double days);          // 2024.03.07
std::string date_time_text(double days);     // 2024.03.07, 14:05:09
std::string date_time_ms_text(double days);  // 2024.03.07, 14:05:09.045
std::string time_ms_text(double days);       // 14:05:09.045

}  // namespace vz
