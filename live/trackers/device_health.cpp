/*
 * Waits for proof that devices restarted, fits the modem clock's drift and watches averaged RSSI
 * for low levels; the three trackers share no state. In the reset tracking, sent fills a slot, and
 * device events, uptime or stream frames free it through confirm. Its check has to be called
 * repeatedly, as it compares uptimes, ends overdue waits and posts the banner. The drift estimator
 * adds samples to running sums until mark_written starts a new fit. The RSSI detector turns each
 * sample into an event code, which event_text puts into words.
 */
#include "live/trackers/device_health.h"

#include <algorithm>
#include <cmath>

#include "base/settings/global_params.h"
#include "base/util/colors.h"
#include "base/util/text_format.h"
#include "live/live_links.h"
#include "live/stream/live_clock.h"

namespace vz {

namespace {

// Date-times count in days, so one second is 1/86400.
constexpr double kSecond = 1.0 / 86400.0;
constexpr uint32_t kOrange = 0xFF8000, kRed = 0xFF0000;

std::string n(int64_t v) { return std::to_string(v); }
std::string f1(double v) { return float_to_text(v, 1, false); }
std::string f2(double v) { return float_to_text(v, 2, false); }
// Whole milliseconds, so that a stepped clock's rounding does not move a limit.
double seconds_since(double t, double now) { return double(std::llround((now - t) * kMsPerDay)) / 1000.0; }
// The banner colours are RGB; the map's lists take 0x00BBGGRR.
uint32_t rgb_to_bgr(uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

}  // namespace

// ---- Reset tracking ----------------------------------------------------------------

void reset_tracker::banner_set(const std::string& text, uint32_t rgb, double seconds) {
  // The journal gets the text once, here; check posts the same banner to the map again and again
  // until its end time.
  live_links().journal->journal("RESET: " + text);
  banner_.text = text;
  banner_.rgb = rgb;
  banner_.until = live_now() + seconds * kSecond;
}

// A repeated command for the same address and port kind restarts its own wait. Otherwise the first
// free slot is taken, and with all eight busy slot 0 is overwritten, which ends its earlier wait
// without a result.
void reset_tracker::sent(int32_t address, const std::string& name, bool usb) {
  slot* chosen = nullptr;
  for (slot& s : slots_)
    if (s.active && s.address == address && s.usb == usb) {
      chosen = &s;
      break;
    }
  if (!chosen)
    for (slot& s : slots_)
      if (!s.active) {
        chosen = &s;
        break;
      }
  if (!chosen) chosen = &slots_[0];
  slot& s = *chosen;
  s.active = true;
  s.address = address;
  s.name = name.substr(0, 255);
  s.usb = usb;
  s.sent = live_now();
  int32_t d0 = 0;
  // Remembered so that the uptime is later read from device 0's row and not from another device
  // with the same address.
  s.main_unit = !usb && devices->device0_address(d0) && d0 == address;
  // Two seconds longer than the timeout, so the banner is still up when check replaces it with the
  // result.
  banner_set("Reset " + s.name + ": sent - waiting for the device to restart", kOrange,
             double(gparams().reset_confirm_timeout_s) + 2);
  devices->beep();
}

void reset_tracker::confirm(slot& s) {
  banner_set("Reset " + s.name + ": done - the device restarted", kColourGreen, 5);
  s.active = false;
}

void reset_tracker::on_device_event(int32_t address) {
  for (slot& s : slots_)
    if (s.active && !s.usb && s.address == address) confirm(s);
}

void reset_tracker::on_usb_units_refreshed() {
  for (slot& s : slots_)
    if (s.active && s.usb) confirm(s);
}

// A restart fits when the uptime is no longer than the time since the command, with 1 s of
// tolerance. Sent 10 s ago, an uptime of 8 s confirms (11 >= 8) and one of 300 s does not. A
// negative uptime is ignored.
void reset_tracker::on_usb_uptime(double uptime_s) {
  if (uptime_s < 0) return;
  const double now = live_now();
  for (slot& s : slots_)
    if (s.active && s.usb && double(std::llround(seconds_since(s.sent, now))) + 1 >= uptime_s) confirm(s);
}

void reset_tracker::on_stream_frame(int32_t address, int32_t counter) {
  if (address < 0 || address > 255) return;
  const double now = live_now();
  double& last = frame_time_[size_t(address)];
  int32_t& last_counter = frame_counter_[size_t(address)];
  // 0 means no earlier frame, so the first frame of an address cannot show a gap.
  if (last != 0) {
    const double gap = seconds_since(last, now);
    // A break in the stream, or a frame counter that started again near 0.
    const bool restarted =
        gap > 0.5 || (counter >= 0 && gap > 0.3 && counter < 400 && int64_t(last_counter) > int64_t(counter) + 400);
    // The last frame before the gap must be no older than about 1 s before the command; a silence
    // that began earlier proves nothing. With the command at 100 s and the next frame at 101 s, a
    // last frame at 99.5 s confirms and one at 90 s does not.
    if (restarted)
      for (slot& s : slots_)
        if (s.active && !s.usb && s.address == address && s.sent - kSecond < last) confirm(s);
  }
  // A negative counter leaves the stored one alone, but the frame time still moves on.
  if (counter >= 0) last_counter = counter;
  last = now;
}

double reset_tracker::stream_frame_last_time(int32_t address) const {
  return address < 0 || address > 255 ? 0 : frame_time_[size_t(address)];
}

void reset_tracker::on_main_unit_restart() {
  int32_t d0 = 0;
  if (!devices->device0_address(d0)) return;
  for (slot& s : slots_)
    if (s.active && !s.usb && s.address == d0) confirm(s);
}

// Uptimes are compared before the timeouts, so a slot confirmed in this pass is not also reported
// as overdue. USB slots skip the uptime step, as on_usb_uptime handles them, but they do time out
// here.
void reset_tracker::check() {
  const double now = live_now();
  for (slot& s : slots_) {
    if (!s.active || s.usb) continue;
    double uptime = 0, changed = 0;
    if (!devices->uptime(s.address, s.main_unit, uptime, changed)) continue;
    const double e = seconds_since(s.sent, now);
    // The uptime row must have changed after the command, and the uptime must fit into the time
    // since. Sent 20 s ago, changed 3 s ago and uptime 15 s confirms; an uptime of 4000 s is still
    // the old run.
    if (e > 2 && e > changed && e + 1 >= uptime) confirm(s);
  }
  const int32_t timeout = gparams().reset_confirm_timeout_s;
  for (slot& s : slots_) {
    if (!s.active || seconds_since(s.sent, now) <= timeout) continue;
    std::string line = "RESET: " + s.name + " unconfirmed";
    if (!s.usb) {
      double uptime = 0, changed = 0;
      line += devices->uptime(s.address, s.main_unit, uptime, changed)
                  ? " (uptime check: uptime " + n(std::llround(uptime)) + " s, updated " + n(std::llround(changed)) +
                        " s ago)"
                  : " (uptime check: no record of the device)";
    }
    live_links().journal->journal(line);
    banner_set("Reset " + s.name + ": NOT confirmed - the device did not restart within " + n(timeout) + " s", kRed, 10);
    s.active = false;
  }
  if (live_links().map->view_exists() && !banner_.text.empty() && now < banner_.until)
    live_links().messages->post_message(message_list::left, kBannerSlot, banner_.text, 1, rgb_to_bgr(banner_.rgb));
}

int reset_tracker::active_slots() const {
  return int(std::count_if(slots_.begin(), slots_.end(), [](const slot& s) { return s.active; }));
}

void reset_tracker::reset() {
  slots_ = {};
  banner_ = {};
  frame_time_.fill(0);
  frame_counter_.fill(0);
}

reset_tracker& reset_tracking() {
  static reset_tracker t;
  return t;
}

double stream_frame_last_time(int32_t address) { return reset_tracking().stream_frame_last_time(address); }

// ---- Clock drift -------------------------------------------------------------------

void clock_drift_estimator::sample(int64_t modem_ms, int64_t pc_ms) {
  std::lock_guard<std::mutex> g(lock_);
  const double y = double(stamp_sub(modem_ms, pc_ms));
  // The first sample after mark_written is kept apart as the step, for first_sample to hand out.
  if (first_pending_) {
    first_pending_ = false;
    step_available_ = true;
    step_pc_ = pc_ms;
    step_difference_ = y;
  }
  fit& f = fit_;
  // A PC clock that went back before the fit's start begins a new fit, which keeps x from being
  // negative.
  if (f.samples == 0 || pc_ms < f.t0) {
    f = fit{};
    f.t0 = pc_ms;
  }
  // Taken from the fit's start because squares of full Unix milliseconds would exceed what a
  // double holds exactly.
  const double x = double(pc_ms - f.t0);
  f.sx += x;
  f.sy += y;
  f.sxx += x * x;
  f.sxy += x * y;
  f.last = pc_ms;
  ++f.samples;
  f.valid = false;
  // A line through few or closely spaced samples would mostly show delay jitter, so drift waits
  // for 10 samples over 2 s.
  if (f.samples >= 10 && f.last - f.t0 >= 2000) {
    const double n = f.samples;
    const double den = n * f.sxx - f.sx * f.sx;
    if (den > 0) {
      // The least-squares slope is in ms per ms, and 1e6 makes it ppm: a difference growing by 1
      // ms in 20000 ms is 0.00005, or 50 ppm.
      f.drift = (n * f.sxy - f.sx * f.sy) / den * 1e6;
      f.valid = true;
    }
  }
}

void clock_drift_estimator::mark_written(int64_t pc_ms) {
  std::lock_guard<std::mutex> g(lock_);
  // The last valid drift is kept, so ppm still has an answer while the new fit gathers samples. A
  // fit that is not yet valid leaves the older kept value in place.
  if (fit_.valid) {
    kept_valid_ = true;
    kept_drift_ = fit_.drift;
  }
  fit_ = fit{};
  ++writes_;
  first_pending_ = true;
  write_time_ = pc_ms;
  step_available_ = false;
}

bool clock_drift_estimator::known() const {
  std::lock_guard<std::mutex> g(lock_);
  return fit_.valid || kept_valid_;
}

// 0 also stands for "no estimate"; known tells the two apart.
double clock_drift_estimator::ppm() const {
  std::lock_guard<std::mutex> g(lock_);
  return fit_.valid ? fit_.drift : kept_valid_ ? kept_drift_ : 0;
}

int32_t clock_drift_estimator::samples() const {
  std::lock_guard<std::mutex> g(lock_);
  return fit_.samples;
}

int64_t clock_drift_estimator::span_ms() const {
  std::lock_guard<std::mutex> g(lock_);
  return fit_.samples > 0 ? fit_.last - fit_.t0 : 0;
}

int32_t clock_drift_estimator::writes() const {
  std::lock_guard<std::mutex> g(lock_);
  return writes_;
}

// The outputs are filled in either case, but true comes once per step, because reading clears the
// flag.
bool clock_drift_estimator::first_sample(int64_t& write_time, int64_t& step_pc, double& step_difference) {
  std::lock_guard<std::mutex> g(lock_);
  write_time = write_time_;
  step_pc = step_pc_;
  step_difference = step_difference_;
  const bool available = step_available_;
  step_available_ = false;
  return available;
}

void clock_drift_estimator::reset() {
  std::lock_guard<std::mutex> g(lock_);
  fit_ = fit{};
  kept_valid_ = false;
  kept_drift_ = 0;
  writes_ = 0;
  first_pending_ = false;
  write_time_ = 0;
  step_available_ = false;
  step_pc_ = 0;
  step_difference_ = 0;
}

clock_drift_estimator& clock_drift() {
  static clock_drift_estimator c;
  return c;
}

// ---- RSSI low ----------------------------------------------------------------------

void rssi_low_detector::configure(int32_t threshold_dbm, double time_constant_s, double width_db, double dwell_s) {
  threshold_ = threshold_dbm;
  // sample divides by the time constant, so it must stay above 0. Records are kept, and new
  // settings act from the next sample on.
  tau_ = std::max(time_constant_s, 0.001);
  width_ = std::max(width_db, 0.0);
  dwell_ = std::max(dwell_s, 0.0);
}

// A soft step around the threshold: with -75 dBm and width 3, -75 gives 0.5, -78 gives 0.73 and
// -72 gives 0.27. The clamp bounds the exponent, and width 0 avoids the division.
double rssi_low_detector::membership(double dbm) const {
  if (width_ <= 0) return dbm < threshold_ ? 1 : 0;
  const double z = std::clamp((dbm - threshold_) / width_, -50.0, 50.0);
  return 1.0 / (1.0 + std::exp(z));
}

int32_t rssi_low_detector::sample(int32_t address, int32_t dbm, double clock_s) {
  record& r = records_[size_t(std::clamp(address, 0, 255))];
  double k = 0;
  if (!r.seen) {
    r.seen = true;
    r.average = dbm;
    r.below = false;
    r.samples = 0;
    r.state = membership(dbm);
    r.pending = false;
  } else {
    // A clock that went back counts as no elapsed time.
    k = 1.0 - std::exp(-std::max(0.0, clock_s - r.last_time) / tau_);
    // The weight follows the elapsed time, not the number of samples. With a time constant of 30 s
    // and a 30 s gap k is 0.63, so an average of -70 moves to about -76.3 on a sample of -80.
    r.average += (dbm - r.average) * k;
  }
  r.last = dbm;
  r.last_time = clock_s;
  ++r.samples;
  // Kept so that an event is returned only by the sample that changes the flag.
  const bool was_below = r.below;
  if (width_ <= 0) {
    r.below = threshold_ > r.average;
    r.state = r.below ? 1 : 0;
    r.pending = false;
  } else {
    // The first sample has already set the state, and its k is 0.
    if (r.samples > 1) r.state += (membership(dbm) - r.state) * k;
    // A state back on the flag's side cancels the wait, so the dwell has to be unbroken.
    if ((r.state > 0.5) == r.below) {
      r.pending = false;
    } else if (!r.pending) {
      r.pending = true;
      // Set only when the wait begins. With a dwell of 10 s, a state that crosses 0.5 at 100 s and
      // stays there flips the flag at the first sample from 110 s on.
      r.pending_since = clock_s;
    }
    if (r.pending && clock_s - r.pending_since >= dwell_) {
      r.below = !r.below;
      r.pending = false;
    }
  }
  if (r.below && !was_below) {
    ++r.below_events;
    return kRssiBelow;
  }
  if (!r.below && was_below) {
    ++r.recovered_events;
    return kRssiRecovered;
  }
  return kRssiNothing;
}

// Reads the record as it is now, so call it before the next sample of that address changes the
// average and state.
std::string rssi_low_detector::event_text(int32_t address, int32_t event) const {
  const record& r = of(address);
  const std::string suffix =
      width_ <= 0 ? "" : ", width " + f1(width_) + " dB, held " + f1(dwell_) + " s, state " + f2(r.state);
  if (event == kRssiBelow)
    return "RSSI n" + n(address) + ": " + f1(r.average) + " dBm below " + n(threshold_) + " (" + n(std::llround(tau_)) +
           " s" + suffix + ")";
  if (event == kRssiRecovered)
    return "RSSI n" + n(address) + ": recovered (" + f1(r.average) + " dBm above " + n(threshold_) + suffix + ")";
  return "";
}

std::string rssi_low_detector::status_text(double clock_s) const {
  std::string t = "rssi status: threshold=" + n(threshold_) + " dBm time_constant=" + f1(tau_) + " s width=" + f1(width_) +
                  " dB dwell=" + f1(dwell_) + " s";
  t += " (rssi_low_dbm / rssi_low_event_s / rssi_low_width_db / rssi_low_dwell_s; every streamed telemetry frame, "
       "data code 6,";
  t += " of every device: membership 1/(1+exp((sample-threshold)/width)) integrated with the time constant into the "
       "state 0..1,";
  t += " below when the state held above 0.5 for the dwell; width 0 = the hard compare of the average)";
  bool any = false;
  for (int a = 0; a < 256; ++a) {
    const record& r = records_[size_t(a)];
    // Addresses without a sample are left out, so the closing line appears only when no record has
    // been used.
    if (!r.seen) continue;
    any = true;
    t += "\r\n  n" + n(a) + ": avg=" + f1(r.average) + " dBm last=" + n(r.last) + " dBm age=" +
         f1(clock_s - r.last_time) + " s samples=" + n(r.samples) + " state=" + (r.below ? "below" : "ok") +
         " below_share=" + f2(r.state) + " events: below=" + n(r.below_events) +
         " recovered=" + n(r.recovered_events);
  }
  if (!any) t += "\r\n  (no device has streamed telemetry yet)";
  return t;
}

rssi_low_detector& rssi_low() {
  static rssi_low_detector d;
  return d;
}

}  // namespace vz
