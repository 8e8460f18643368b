/*
 * Holds the state of a monitoring run: begin_run sets up the entries and the file name,
 * add_voltage keeps an entry's latest sample and returns its chart point, and write_csv_line logs
 * those samples and clears them. Times are in days, so a difference times 24 gives hours. Running
 * is switched apart from begin_run, and samples and log lines are refused while it is off.
 */
#include "diagnostics/powermon/power_monitor.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "base/util/date_time.h"
#include "base/util/text_format.h"

namespace vz {

void tpower_monitor::begin_run(const std::vector<uint8_t>& addresses, double now, const std::string& folder,
                               const std::string& date_stamp) {
  start_time_ = now;
  entries_.clear();
  for (uint8_t a : addresses) {
    if (entries_.size() >= kPowerMonitorMaxEntries) break;
    entries_.push_back({a, 0});
  }
  csv_file_name_ = folder + "powermon_log_" + date_stamp + "_" + int_to_str_pad3(csv_counter_) + ".csv";
  // No file is touched here; the flag makes the first write replace the file, and later ones
  // append.
  new_log_ = true;
  ++csv_counter_;
}

std::optional<power_monitor_point> tpower_monitor::add_voltage(uint8_t address, float volts, double now) {
  if (!running_) return std::nullopt;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].address != address) continue;
    entries_[i].latest_volts = volts;
    return power_monitor_point{i, (now - start_time_) * 24, volts};
  }
  return std::nullopt;
}

std::string power_monitor_volts_text(float volts, char decimal) {
  const bool tiny = volts != 0 && std::fabs(volts) <= 0.00001f;
  char buf[64];
  std::snprintf(buf, sizeof buf, tiny ? "%.8f" : "%.2f", double(volts));
  std::string s = buf;
  for (char& c : s)
    if (c == '.') c = decimal;
  return s;
}

std::string tpower_monitor::take_csv_line(double now, const std::string& column, const std::string& decimal) {
  const char d = decimal.empty() ? '.' : decimal[0];
  char hours[32];
  std::snprintf(hours, sizeof hours, "%.2f", (now - start_time_) * 24);
  std::string line = std::to_string(datetime_to_unix_ms(now)) + column + hours + column;
  for (power_monitor_entry& e : entries_) {
    // The doubled separator leaves an empty column after each device: address 5 at 3.7 V gives
    // "5,3.70,,".
    line += std::to_string(e.address) + column + power_monitor_volts_text(e.latest_volts, d) + column + column;
    e.latest_volts = 0;
  }
  return line;
}

bool tpower_monitor::write_csv_line(double now, const std::string& column, const std::string& decimal) {
  // A call made while another is still writing is turned away, so no sample is cleared twice.
  if (!running_ || busy_) return false;
  busy_ = true;
  const bool fresh = new_log_;
  new_log_ = false;
  std::ofstream f(csv_file_name_, fresh ? std::ios::out | std::ios::trunc : std::ios::out | std::ios::app);
  bool ok = false;
  if (f) {
    f << take_csv_line(now, column, decimal) << "\r\n";
    f.close();
    ok = bool(f);
  }
  // A run whose first write failed starts its file afresh at the next write.
  if (!ok && fresh) new_log_ = true;
  busy_ = false;
  return ok;
}

std::string tpower_monitor::elapsed_text(double now) const {
  double elapsed = now - start_time_;
  if (elapsed < 0) elapsed = 0;
  // The small addition keeps a whole second from being floored to the one before when the day
  // fraction comes out slightly low.
  const int64_t total = int64_t(std::floor(elapsed * 86400.0 + 1e-6));
  // 90061 seconds give 1 day and a rest of 3661, shown as "1 days, 01:01:01".
  const int64_t days = total / 86400, rest = total % 86400;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", int(rest / 3600), int(rest / 60 % 60), int(rest % 60));
  return days >= 1 ? std::to_string(days) + " days, " + buf : std::string(buf);
}

std::string tpower_monitor::next_picture_name(const std::string& folder, const std::string& date_stamp) {
  return folder + "powermon_" + date_stamp + "_" + int_to_str_pad3(picture_counter_++) + ".png";
}

}  // namespace vz
