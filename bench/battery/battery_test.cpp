/*
 * Turns a stream of supply voltages into a curve, a fitted rate and a verdict per device.
 * set_running_group and then start arm a test; samples count once modem_settings_written has
 * cleared the waiting flag and the hold has passed. add_sample averages, plots and fits, and
 * reports when the ten minutes are over. The owner then stops the test and calls mark_finished,
 * which lets row_verdict answer. Times are in days, hence the divisions by 1440 and 86400.
 */
#include "bench/battery/battery_test.h"

#include <cmath>
#include <cstdio>

namespace vz {

namespace {

constexpr double kMinutesPerDay = 1440.0;
constexpr double kSecondsPerDay = 86400.0;
constexpr double kFitSpacingSeconds = 5;
constexpr double kFitAfterMinutes = 1;
// Equals the 30 s hold after a start plus the ten minutes of the test: 0.5 + 10.
constexpr double kProgressMinutes = 10.5;

}  // namespace

int32_t battery_group_first(int32_t group) { return (group - 1) * kBatteryRows + 1; }

int32_t battery_group_last(int32_t group) {
  const int32_t last = group * kBatteryRows;
  return last > 254 ? 254 : last;
}

// With the default limits a discharge must lie in -80 .. -5 (20 * 4 and 20 / 4) and a charge in 6
// .. 150. With K at 1 both ends meet and no rate fits between them.
void battery_rate_bounds(const battery_limits& l, bool discharge, double& lower, double& upper) {
  if (discharge) {
    upper = -l.speed_discharge / l.limit_discharge;
    lower = -l.speed_discharge * l.limit_discharge;
  } else {
    upper = l.speed_charge * l.limit_charge;
    lower = l.speed_charge / l.limit_charge;
  }
}

bool battery_rate_passes(const battery_limits& l, bool discharge, double rate, int32_t average) {
  double lower = 0, upper = 0;
  battery_rate_bounds(l, discharge, lower, upper);
  return (lower <= rate && rate < upper) || average > kBatteryFullMillivolts;
}

tbattery_test::tbattery_test() { reset_rows(0); }

// Must come before start(), whose row reset takes its addresses from the running group. Group 0
// leaves the last started group and the finished mark alone, so a picture can still be named after
// a stop.
void tbattery_test::set_running_group(int32_t group, bool discharge) {
  running_group_ = group;
  if (group != 0) {
    last_started_group_ = group;
    finished_ = false;
  }
  tested_mode_ = discharge ? 0 : 1;
}

void tbattery_test::stop() {
  progress_ = 0;
  progress_text_.clear();
}

void tbattery_test::start(double now) {
  waiting_for_modem_ = true;
  time_zero_ = 0;
  last_sample_time_ = now;
  reset_rows(now);
  hold_sampling(now);
  progress_start_ = now;
  progress_ = 0;
  progress_text_.clear();
}

void tbattery_test::reset_rows(double now) {
  const int32_t first = running_group_ > 0 ? battery_group_first(running_group_) : 1;
  for (int32_t i = 0; i < kBatteryRows; ++i) {
    battery_row& r = rows_[size_t(i)];
    r = battery_row{};
    const int32_t a = first + i;
    if (a <= 254) r.address = uint8_t(a);
    r.sample_time = r.fit_time = now;
  }
}

void tbattery_test::hold_sampling(double now) { sample_gate_ = now + kBatteryHoldSeconds / kSecondsPerDay; }

battery_sample_effect tbattery_test::add_sample(uint8_t address, int32_t millivolts, double now) {
  battery_sample_effect e;
  if (!running() || waiting_for_modem_ || millivolts < kBatteryMinMillivolts || now < sample_gate_) return e;
  for (int32_t i = 0; i < kBatteryRows; ++i) {
    battery_row& r = rows_[size_t(i)];
    if (!r.address || *r.address != address) continue;
    e.row = i;
    r.ring[size_t(r.ring_position)] = millivolts;
    r.ring_position = (r.ring_position + 1) % kBatteryRing;
    if (r.count < kBatteryRing) ++r.count;
    // No average before 16 voltages are in; from then on each new voltage replaces the oldest and
    // gives a fresh average of the latest 16.
    if (r.count < kBatteryRing) break;
    int64_t sum = 0;
    for (int32_t v : r.ring) sum += v;
    r.average = int32_t(sum / kBatteryRing);
    if (r.first_average_pending) {
      r.baseline = r.average;
      // The first row to fill its ring sets time zero for the whole group, so all curves share one
      // time axis; 0 means not set yet.
      if (time_zero_ == 0) time_zero_ = now;
      r.points.clear();
      r.first_average_pending = false;
    }
    const double minutes = (now - time_zero_) * kMinutesPerDay;
    const double change = double(r.average - r.baseline);
    e.point = true;
    e.minutes = minutes;
    e.change = change;
    // With x in tens of minutes the slope comes out in mV per 10 minutes: a fall of 10 mV over 5
    // minutes is -10 / 0.5 = -20.
    r.points.push_back({minutes / 10, change});
    // A fit at most every 5 s: the previous full sample must lie that far past the last fit.
    if (minutes > kFitAfterMinutes && r.fit_time + kFitSpacingSeconds / kSecondsPerDay < r.sample_time) {
      // A row's first full sample cannot get here: its sample_time and fit_time both still hold
      // the start time.
      double intercept = 0, slope = 0;
      robust_line_fit(r.points, intercept, slope);
      r.rate = slope;
      r.rate_valid = true;
      r.fit_time = now;
    }
    last_sample_time_ = now;
    r.sample_time = now;
    break;
  }
  // Tested even when no row matched, so a sample of a unit outside the group can end the test too.
  e.ended = time_zero_ != 0 && now - time_zero_ > kBatteryTestMinutes / kMinutesPerDay;
  return e;
}

void tbattery_test::mark_finished() {
  finished_ = true;
  progress_ = 100;
}

std::optional<std::string> tbattery_test::row_text(int32_t i, const std::optional<std::string>& cpu_text) const {
  const battery_row& r = rows_[size_t(i)];
  if (!r.address) return std::string();
  char head[8];
  std::snprintf(head, sizeof head, "%02d", int(*r.address));
  std::string text = head;
  if (r.first_average_pending) return text;
  // The sample that sets time zero leaves both times equal, so the label first changes with the
  // next full sample.
  if (time_zero_ != 0 && !(last_sample_time_ > time_zero_)) return std::nullopt;
  if (cpu_text) text += ", " + *cpu_text;
  char volts[32];
  std::snprintf(volts, sizeof volts, ", %.2f", r.baseline / 1000.0);
  text += volts;
  if (r.rate_valid) text += ", " + std::to_string(int64_t(std::nearbyint(r.rate)));
  return text;
}

battery_verdict tbattery_test::row_verdict(int32_t i, const battery_limits& limits) const {
  const battery_row& r = rows_[size_t(i)];
  if (!finished_ || !r.address || !r.rate_valid) return battery_verdict::none;
  return battery_rate_passes(limits, tested_mode_ != 1, r.rate, r.average) ? battery_verdict::pass
                                                                            : battery_verdict::fail;
}

void tbattery_test::update_progress(double now) {
  if (!running()) return;
  const double minutes = (now - progress_start_) * kMinutesPerDay;
  progress_ = float(minutes * 100 / kProgressMinutes);
  // The small addition keeps a whole second that day arithmetic turned into 59.9999999 from being
  // floored to 59.
  const int64_t seconds = int64_t(std::floor((now - progress_start_) * kSecondsPerDay + 1e-6));
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60));
  progress_text_ = text;
}

std::string tbattery_test::picture_name(const std::string& date_stamp, int32_t counter) const {
  if (last_started_group_ == 0) return {};
  char tail[64];
  std::snprintf(tail, sizeof tail, "_n%03d_n%03d_%03d.png", int(battery_group_first(last_started_group_)),
                int(battery_group_last(last_started_group_)), int(counter));
  return "battery_" + date_stamp + tail;
}

}  // namespace vz
