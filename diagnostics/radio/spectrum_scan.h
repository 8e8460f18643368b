// The radio spectrum scan: the selected unit is tuned to one frequency after another
// with the radio scan command, and device 0's RSSI in the state data that follows each
// acknowledged command becomes that frequency's sample. The sweep repeats until stopped.
// Also the RSSI range rule of the chart and the names of the scan's pictures. Plain C++;
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics/radio/radio_links.h"

namespace vz {

constexpr uint8_t kRadioScanMode = 10;
constexpr float kScanPointStartDbm = -80.0f;

struct scan_point {
  float frequency_mhz = 0;
  float rssi_dbm = kScanPointStartDbm;
};

// start, start + step, ... up to finish (included), each at -80 dBm; each sum formed in
// double precision and kept in single. Empty when start lies above finish or the step is
// not positive.
std::vector<scan_point> scan_points(float start, float finish, float step);

class spectrum_scan {
 public:
  explicit spectrum_scan(radio_devices& devices) : devices_(devices) {}

  void rebuild(float start, float finish, float step);
  const std::vector<scan_point>& points() const { return points_; }

  // Starting resets the position and sends nothing; stopping with send_stop sends the
  // stop command (frequency 0) to the target. The caller checks for a target.
  void set_running(bool on, bool send_stop);
  bool running() const { return running_; }

  // Device 0's RSSI from a state-data answer. Answers the index of the point that took
  // the sample (-1 none): its value and the current-point marker are to be redrawn.
  int32_t sample(int32_t rssi_dbm);
  // The scan command was answered: with success, the device is at the current point
  // (after a stop, the stop command goes out once more); without, the point is skipped.
  void acknowledged();
  void failed();
  // The next point, wrapping to the first after the last.
  void advance();

  int32_t current() const { return current_; }
  int32_t acknowledged_index() const { return acknowledged_; }
  bool sample_taken() const { return sample_taken_; }

  // A command waits for its answer this many samples before it is sent again (a command
  // the queue dropped never answers).
  static constexpr int32_t kResendAfterSamples = 5;

 private:
  bool in_list(int32_t i) const { return i >= 0 && i < int32_t(points_.size()); }

  radio_devices& devices_;
  std::vector<scan_point> points_;
  bool running_ = false;
  int32_t current_ = 0;
  int32_t acknowledged_ = -1;
  bool sample_taken_ = false;
  int32_t awaiting_ = 0;     // samples since the command in flight went out; 0 none
  bool stop_sent_ = false;   // the stop after the scan ended went out
};

// The chart's RSSI range after one of its ends was edited: a maximum below the minimum
// puts the other end back to its default (the maximum to 0 after a minimum edit, the
// minimum to -100 after a maximum edit).
struct rssi_range {
  int32_t min_dbm = -100;
  int32_t max_dbm = 0;
  bool operator==(const rssi_range&) const = default;
};
rssi_range rssi_range_after_edit(rssi_range r, bool min_edited);

// "radio_spectrum_" + date + "_n" + address (2 digits at least) + "_" + counter (3 digits
// at least) + ".png".
std::string radio_spectrum_picture_name(const std::string& date, int32_t address, int32_t counter);
// Numbers the scan's pictures for the whole run, from 0.
int32_t& radio_spectrum_picture_counter();

}  // namespace vz
