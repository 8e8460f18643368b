/*
 * Keeps one record per device address, 0 to 255, and works out from it what the recorder in that
 * device is doing. Switch read-backs, drained rows, IMU periods and positions update the record,
 * and status_locked turns it into a recorder_status whenever one is asked for. act checks such a
 * status, sends a write through the caller's writer and then notes the expected state, which a
 * later read-back replaces. The text functions at the end work from a finished status and never
 * touch the records. Times are live_now() values in days, where 0 means not set, and one mutex
 * guards all records.
 */
#include "live/trackers/recorder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/settings/global_params.h"
#include "base/util/text_format.h"
#include "live/stream/live_clock.h"

namespace vz {

namespace {

// Milliseconds that ms_since gives for a time that was never set. It is larger than any real
// limit, so an unset time fails every "within the limit" test and passes every "longer ago than"
// test without a case of its own.
constexpr double kNever = 1e12;
// The defaults of the fusion parameter table for a new record.
constexpr double kDefaultMoveM = 0.05, kDefaultQuietS = 4.0, kDefaultMarginS = 2.0;

// Whole milliseconds, so that a stepped clock's rounding does not move a limit.
double ms_since(double t, double now) { return t == 0 ? kNever : double(std::llround((now - t) * kMsPerDay)); }
// records_ is indexed directly by address, so existing, input and act check the range before
// anything else.
bool valid_address(int32_t a) { return a >= 0 && a <= 255; }

std::string n(int64_t v) { return std::to_string(v); }
std::string F(double v) { return float_to_text(v, 1, false); }
// Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int64_t whole(double v) { return std::llround(v); }
// Seconds in a fixed width of five characters, so that a countdown does not jump about: 7.4 gives
// "   7s", and -120 is clamped to " -99s".
std::string S4(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%4llds", static_cast<long long>(std::clamp<int64_t>(whole(v), -99, 999)));
  return b;
}
// Thousands with a "k", padded on the left to at least five characters so that the width stays
// steady while the number grows.
std::string K(int64_t v) {
  std::string t = float_to_text(double(v) / 1000.0, 1, false) + "k";
  if (t.size() < 5) t.insert(0, 5 - t.size(), ' ');
  return t;
}
// printf with whole numbers: every number given to a "%d" pattern is rounded.
template <class... Args>
std::string P(const char* pattern, Args... values) {
  // Each value is cast to long long, so patterns must use %lld with at most a width. The cast
  // drops a fraction, which is why callers pass floating values through whole() first. Text beyond
  // 95 characters is cut.
  char b[96];
  std::snprintf(b, sizeof b, pattern, static_cast<long long>(values)...);
  return b;
}

// Rows the recorder produces per second: one per IMU period plus the auxiliary records. A period
// of 2 ms gives 500 plus the auxiliary rate. A period of 0 means none was measured and takes the
// configured default, and the floor of 1 ms keeps the division valid if that default is 0.
double rows_per_second(int32_t period) {
  const global_params& g = gparams();
  const int32_t p = period > 0 ? period : g.imurec_imu_period_ms_default;
  return 1000.0 / double(std::max(p, 1)) + g.imurec_aux_records_per_s;
}

}  // namespace

// State values start at 1, so the table is read at s - 1 and its order must follow the values of
// recorder_state. 0 and anything above 8 give "unknown".
std::string recorder_state_name(recorder_state s) {
  static const char* names[] = {"off", "recording", "near end", "draining", "full", "done", "held", "paused"};
  return s >= 1 && s <= 8 ? names[s - 1] : "unknown";
}

// Looks a record up without creating it, for readers and for disarm_start. The caller must hold
// lock_, and the pointer should not be used after it is released.
device_recorder::record* device_recorder::existing(int32_t address) {
  if (!valid_address(address)) return nullptr;
  record& r = records_[size_t(address)];
  return r.created ? &r : nullptr;
}

// Like existing, but creates the record with the default fusion parameters on first use and stamps
// touched, which last_active_device compares. Null only for an address out of range. The caller
// must hold lock_.
device_recorder::record* device_recorder::input(int32_t address) {
  if (!valid_address(address)) return nullptr;
  record& r = records_[size_t(address)];
  if (!r.created) {
    r = record{};
    r.created = true;
    r.move_scale = kDefaultMoveM;
    r.quiet = kDefaultQuietS;
    r.margin = kDefaultMarginS;
  }
  r.touched = live_now();
  return &r;
}

// Takes the device's own report as the truth: it ends a pending write and the predicted state of a
// button press. Start and stop times change only when a bit changes, so repeated read-backs with
// the same bits do not restart a record.
void device_recorder::note_switch_readback(int32_t address, bool switch_on, bool manual, bool stop_bit, bool drain_bit) {
  std::lock_guard<std::mutex> g(lock_);
  record* r = input(address);
  if (!r) return;
  const double now = live_now();
  // A switch that was never read counts as off, so a first read-back that says "on" starts a
  // record dated now, or halfway to a pending write.
  const bool was_on = r->switch_read && r->switch_on;
  const bool had_stop = r->switch_read && r->stop_bit;
  const bool had_drain = r->switch_read && r->drain_bit;
  r->switch_read = r->seen = true;
  r->switch_on = switch_on;
  r->manual = manual;
  r->stop_bit = stop_bit;
  r->drain_bit = drain_bit;
  // A write's effect is dated halfway between the write and its read-back.
  const double effect = r->write_pending && r->write_time != 0 ? (r->write_time + now) / 2 : now;
  // Only the change from clear to set is dated. status_locked measures from here how long the
  // drain bit has stood without any row arriving.
  if (drain_bit && !had_drain) r->drain_bit_seen = now;
  if (stop_bit && switch_on) {
    // Overwrites the provisional time that set_state noted at the press. With a write at 10 s and
    // its read-back at 12 s, the stop is dated 11 s.
    if (!had_stop) r->stop_time = effect;
  } else {
    r->stop_time = 0;
  }
  const bool turned_on = switch_on && !was_on;
  if (turned_on) r->start_time = effect;
  if (!switch_on) r->start_time = 0;
  r->pressed = 0;
  // A fresh start and every "off" drop the row count and drain flags of the previous record. An
  // "on" that was already on keeps them, or a running drain would lose its count at each
  // read-back.
  if (turned_on || !switch_on) {
    r->drain_done = false;
    r->draining = false;
    r->rows = 0;
  }
  r->write_pending = false;
}

// Opens the wait for a read-back. While it lasts, status_locked shows the pressed state, start_due
// stays false and act refuses some actions.
void device_recorder::note_write(int32_t address) {
  std::lock_guard<std::mutex> g(lock_);
  record* r = input(address);
  if (!r) return;
  r->write_pending = true;
  r->write_time = live_now();
}

void device_recorder::set_device_params(int32_t address, double move_m, double quiet_s, double margin_s) {
  std::lock_guard<std::mutex> g(lock_);
  record* r = input(address);
  if (!r) return;
  // Values that make no sense keep the earlier setting. Zero is accepted for the margin alone,
  // since a move scale or quiet time of 0 would break the roll detection.
  if (move_m > 0) r->move_scale = move_m;
  if (quiet_s > 0) r->quiet = quiet_s;
  if (margin_s >= 0) r->margin = margin_s;
}

// Ends an automatic drain once no row has come for longer than the configured gap. Manual drains
// are left open, so a stalled one stays visible. It runs only when a row arrives or a status is
// asked for, and the caller must hold lock_.
void device_recorder::gap_check(record& r, double now) {
  if (r.manual || !r.draining || ms_since(r.last_row_time, now) <= gparams().imurec_drain_gap_ms) return;
  r.draining = false;
  r.last_drain_rows = r.rows;
  // Measured up to the last row and not to now, so the silent gap does not lengthen the drain.
  r.last_drain_seconds = float((r.last_row_time - r.drain_start) * 86400.0);
}

void device_recorder::note_drained_row(int32_t address, int32_t kind) {
  std::lock_guard<std::mutex> g(lock_);
  record* r = input(address);
  if (!r) return;
  const double now = live_now();
  r->seen = true;
  // Kind 254 is the end marker: it closes the drain and is not counted as a row. The totals are
  // saved only if a drain was open, so a repeated marker keeps the earlier ones.
  if (kind == 254) {
    if (r->draining) {
      r->last_drain_rows = r->rows;
      r->last_drain_seconds = float((now - r->drain_start) * 86400.0);
    }
    r->draining = false;
    r->drain_done = true;
    return;
  }
  // Must come before the draining test: after a long pause in automatic mode it closes the old
  // drain, so this row opens a new one and does not extend the old count.
  gap_check(*r, now);
  if (!r->draining) {
    r->draining = true;
    r->drain_start = now;
    r->rows = 0;
    ++r->drains;
  }
  r->last_row_time = now;
  ++r->rows;
  r->row_times[size_t(r->ring_index)] = now;
  // Only the newest 512 row times are kept, so the one-second rate in status_locked cannot read
  // higher than 512.
  r->ring_index = (r->ring_index + 1) % 512;
}

void device_recorder::note_imu_period(int32_t address, int32_t period_ms) {
  std::lock_guard<std::mutex> g(lock_);
  record* r = input(address);
  if (!r) return;
  r->seen = true;
  // A period outside 1 to 15 ms is ignored and the last good one stays, because the ring length in
  // seconds is computed from it.
  if (period_ms >= 1 && period_ms <= 15) r->imu_period = period_ms;
}

// Detects motion rolls from successive positions. The first position only sets the base point,
// since there is no step to measure yet.
void device_recorder::note_position(int32_t address, double x, double y) {
  std::lock_guard<std::mutex> g(lock_);
  record* r = input(address);
  if (!r) return;
  const double now = live_now();
  if (r->position_known) {
    const double dx = x - r->last_x, dy = y - r->last_y;
    const double d2 = dx * dx + dy * dy;
    const double m = r->move_scale > 0 ? r->move_scale : 0.001;
    // Maps the step to 0..1: a step equal to the move scale gives 0.5, one three times as long
    // gives 0.9.
    const double s = d2 / (m * m + d2);
    // Moves the score halfway to the new value, so one jump does not start a roll by itself. From
    // 0, two steps of 0.9 give 0.45 and then 0.675, and only the second passes the 0.5 limit
    // below.
    r->motion_score += 0.5 * (s - r->motion_score);
  }
  r->last_x = x;
  r->last_y = y;
  r->position_known = true;
  // Two limits keep a roll from flickering: it starts above 0.5 and can end only below 0.05. In
  // between it goes on, but last_motion stands still, so the quiet time is already running.
  if (r->motion_score > 0.5) {
    if (r->motion_start == 0) r->motion_start = now;
    r->last_motion = now;
  } else if (r->motion_start != 0 && r->motion_score < 0.05 && ms_since(r->last_motion, now) > r->quiet * 1000) {
    // A roll ends only on a position that comes after the quiet time.
    r->roll_seconds = (r->last_motion - r->motion_start) * 86400.0;
    r->motion_start = 0;
  }
}

// Notes the state a button press should lead to, before the device confirms it. act calls this
// only after the writer accepted the write. Status shows it only while note_write's pending flag
// is set and the press is younger than the write timeout.
void device_recorder::set_state(int32_t address, recorder_state state) {
  std::lock_guard<std::mutex> g(lock_);
  record* r = input(address);
  if (!r) return;
  const double now = live_now();
  r->pressed = state;
  r->press_time = now;
  if (state == kRecOff || state == kRecRecording) {
    r->start_time = state == kRecRecording ? now : 0;
    r->stop_time = 0;
    r->drain_done = r->draining = false;
    r->rows = 0;
  } else if (state == kRecHeld && r->stop_time == 0) {
    r->stop_time = now;
  }
}

void device_recorder::arm_start(int32_t address) {
  std::lock_guard<std::mutex> g(lock_);
  if (record* r = input(address)) r->start_armed = true;
}

void device_recorder::disarm_start(int32_t address) {
  std::lock_guard<std::mutex> g(lock_);
  if (record* r = existing(address)) r->start_armed = false;
}

// True once the OFF half of a restart is confirmed: the switch was read as off and no write is
// waiting. Without the pending test, an old "off" reading could send ON too early.
bool device_recorder::start_due(int32_t address) {
  std::lock_guard<std::mutex> g(lock_);
  const record* r = existing(address);
  return r && r->start_armed && r->switch_read && !r->switch_on && !r->write_pending;
}

// Not a pure read: the gap check inside may close an automatic drain. An address without a record
// gives a default status and creates nothing.
recorder_status device_recorder::get_status(int32_t address) {
  std::lock_guard<std::mutex> g(lock_);
  return status_locked(address, live_now());
}

// Builds the whole status for one moment; the caller holds lock_ and passes the time, so all ages
// in it agree. The figures come first because the state is chosen from them further down.
recorder_status device_recorder::status_locked(int32_t address, double now) {
  recorder_status st;
  st.address = address;
  record* rp = existing(address);
  if (!rp) return st;
  record& r = *rp;
  const global_params& g = gparams();
  gap_check(r, now);
  st.switch_read = r.switch_read;
  st.switch_on = r.switch_on;
  st.write_pending = r.write_pending;
  if (r.write_pending) {
    st.write_age = float(ms_since(r.write_time, now) / 1000.0);
    st.write_timed_out = st.write_age > g.imurec_write_timeout_s;
  }
  st.draining = r.draining;
  st.drains = r.drains;
  st.last_drain_rows = r.last_drain_rows;
  st.last_drain_seconds = r.last_drain_seconds;
  if (r.draining) {
    st.rows = r.rows;
    st.drain_seconds = float(ms_since(r.drain_start, now) / 1000.0);
    // The rate is the number of rows received in the last 1000 ms, so it falls to 0 one second
    // after the last row.
    st.rate = float(std::count_if(r.row_times.begin(), r.row_times.end(),
                                  [&](double t) { return t != 0 && ms_since(t, now) <= 1000; }));
  }
  st.motion_score = float(r.motion_score);
  st.imu_period = r.imu_period;
  const double rps = rows_per_second(r.imu_period);
  // Seconds of data the ring can hold at the current row rate. A faster IMU fills the same number
  // of records sooner.
  const double ring = double(g.imurec_capacity_records) / rps;
  st.ring_seconds = float(ring);
  // Longest roll that still fits with its quiet time and margin: a ring of 60 s with 4 s quiet and
  // 2 s margin leaves 54 s. The floor of 1 s keeps the fill division below valid for a very short
  // ring.
  const double usable = std::max(ring - r.quiet - r.margin, 1.0);
  st.usable_seconds = float(usable);
  st.rolling = r.motion_start != 0;
  const double roll_now = st.rolling ? ms_since(r.motion_start, now) / 1000.0 : 0.0;
  st.roll_seconds_now = float(roll_now);
  // Goes negative when the roll outlasts the usable time; the button shows that as "OVER". Only
  // fill is clamped.
  st.left_seconds = float(usable - roll_now);
  st.fill = float(std::clamp(roll_now / usable, 0.0, 1.0));
  // Remaining time at the drain's average speed: 3000 of 12000 rows after 10 s is 300 rows/s, so
  // 30 s are left. Without an estimate, a row or half a second of data, the field keeps its
  // default.
  auto seconds_left = [&](int32_t estimated) {
    if (estimated > 0 && st.drain_seconds > 0.5f && st.rows > 0)
      st.seconds_left = std::max(float(estimated - st.rows) / (float(st.rows) / st.drain_seconds), 0.0f);
  };
  if (r.draining) {
    // Expected size of an automatic drain: the last finished roll with a margin on both sides. A
    // 10 s roll with 2 s margins at 500 rows/s gives 7000 rows. Without a finished roll, the
    // previous drain's row count stands in.
    int64_t est = r.roll_seconds > 0 ? whole((2 * r.margin + r.roll_seconds) * rps)
                                     : (r.last_drain_rows > 0 ? r.last_drain_rows : 0);
    est = std::min<int64_t>(est, g.imurec_capacity_records);
    // Once more rows have come than expected the estimate is worthless, so 0 marks it as unknown
    // and the button shows rate and time instead.
    if (est < st.rows) est = 0;
    st.estimated_rows = int32_t(est);
    seconds_left(st.estimated_rows);
  }
  st.manual = r.manual;
  st.start_armed = r.start_armed;
  st.stop_bit = r.stop_bit;
  st.drain_bit = r.drain_bit;
  st.drain_done = r.drain_done;
  // Changes every half second. It is taken from the clock and not from a counter, so it does not
  // depend on how often a status is asked for.
  st.blink = (int64_t(std::floor(now * 86400.0 * 2)) & 1) != 0;
  const double elapsed = r.start_time != 0 ? ms_since(r.start_time, now) / 1000.0 : 0.0;
  st.elapsed = float(elapsed);
  st.ring_left = float(ring - elapsed);
  double held = 0;
  if (r.start_time != 0 && r.stop_time != 0)
    held = (r.stop_time - r.start_time) * 86400.0;
  else if (r.start_time != 0)
    held = elapsed;
  // A ring holds no more than its own length, so 90 s of recording in a 60 s ring count as 60 s.
  st.held_seconds = float(std::max(std::min(held, ring), 0.0));
  // Manual mode replaces the automatic estimate with one from the held seconds. It also runs when
  // rows came but no drain is open, so a paused record still shows its progress. Here the estimate
  // is raised to the rows received instead of being dropped.
  if (r.manual && (r.draining || r.rows > 0)) {
    st.rows = r.rows;
    if (r.drain_start != 0) st.drain_seconds = float(ms_since(r.drain_start, now) / 1000.0);
    int64_t est = std::min<int64_t>(whole(st.held_seconds * rps), g.imurec_capacity_records);
    est = std::max<int64_t>(est, st.rows);
    st.estimated_rows = int32_t(est);
    seconds_left(st.estimated_rows);
  }
  recorder_state s;
  // The order of these tests decides the state. In manual mode a finished drain wins, then the
  // drain bit, then rows without that bit, which means paused. A drain bit that brought no row
  // within the stale time counts as done, not as draining for ever. A record whose ring time has
  // run out reads as held even without the stop bit.
  if (!r.switch_read) {
    s = kRecUnknown;
  } else if (r.manual && r.switch_on) {
    if (r.drain_done)
      s = kRecDone;
    else if (r.drain_bit && (r.draining || r.rows > 0 || r.drain_bit_seen == 0 ||
                             ms_since(r.drain_bit_seen, now) < g.imurec_drain_stale_s * 1000.0))
      s = kRecDraining;
    else if (r.drain_bit)
      s = kRecDone;
    else if (r.draining || r.rows > 0)
      s = kRecPaused;
    else if (r.stop_bit || st.ring_left <= 0)
      s = kRecHeld;
    else
      s = kRecRecording;
  } else if (r.draining) {
    s = kRecDraining;
  } else if (!r.switch_on) {
    s = kRecOff;
  } else {
    // Reached only in automatic mode with the switch on and no drain running, so "near end" is
    // never derived for a manual record.
    s = st.left_seconds >= g.imurec_yellow_s ? kRecRecording : kRecNearEnd;
  }
  // Arriving rows prove a drain even if the switch has not been read yet.
  if (!r.switch_read && r.draining) s = kRecDraining;
  st.state = s;
  // Shows the pressed state at once instead of waiting for the device. It lapses at the timeout,
  // so a lost write falls back to the state last reported. The ring countdown starts at the press,
  // since start_time may still change with the read-back.
  if (r.pressed != 0 && r.write_pending && ms_since(r.press_time, now) < g.imurec_write_timeout_s * 1000.0) {
    st.pressed = st.state = r.pressed;
    if (r.pressed == kRecRecording) st.ring_left = float(ring - ms_since(r.press_time, now) / 1000.0);
  }
  return st;
}

// Address of the record touched last, or -1 if there is none. Records known only from writes or
// positions are skipped, because seen is set by read-backs, rows and IMU periods. On equal times
// the lowest address wins.
int32_t device_recorder::last_active_device() {
  std::lock_guard<std::mutex> g(lock_);
  int32_t best = -1;
  double best_time = 0;
  for (int32_t a = 0; a < 256; ++a) {
    const record& r = records_[size_t(a)];
    if (!r.created || !r.seen) continue;
    if (best < 0 || r.touched > best_time) {
      best = a;
      best_time = r.touched;
    }
  }
  return best;
}

// Checks an action against the current state, writes it and notes the expected result. It does not
// hold lock_ itself, because the methods it calls each take it and the mutex is not recursive; the
// writer therefore runs unlocked. On false, refusal is filled here or left to the writer.
bool device_recorder::act(recorder_action action, int32_t address, recorder_writer& writer, bool from_map,
                          std::string& refusal) {
  refusal.clear();
  if (!valid_address(address)) {
    refusal = "no device " + n(address);
    return false;
  }
  const recorder_status st = get_status(address);
  // From the map, a pending write blocks everything but reset and the second half of a restart;
  // elsewhere it blocks only start. Reset must get through at any time, and a write that timed out
  // blocks nothing.
  const bool refusable = from_map ? action != recorder_action::reset && action != recorder_action::armed_start
                                  : action == recorder_action::start;
  if (refusable && st.write_pending && !st.write_timed_out) {
    refusal = "a recorder write of device " + n(address) + " waits for its read-back";
    return false;
  }
  // A switch that was never read counts as off here, so start then writes ON directly and toggle
  // turns it on.
  const bool read_on = st.switch_read && st.switch_on;
  auto not_now = [&] {
    refusal = "the recorder of device " + n(address) + " is " + recorder_state_name(st.state);
    return false;
  };
  switch (action) {
    case recorder_action::start:
      if (!read_on) {
        if (!writer.set_fusion_block(address, true, 1, 0, refusal)) return false;
        disarm_start(address);
        set_state(address, kRecRecording);
      } else {
        // ON first goes OFF; the ON + manual write follows on the OFF read-back.
        if (!writer.set_fusion_block(address, false, 1, 0, refusal)) return false;
        // Armed only after the OFF write was accepted; otherwise a refused write would leave a
        // start waiting for some later "off".
        arm_start(address);
        set_state(address, kRecOff);
      }
      return true;
    case recorder_action::armed_start:
      if (!start_due(address)) return not_now();
      // Disarmed before the write, so a refused write is not tried again at every following check.
      disarm_start(address);
      if (!writer.set_fusion_block(address, true, 1, 0, refusal)) return false;
      set_state(address, kRecRecording);
      return true;
    case recorder_action::stop:
      if (!st.manual || st.state != kRecRecording) return not_now();
      if (!writer.set_fusion_block(address, true, 1, 1, refusal)) return false;
      set_state(address, kRecHeld);
      return true;
    case recorder_action::pause:
      if (!st.manual || st.state != kRecDraining) return not_now();
      if (!writer.set_fusion_block(address, true, 1, 1, refusal)) return false;
      set_state(address, kRecPaused);
      return true;
    case recorder_action::drain:
      if (!st.manual || (st.state != kRecRecording && st.state != kRecHeld && st.state != kRecPaused))
        return not_now();
      if (!writer.set_fusion_block(address, true, 1, 2, refusal)) return false;
      set_state(address, kRecDraining);
      return true;
    case recorder_action::reset:
      // Disarmed first and whatever the write gives, so a reset also cancels a restart that still
      // waits for its OFF read-back.
      disarm_start(address);
      if (!writer.set_fusion_block(address, false, -1, 0, refusal)) return false;
      set_state(address, kRecOff);
      return true;
    // This and the four actions below do not call set_state, so the shown state changes only with
    // the read-back.
    case recorder_action::toggle: return writer.set_fusion_block(address, !read_on, -1, -1, refusal);
    case recorder_action::switch_on: return writer.set_fusion_block(address, true, -1, -1, refusal);
    case recorder_action::switch_off: return writer.set_fusion_block(address, false, -1, -1, refusal);
    case recorder_action::manual: return writer.set_fusion_block(address, read_on, 1, -1, refusal);
    case recorder_action::automatic: return writer.set_fusion_block(address, read_on, 0, -1, refusal);
  }
  return false;
}

void device_recorder::reset() {
  std::lock_guard<std::mutex> g(lock_);
  records_ = {};
}

// One instance for the whole program, created on first use; C++ makes that first call safe from
// several threads.
device_recorder& recorder() {
  static device_recorder r;
  return r;
}

// ---- Texts -------------------------------------------------------------------------

std::string recorder_status_text(const recorder_status& s) {
  // The switch part tells a write still in its time limit from one that ran out. Mode, bits and
  // pressed state follow only after a first read-back, since before that they hold no reported
  // values.
  std::string sw = !s.switch_read ? "switch=not read" : s.switch_on ? "switch=on" : "switch=off";
  if (s.write_pending && !s.write_timed_out) sw += " (writing, " + F(s.write_age) + " s)";
  if (s.write_pending && s.write_timed_out) sw += " (write pending " + F(s.write_age) + " s - TIMED OUT, no read-back)";
  std::string t = "recorder addr=" + n(s.address) + " state=" + recorder_state_name(s.state) + " " + sw;
  if (s.switch_read) {
    t += s.manual ? " mode=manual" : " mode=auto";
    if (s.manual) t += std::string(" stop_bit=") + (s.stop_bit ? "1" : "0") + " drain_bit=" + (s.drain_bit ? "1" : "0");
    if (s.manual && s.state == kRecRecording)
      t += " ~elapsed=" + F(s.elapsed) + " s ~left=" + F(s.ring_left) + " s of ~" + F(s.ring_seconds) + " s (ring)";
    if (s.manual && s.state == kRecHeld) t += " HELD ~record=" + F(s.held_seconds) + " s (Drain or Reset)";
    if (s.start_armed) t += " (Start armed: ON goes out on the OFF read-back)";
    if (s.pressed != 0) t += " [pressed: " + recorder_state_name(s.pressed) + ", read-back pending]";
    if (s.manual && s.state == kRecPaused) t += " PAUSED rows=" + n(s.rows) + " of ~" + n(s.estimated_rows);
  }
  if (s.draining)
    t += " | DRAIN measured: rows=" + n(s.rows) + " rate=" + F(s.rate) + "/s for " + F(s.drain_seconds) + " s ~left=" +
         n(whole(s.seconds_left)) + " s of ~" + n(s.estimated_rows) + " rows (estimate)";
  else if (s.last_drain_rows < 1)
    t += " | no drain seen yet";
  else
    t += " | last drain measured: rows=" + n(s.last_drain_rows) + " in " + F(s.last_drain_seconds) +
         " s (drains=" + n(s.drains) + ")";
  t += std::string(" | ESTIMATE: roll=") + (s.rolling ? "yes" : "no") + " ~" + F(s.roll_seconds_now) + " s left ~" +
       F(s.left_seconds) + " s of ~" + F(s.usable_seconds) + " s (ring ~" + F(s.ring_seconds) + " s at IMU period ";
  t += s.imu_period > 0 ? n(s.imu_period) + " ms measured" : n(gparams().imurec_imu_period_ms_default) + " ms default";
  t += ", motion score " + float_to_text(s.motion_score, 2, false) + ")";
  return t;
}

// Texts for the three lines of the big button: state, main figure and detail. Each line is a list
// from the longest wording to the shortest, from which pick takes the first that fits.
std::array<std::string, 3> recorder_button_texts(const recorder_status& s, recorder_fit_test* fit) {
  using list = std::vector<std::string>;
  // Lists must not be empty. Without a fit test the longest text is used; if nothing fits, the
  // last one is returned anyway.
  auto pick = [fit](const list& candidates, bool big) {
    if (!fit) return candidates.front();
    for (const std::string& c : candidates)
      if (fit->fits(c, big)) return c;
    return candidates.back();
  };
  const std::string rovik = s.address < 0 ? "" : P("rovik %lld", s.address);
  const std::string rv = s.address < 0 ? "" : P("rv %lld", s.address);
  // With an estimate this shows rows of total, down to a percentage: 3000 of 12000 gives 25. The
  // 64-bit product cannot overflow, and the division is reached only with an estimate of at least
  // 1.
  const list progress = s.estimated_rows >= 1
                            ? list{P("%5lld/%5lld", s.rows, s.estimated_rows), K(s.rows) + "/" + K(s.estimated_rows),
                                   P("%3lld %%", int64_t(s.rows) * 100 / s.estimated_rows)}
                            : list{P("%3lld/s %3llds", whole(s.rate), whole(s.drain_seconds)), P("%3lld/s", whole(s.rate))};
  std::string big;
  list line2, line3;
  switch (s.state) {
    case kRecUnknown:
      big = "REC ?";
      line2 = {"not read"};
      line3 = {rovik, rv};
      break;
    case kRecOff:
      big = "OFF";
      line2 = s.start_armed ? list{"starting..", "start.."} : s.manual ? list{"press Start", "Start"} : list{"no record"};
      line3 = {rovik, rv};
      break;
    case kRecNearEnd:
      big = "SOON";
      line2 = s.left_seconds >= 0 ? list{"~" + S4(s.left_seconds) + " left", "~" + S4(s.left_seconds)}
                                  : list{"~   0s OVER", "OVER"};
      line3 = {P("roll ~%2llds", whole(s.roll_seconds_now)), P("~%2llds", whole(s.roll_seconds_now))};
      break;
    case kRecDraining:
      // A manual drain with no rows yet is still "sending". After 3 s a rate of 0 reads as
      // stalled, which matters because gap_check never closes a manual drain. A negative
      // seconds_left means unknown, so the row count is shown.
      big = "DRAIN";
      if (s.manual && s.rows == 0)
        line2 = {"sending..", "send.."};
      else if (s.manual && s.drain_seconds > 3 && s.rate == 0)
        line2 = {"stalled?", "stall?"};
      else if (s.seconds_left >= 0)
        line2 = {P("~%3llds left", whole(s.seconds_left)), P("~%3llds", whole(s.seconds_left))};
      else
        line2 = {P("%5lld rows", s.rows), P("%5lld", s.rows)};
      line3 = progress;
      break;
    case kRecDone:
      big = "DONE";
      line2 = {P("%5lld rows", s.last_drain_rows), K(s.last_drain_rows) + " rows", K(s.last_drain_rows)};
      line3 = {P("in %3llds", whole(s.last_drain_seconds)), P("%3llds", whole(s.last_drain_seconds))};
      break;
    case kRecHeld:
      big = "HELD";
      line2 = {"~" + S4(s.held_seconds) + " rec", "~" + S4(s.held_seconds)};
      line3 = {"click: send", "send?"};
      break;
    case kRecPaused:
      big = "PAUSED";
      line2 = s.estimated_rows < 1 ? list{P("%5lld rows", s.rows), P("%5lld", s.rows)} : progress;
      line3 = {"click: go on", "go on?"};
      break;
    // Mainly the recording state. Automatic mode counts down the usable time of a roll, manual
    // mode the time left in the ring.
    default:
      if (!s.manual) {
        big = s.rolling ? "ROLL" : "READY";
        line2 = {"~" + S4(s.left_seconds) + " left", "~" + S4(s.left_seconds)};
        line3 = s.rolling ? list{P("roll ~%2llds", whole(s.roll_seconds_now)), P("~%2llds", whole(s.roll_seconds_now))}
                          : list{P("~%3llds/roll", whole(s.usable_seconds)), P("~%3llds", whole(s.usable_seconds))};
      } else {
        big = "REC";
        line2 = {"~" + S4(s.ring_left) + " left", "~" + S4(s.ring_left)};
        line3 = {P("of ~%3llds", whole(s.ring_seconds)), "manual"};
      }
      break;
  }
  return {pick({big}, true), pick(line2, false), pick(line3, false)};
}

// A pending write hides the last read switch position, which may be about to change.
std::string recorder_switch_caption(const recorder_status& s) {
  if (s.write_pending) return s.write_timed_out ? "Rec: write?" : "Rec: busy";
  if (s.switch_read) return s.switch_on ? "Rec: on" : "Rec: off";
  return "Rec: ?";
}

std::string recorder_start_stop_caption(const recorder_status& s) {
  // The same condition act uses to allow stop, so "Stop rec" appears only when a stop would be
  // accepted in that state.
  return s.manual && s.state == kRecRecording ? "Stop rec" : "Start rec";
}

// Manual mode gets a fixed text about the clicks with the measured rate; only automatic mode goes
// on to name the state and the roll.
std::string recorder_cell_hint(const recorder_status& s) {
  if (s.manual)
    return "Click: REC = stop, HELD = send, DRAIN = pause, PAUSED = go on. Right-click: reset (discard).\r\n"
           "Drain ~" + n(whole(s.rate)) + " rows/s measured (~ = estimate); a 30-s record is ~16k rows.\r\n"
           "Headless: recstart/recstop/recdrain/recpause/recreset/recstate. See Help: Rovik flight recorder.";
  std::string name = recorder_state_name(s.state);
  // The cast to unsigned char is needed because toupper is undefined for negative char values.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  std::string sw = !s.switch_read ? "not read" : s.switch_on ? "on" : "off";
  if (s.write_pending) sw += s.write_timed_out ? ", write timed out" : ", writing";
  const std::string line2 = s.draining ? "Draining now: " + n(s.rows) + " rows at " + F(s.rate) + " rows/s."
                                       : "Roll ~" + F(s.roll_seconds_now) + " s of ~" + F(s.usable_seconds) + " s usable.";
  return "Rovik flight recorder: rovik " + n(s.address) + ", " + name + " (switch " + sw + ", mode auto).\r\n" + line2 +
         "\r\nColours: green recording, yellow near overwrite, red draining, grey off. Help: Rovik flight recorder.";
}

std::string recorder_switch_hint(const recorder_status& s) {
  const std::string now = s.write_pending ? "writing" : !s.switch_read ? "not read yet" : s.switch_on ? "on" : "off";
  return "Rovik " + n(s.address) + " raw-IMU recorder switch (auto mode): click toggles.\r\n"
         "on = every motion roll is kept and drained by itself; off = no recording, no drain traffic.\r\n"
         "Now: " + now + ".  Headless: imurec <addr> on|off|manual|auto.";
}

std::string recorder_start_hint(const recorder_status& s) {
  return "Start rec: new record in rovik " + n(s.address) + " (ring ~" + n(whole(s.ring_seconds)) +
         " s), the big cell counts down.\r\n"
         "Stop rec holds it (nothing sent) - then click the big cell to send, or Reset rec to discard. Headless: "
         "recstart/recstop.\r\n"
         "Turns the recorder module ON by itself; OFF entirely = Sensor fusion row \"IMU recorder (rovik)\". See Help: "
         "Rovik flight recorder.";
}

std::string recorder_reset_hint(const recorder_status& s) {
  return "Reset rec: discards the record / aborts the drain now (rovik " + n(s.address) + ").\r\n"
         "Grey = nothing to reset. Right-click on the big cell does the same.\r\n"
         "Headless: recreset.";
}

}  // namespace vz
