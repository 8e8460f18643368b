#include "diagnostics/radio/spectrum_scan.h"

#include <cmath>

#include "base/util/text_format.h"

namespace vz {

namespace {
// A sweep of 10..1000 MHz at the finest step (0.01 MHz) stays well below this.
constexpr size_t kPointsMax = 200000;
}  // namespace

std::vector<scan_point> scan_points(float start, float finish, float step) {
  std::vector<scan_point> out;
  if (!(step > 0) || !std::isfinite(start) || !std::isfinite(finish)) return out;
  for (float f = start; f <= finish && out.size() < kPointsMax; f = float(double(f) + double(step)))
    out.push_back({f, kScanPointStartDbm});
  return out;
}

void spectrum_scan::rebuild(float start, float finish, float step) { points_ = scan_points(start, finish, step); }

void spectrum_scan::set_running(bool on, bool send_stop) {
  running_ = on;
  awaiting_ = 0;
  if (on) {
    current_ = 0;
    acknowledged_ = -1;
    sample_taken_ = false;
    stop_sent_ = false;
  } else if (send_stop) {
    stop_sent_ = devices_.send_radio_scan(0.0f, kRadioScanMode);
  }
}

int32_t spectrum_scan::sample(int32_t rssi_dbm) {
  if (!running_) return -1;
  int32_t taken = -1;
  if (acknowledged_ == current_) {
    sample_taken_ = true;
    if (in_list(current_)) {
      points_[size_t(current_)].rssi_dbm = float(rssi_dbm);
      taken = current_;
    }
    advance();
  }
  if (!in_list(current_)) {
    current_ = 0;
    return taken;
  }
  // One command at a time: an answer that came for an earlier copy of the command would
  // otherwise count as the device being at a later point.
  if (awaiting_ > 0 && awaiting_ < kResendAfterSamples) {
    ++awaiting_;
    return taken;
  }
  awaiting_ = 0;
  if (devices_.has_target() && devices_.send_radio_scan(points_[size_t(current_)].frequency_mhz, kRadioScanMode))
    awaiting_ = 1;
  return taken;
}

void spectrum_scan::acknowledged() {
  awaiting_ = 0;
  acknowledged_ = current_;
  // The stop goes out once: its own answer comes back here and must not send it again.
  if (!running_ && !stop_sent_ && devices_.has_target())
    stop_sent_ = devices_.send_radio_scan(0.0f, kRadioScanMode);
}

void spectrum_scan::failed() {
  awaiting_ = 0;
  advance();
}

void spectrum_scan::advance() {
  ++current_;
  if (current_ >= int32_t(points_.size())) current_ = 0;
  sample_taken_ = false;
}

rssi_range rssi_range_after_edit(rssi_range r, bool min_edited) {
  if (r.max_dbm < r.min_dbm) {
    if (min_edited) {
      r.max_dbm = 0;
    } else {
      r.min_dbm = -100;
    }
  }
  return r;
}

std::string radio_spectrum_picture_name(const std::string& date, int32_t address, int32_t counter) {
  return "radio_spectrum_" + date + "_n" + int_to_str_pad2(address) + "_" + int_to_str_pad3(counter) + ".png";
}

int32_t& radio_spectrum_picture_counter() {
  static int32_t counter = 0;
  return counter;
}

}  // namespace vz
