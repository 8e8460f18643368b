// The battery test of up to 25 devices at a time: a group of radio addresses charges or
// discharges while every state answer of a group device brings its supply voltage. Each
// device's voltages are averaged 16 at a time; the change of that average against the
// device's first full average is plotted over ten minutes, its rate fitted in mV per 10
// minutes, and at the end each device passes (the rate within the mode's limits) or fails.
// Plain model: the window draws it, the clock comes in as day-based date-times.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/util/line_fit.h"


namespace vz {

constexpr int32_t kBatteryRows = 25;
constexpr int32_t kBatteryGroups = 11;
constexpr int32_t kBatteryRing = 16;
constexpr int32_t kBatteryMinMillivolts = 3000;   // lower voltages are no battery reading
constexpr int32_t kBatteryFullMillivolts = 4100;  // above it a device passes whatever its rate
constexpr double kBatteryTestMinutes = 10;
constexpr double kBatteryHoldSeconds = 30;        // sampling pauses after a device changed

// Group g covers radio addresses (g-1)*25+1 .. g*25; the last group ends at 254.
int32_t battery_group_first(int32_t group);
int32_t battery_group_last(int32_t group);

// The limits of the verdict: expected change S in mV per 10 minutes and tolerance K.
struct battery_limits {
  int32_t speed_discharge = 20;
  double limit_discharge = 4.0;
  int32_t speed_charge = 30;
  double limit_charge = 5.0;
};
// A rate passes when lower <= rate < upper: discharge -S*K .. -S/K, charge S/K .. S*K.
void battery_rate_bounds(const battery_limits& l, bool discharge, double& lower, double& upper);
// The verdict of a fitted rate; a device whose average is above 4100 mV passes anyway.
bool battery_rate_passes(const battery_limits& l, bool discharge, double rate, int32_t average);

struct battery_row {
  std::optional<uint8_t> address;  // none beyond 254 (the last group's rows 4..24)
  int32_t baseline = 0;            // the first full average, mV
  std::array<int32_t, kBatteryRing> ring{};
  int32_t count = 0;               // voltages in the ring
  int32_t ring_position = 0;       // next slot to write
  bool rate_valid = false;
  double rate = 0;                 // mV per 10 minutes
  std::vector<line_point> points;  // x: minutes since time zero / 10; y: average - baseline
  int32_t average = 0;
  double sample_time = 0, fit_time = 0;
  bool first_average_pending = true;
};

enum class battery_verdict { none, pass, fail };

// What one sample did, for the window.
struct battery_sample_effect {
  int32_t row = -1;              // the row that took it; -1 none
  bool point = false;            // a chart point was added
  double minutes = 0, change = 0;  // the point: minutes since time zero, average - baseline
  bool ended = false;  // the ten minutes ran out: the owner stops the test and marks it finished
};

class tbattery_test {
 public:
  tbattery_test();

  // The running group becomes g (0: none) and the mode of the latest test the given one;
  // a group remembers itself as the last started and hides the finished mark.
  void set_running_group(int32_t group, bool discharge);
  // A start resets the rows, waits for the modem and holds sampling; a stop clears the
  // progress.
  void start(double now);
  void stop();
  // The modem took the router block that names the test: samples count from now on.
  void modem_settings_written() { waiting_for_modem_ = false; }
  void hold_sampling(double now);
  battery_sample_effect add_sample(uint8_t address, int32_t millivolts, double now);
  // The ten minutes ended (after the stop): verdicts show and the progress is full.
  void mark_finished();

  // The row's text: address, then (once the first average is in) the unit's CPU id text
  // when known, the baseline in volts and the rate; nullopt keeps the text shown.
  std::optional<std::string> row_text(int32_t row, const std::optional<std::string>& cpu_text) const;
  // Pass or fail once the test finished; none before or without a rate.
  battery_verdict row_verdict(int32_t row, const battery_limits& limits) const;

  // The progress while a test runs: percent of 10.5 minutes and the elapsed "mm:ss".
  void update_progress(double now);
  float progress() const { return progress_; }
  const std::string& progress_text() const { return progress_text_; }

  // "battery_<date>_n<first>_n<last>_<counter>.png" of the last started group, each
  // number three digits; empty when no group was started since the window showed.
  std::string picture_name(const std::string& date_stamp, int32_t counter) const;

  // The window shows again: nothing was started in this showing yet.
  void forget_last_group() { last_started_group_ = 0; }

  bool running() const { return running_group_ != 0; }
  int32_t running_group() const { return running_group_; }
  bool finished() const { return finished_; }
  bool waiting_for_modem() const { return waiting_for_modem_; }
  double time_zero() const { return time_zero_; }
  // The mode of the latest start or stop (-1 before any: 0 discharge, 1 charge).
  int32_t tested_mode() const { return tested_mode_; }
  const battery_row& row(int32_t i) const { return rows_[size_t(i)]; }

 private:
  void reset_rows(double now);

  int32_t running_group_ = 0, last_started_group_ = 0;
  double time_zero_ = 0, sample_gate_ = 0, progress_start_ = 0, last_sample_time_ = 0;
  bool waiting_for_modem_ = false, finished_ = false;
  int32_t tested_mode_ = -1;
  float progress_ = 0;
  std::string progress_text_;
  std::array<battery_row, kBatteryRows> rows_;
};

}  // namespace vz
