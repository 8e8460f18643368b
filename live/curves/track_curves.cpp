/*
 * Keeps timestamped positions per beacon address in a static table of slots, three rings to a
 * slot, and answers time queries on them by binary search. The record functions claim a slot on
 * first use and append to one ring; the readers look a slot up without claiming one and give a
 * neutral answer when it is absent. The pick state is shared by both sides: while it is active
 * every record function returns at once, so the moments being stepped through stay in place.
 * Releasing a slot only drops its used mark, and the next claim resets its rings and clocks.
 */
#include "live/curves/track_curves.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "base/settings/global_params.h"
#include "live/stream/live_clock.h"

namespace vz {

namespace {

constexpr double kDefaultFrameInterval = 12;  // ms, when the measured one is out of reason
constexpr int64_t kPlayStepCap = 1000;        // ms

// Allocated once at the ring's first use and reused, so recording never allocates.
struct track_fix_ring {
  std::vector<track_fix_record> records;
  // The place the next record goes to, so once the ring is full it is also the place of the oldest
  // one. At 12 ms a frame, 90000 records cover 1080 s before old ones are overwritten.
  int32_t head = 0;
  int32_t count = 0;

  // Index 0 is the oldest record. Adding the ring size keeps the dividend from going negative:
  // with head 5 and a full ring, n = 0 gives place 5 and n = 89999 gives place 4, the newest. The
  // caller must keep n within 0..count-1.
  const track_fix_record& at(int32_t n) const {
    return records[size_t((head - count + n + kTrackFixRingSize) % kTrackFixRingSize)];
  }
  const track_fix_record& newest() const { return at(count - 1); }
  void append(track_fix_record r) {
    // Times must rise strictly from record to record, because both binary searches below rely on
    // it. A repeated or older time is therefore dropped, not sorted in.
    if (count > 0 && newest().time >= r.time) return;
    if (r.anchor == 0) r.anchor = r.time;
    records[size_t(head)] = r;
    head = (head + 1) % kTrackFixRingSize;
    if (count < kTrackFixRingSize) ++count;
  }
  // The first index whose time is not earlier than `time`.
  int32_t lower_bound(int64_t time) const {
    // Gives count, one past the last index, when every record is earlier, and 0 for an empty ring,
    // so callers must check the result before using it as an index.
    int32_t lo = 0, hi = count;
    while (lo < hi) {
      const int32_t mid = (lo + hi) / 2;
      if (at(mid).time < time)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  }
  // The newest record at or before `time`; nullptr when none is that old.
  const track_fix_record* at_or_before(int64_t time) const {
    int32_t lo = 0, hi = count;
    while (lo < hi) {
      const int32_t mid = (lo + hi) / 2;
      if (at(mid).time <= time)
        lo = mid + 1;
      else
        hi = mid;
    }
    // The search ends on the first record later than the time, so the one before it is the answer.
    // With times 100, 112 and 124, asking for 115 ends at index 2 and gives 112.
    return lo > 0 ? &at(lo - 1) : nullptr;
  }
};

struct track_curve_slot {
  bool used = false;
  int32_t address = 0;
  std::array<track_fix_ring, 3> rings;
  int64_t newest_us_fix = 0;
  int64_t last_frame = 0;
  double frame_interval = 0;
  uint64_t arrival_tick = 0;
};

std::array<track_curve_slot, kTrackCurveSlots>& slots() {
  static std::array<track_curve_slot, kTrackCurveSlots> s;
  return s;
}

uint64_t tick_now() { return uint64_t(live_tick_ms()); }

// Gives the index of the slot, or -1. With create set, an unknown address takes the first free
// slot; when all are taken nothing is evicted and the new beacon stays unrecorded until one is
// released.
int32_t track_curve_slot_of(int32_t address, bool create) {
  auto& all = slots();
  for (int32_t i = 0; i < kTrackCurveSlots; ++i)
    if (all[size_t(i)].used && all[size_t(i)].address == address) return i;
  if (!create) return -1;
  for (int32_t i = 0; i < kTrackCurveSlots; ++i) {
    track_curve_slot& s = all[size_t(i)];
    if (s.used) continue;
    s.used = true;
    s.address = address;
    for (track_fix_ring& r : s.rings) {
      // Does nothing to a slot that was used before, as the vector already has this size. Its old
      // records remain in memory, and the zero count is what hides them from the new owner.
      r.records.resize(kTrackFixRingSize);
      r.head = r.count = 0;
    }
    s.newest_us_fix = s.last_frame = 0;
    s.frame_interval = 0;
    s.arrival_tick = 0;
    return i;
  }
  return -1;
}

// Readers leave create at false, so asking about an unknown beacon takes up no slot. The pointer
// leads into the static table, and after a release the same place may serve another address, so it
// should not be kept between calls.
track_curve_slot* slot_of(int32_t address, bool create = false) {
  const int32_t i = track_curve_slot_of(address, create);
  return i < 0 ? nullptr : &slots()[size_t(i)];
}

const track_fix_ring* ring_of(int32_t address, int32_t ring) {
  if (ring < 0 || ring > 2) return nullptr;
  const track_curve_slot* s = slot_of(address);
  return s ? &s->rings[size_t(ring)] : nullptr;
}

// An interval not measured yet is 0 and so also falls back to the default of 12 ms.
double usable_interval(double interval) {
  return interval < 4 || interval > 40 ? kDefaultFrameInterval : interval;
}

bool live_within_timeout(uint64_t arrival_tick) {
  return tick_now() - arrival_tick <= uint64_t(int64_t(track_curve_parameters().live_timeout_ms));
}

}  // namespace

track_curve_params& track_curve_parameters() {
  static track_curve_params p;
  return p;
}

// The ultrasound windows are set as a number of fixes and become seconds through the fix interval:
// 100 ms and 2.5 fixes give 0.25 s. The IMU windows are already in milliseconds. The two support
// orders are not copied and keep their values.
void track_curve_params_copy(const global_params& g) {
  track_curve_params& p = track_curve_parameters();
  const float fix_ms = float(g.cp_fix_interval_ms);
  p.window_s[0] = fix_ms * g.us_curves_tau_short_fix / 1000.0f;
  p.window_s[1] = fix_ms * g.us_curves_tau_mid_fix / 1000.0f;
  p.window_s[2] = fix_ms * g.us_curves_tau_long_fix / 1000.0f;
  p.window_s[3] = float(g.cp_imu_tau_short_ms) / 1000.0f;
  p.window_s[4] = float(g.cp_imu_tau_mid_ms) / 1000.0f;
  p.window_s[5] = float(g.cp_imu_tau_long_ms) / 1000.0f;
  p.visible_imu[0] = g.cp_show_imu_short;
  p.visible_imu[1] = g.cp_show_imu_mid;
  p.visible_imu[2] = g.cp_show_imu_long;
  p.visible_vl[0] = g.cp_show_vl_1;
  p.visible_vl[1] = g.cp_show_vl_2;
  p.visible_vl[2] = g.cp_show_vl_3;
  p.vl_back[0] = g.cp_vl_back_1;
  p.vl_back[1] = g.cp_vl_back_2;
  p.vl_back[2] = g.cp_vl_back_3;
  p.vl_forward[0] = g.cp_vl_fwd_1;
  p.vl_forward[1] = g.cp_vl_fwd_2;
  p.vl_forward[2] = g.cp_vl_fwd_3;
  // A grid step of zero or less is raised to 1 ms.
  p.vl_grid_ms = std::max(g.cp_vl_grid_ms, 1);
  p.vl_law = g.cp_vl_law;
  p.vl_join_ms = g.cp_vl_join_ms;
  p.vl_speed_mode = g.cp_vl_speed_mode;
  p.horizon_ms = g.cp_horizon_ms;
  p.stale_ms = g.cp_us_stale_ms;
  p.outlier_radius_m = double(g.cp_us_outlier_r0_mm) / 1000.0;
  p.live_timeout_ms = g.cp_live_timeout_ms;
  p.plan_margin_ms = g.cp_plan_margin_ms;
  p.plan_grid_ms = g.cp_plan_grid_ms;
  p.prediction_mode = g.cp_prediction_mode;
  p.body_source = g.cp_body_source;
  p.nose_blend_ms = g.cp_nose_blend_ms;
}

track_curve_pick& track_curve_pick_state() {
  static track_curve_pick p;
  return p;
}

// ---- Recording ----

void track_curve_record_us_fix(int32_t address, int64_t time, double x, double y, int64_t arrival_device_time,
                               double z) {
  if (track_curve_pick_state().active) return;
  track_curve_slot* s = slot_of(address, true);
  if (!s) return;
  if (s->newest_us_fix != 0 && s->newest_us_fix >= time) return;
  // The anchor is the moment the fix became known, so that a replay can hold it back until then. A
  // fix of time 1000 that arrived at 1080 gets 1080; without an arrival time the last frame stands
  // in, say 1040. It is at least the time of the fix itself.
  const int64_t anchor = std::max(arrival_device_time > 0 ? arrival_device_time : s->last_frame, time);
  s->newest_us_fix = time;
  s->rings[kRingUsFixes].append({time, x, y, z, 0, 0, kHeadingAbsent, anchor});
}

void track_curve_record_frame(int32_t address, int64_t time, double x, double y, double vx, double vy,
                              int32_t heading, double z) {
  if (track_curve_pick_state().active) return;
  track_curve_slot* s = slot_of(address, true);
  if (!s) return;
  const int64_t d = stamp_sub(time, s->last_frame);
  // Only steps of 4 to 40 ms count, so a gap in the stream does not distort the average. The first
  // one sets the interval and later ones move it by 1/32 of the difference: at 12 ms, a step of 16
  // gives 12.125.
  if (s->last_frame > 0 && d >= 4 && d <= 40) {
    if (!(s->frame_interval > 0))
      s->frame_interval = double(d);
    else
      s->frame_interval += (double(d) - s->frame_interval) / 32;
  }
  s->last_frame = time;
  // Set by real frames alone. Zero means that no frame has come yet, which the liveness readers
  // test for, since a slot may also have been claimed by an ultrasound fix.
  s->arrival_tick = tick_now();
  s->rings[kRingFrames].append({time, x, y, z, vx, vy, heading, time});
}

void track_curve_record_filled_frame(int32_t address, int64_t time, double x, double y, double vx, double vy,
                                     double z) {
  if (track_curve_pick_state().active) return;
  track_curve_slot* s = slot_of(address, true);
  if (!s) return;
  // The last frame time and the arrival tick are left alone, so restored frames do not make a
  // silent device look live.
  s->rings[kRingFilledFrames].append({time, x, y, z, vx, vy, kHeadingAbsent, time});
}

// ---- Reading ----

int32_t track_curve_fix_count(int32_t address, int32_t ring) {
  const track_fix_ring* r = ring_of(address, ring);
  return r ? r->count : 0;
}

bool track_curve_get_fix(int32_t address, int32_t ring, int32_t n, track_fix_record& out) {
  const track_fix_ring* r = ring_of(address, ring);
  if (!r || n < 0 || n >= r->count) {
    out = track_fix_record{};
    // A default record carries the absent mark as its heading; the empty answer has plain 0
    // instead.
    out.heading = 0;
    return false;
  }
  out = r->at(n);
  return true;
}

int32_t track_curve_find_time(int32_t address, int32_t store, int32_t channel_or_ring, int64_t time) {
  if (store == 0 || store == 1) return 0;  // the curve sample stores stay empty
  const track_fix_ring* r = ring_of(address, channel_or_ring);
  return r ? r->lower_bound(time) : 0;
}

int64_t track_curve_newest_fix_ms(int32_t address) {
  const track_curve_slot* s = slot_of(address);
  return s ? s->last_frame : 0;
}

bool track_curve_last_fix(int32_t address, int64_t& device_time, uint64_t& arrival_tick) {
  const track_curve_slot* s = slot_of(address);
  if (!s || s->arrival_tick == 0) {
    device_time = 0;
    arrival_tick = 0;
    return false;
  }
  device_time = s->last_frame;
  arrival_tick = s->arrival_tick;
  return true;
}

int64_t track_curve_frame_age_ms(int32_t address) {
  const track_curve_slot* s = slot_of(address);
  if (!s || s->arrival_tick == 0) return -1;
  // The age runs on the PC tick since arrival, not on the device clock; -1 stands for no frame so
  // far.
  return int64_t(tick_now() - s->arrival_tick);
}

bool track_curve_fix_fresh(int32_t address) {
  const track_curve_slot* s = slot_of(address);
  return s && s->arrival_tick != 0 && live_within_timeout(s->arrival_tick);
}

bool track_curve_device_clock_now(int64_t& device_ms) {
  const track_curve_slot* best = nullptr;
  // The device heard last is found by arrival tick, because the frame times of different devices
  // need not share one clock. On equal ticks the earlier slot stays.
  for (const track_curve_slot& s : slots())
    if (s.used && s.last_frame > 0 && (!best || s.arrival_tick > best->arrival_tick)) best = &s;
  if (!best) {
    device_ms = 0;
    return false;
  }
  // A newest frame of 5000 that arrived 30 ms ago gives 5030.
  device_ms = stamp_add(best->last_frame, int64_t(tick_now() - best->arrival_tick));
  return best->arrival_tick != 0 && live_within_timeout(best->arrival_tick);
}

double track_curve_frame_interval(int32_t address) {
  const track_curve_slot* s = slot_of(address);
  return s ? s->frame_interval : 0;
}

double track_curve_z_at(int32_t address, int64_t time) {
  const track_fix_ring* r = ring_of(address, kRingFrames);
  if (!r || r->count == 0) return 0;
  const track_fix_record* f = r->at_or_before(time);
  // A time before the oldest frame takes the height of that oldest frame, unlike the heading,
  // which is reported absent there.
  return f ? f->z : r->at(0).z;
}

int32_t track_curve_heading_at(int32_t address, int64_t time) {
  const track_fix_ring* r = ring_of(address, kRingFrames);
  const track_fix_record* f = r ? r->at_or_before(time) : nullptr;
  return f ? f->heading : kHeadingAbsent;
}

bool track_curve_reached(const track_fix_record& record, int64_t time) { return time >= record.anchor; }

bool track_curve_frame_at_pick(int32_t address, track_fix_record& out, bool& filled) {
  filled = false;
  const track_curve_slot* s = slot_of(address);
  if (!s) return false;
  const int64_t pick = track_curve_pick_state().time;
  // A frame counts as present at the pick if it is at most one frame interval older. Beyond that
  // the pick lies in a gap, and the answer is false with the output record untouched.
  const int64_t tolerance = std::llround(usable_interval(s->frame_interval));
  auto candidate = [&](int32_t ring) -> const track_fix_record* {
    const track_fix_record* f = s->rings[size_t(ring)].at_or_before(pick);
    return f && stamp_sub(pick, f->time) <= tolerance ? f : nullptr;
  };
  const track_fix_record* real = candidate(kRingFrames);
  const track_fix_record* restored = candidate(kRingFilledFrames);
  // The restored frame wins only when strictly newer. With the pick at 1000, a real frame at 990
  // and a restored one at 996, the restored one is taken; at equal times the real one is.
  if (restored && (!real || real->time < restored->time)) {
    out = *restored;
    filled = true;
    return true;
  }
  if (real) out = *real;
  return real != nullptr;
}

bool track_curve_nearest_fix(int32_t address, double x, double y, double radius, int64_t& time) {
  const track_curve_slot* s = slot_of(address);
  if (!s) return false;
  // Distances are compared squared, which spares a square root for each of up to 180000 records.
  const double limit = radius * radius;
  double best = 0;
  bool found = false;
  for (int32_t ring : {kRingFrames, kRingUsFixes}) {
    const track_fix_ring& r = s->rings[size_t(ring)];
    for (int32_t n = 0; n < r.count; ++n) {
      const track_fix_record& f = r.at(n);
      const double d = (f.x - x) * (f.x - x) + (f.y - y) * (f.y - y);
      // On equal distance the later candidate replaces the earlier one, so the newer record of a
      // ring wins, and an ultrasound fix wins over a frame. The time is written only when
      // something lies within the radius.
      if (d <= limit && (!found || d <= best)) {
        best = d;
        time = f.time;
        found = true;
      }
    }
  }
  return found;
}

int32_t track_curve_first_device() {
  for (const track_curve_slot& s : slots())
    if (s.used && s.rings[kRingFrames].count > 0) return s.address;
  return -1;
}

int32_t track_curve_device_count() {
  return int32_t(std::count_if(slots().begin(), slots().end(), [](const track_curve_slot& s) { return s.used; }));
}

int32_t track_curve_device_at(int32_t n) {
  // Counts used slots only, so the numbers of later devices shift down when an earlier one is
  // released.
  for (const track_curve_slot& s : slots())
    if (s.used && n-- == 0) return s.address;
  return -1;
}

std::string track_curve_channel_name(int32_t channel) {
  static const char* const names[kTrackCurveChannels] = {"US short",  "US mid",    "US long",
                                                         "IMU short", "IMU mid",   "IMU long",
                                                         "RT player 1", "RT player 2", "RT player 3"};
  return channel >= 0 && channel < kTrackCurveChannels ? names[channel] : "?";
}

int32_t track_curve_curve_count(int32_t, int32_t) { return 0; }
int32_t track_curve_curve2_count(int32_t, int32_t) { return 0; }

bool track_curve_get_sample(int32_t, int32_t, int32_t, track_fix_record& out) {
  out = track_fix_record{};
  out.heading = 0;
  return false;
}

bool track_curve_get_sample2(int32_t address, int32_t channel, int32_t n, track_fix_record& out) {
  return track_curve_get_sample(address, channel, n, out);
}

bool track_curve_state_at(int32_t address, int32_t channel, int64_t, std::string& text) {
  // The reasons are tested from the widest to the narrowest: no slot, then an unknown or IMU
  // channel (3..5), then a valid channel without a state.
  if (!slot_of(address))
    text = "no rovik";
  else if (channel < 0 || channel >= kTrackCurveChannels || (channel >= 3 && channel <= 5))
    text = "not a fix curve";
  else
    text = "no fix known yet";
  return false;
}

bool track_curve_polyline(int32_t, int32_t, int64_t, std::span<double>, std::span<double>, std::span<double>,
                          int32_t& count, double& speed_x, double& speed_y, int64_t& newest_state_time,
                          int32_t& current_index) {
  count = 0;
  speed_x = speed_y = 0;
  newest_state_time = 0;
  current_index = -1;
  return false;
}

// ---- Slots and the pick cursor ----

void track_curve_release(int32_t address) {
  const track_curve_pick& pick = track_curve_pick_state();
  // The picked device keeps its slot, as the cursor still reads its rings.
  if (pick.active && pick.device == address) return;
  if (track_curve_slot* s = slot_of(address)) s->used = false;
}

void track_curve_clear_all() {
  for (track_curve_slot& s : slots()) s.used = false;
}

void track_curve_pick_set(int32_t address, int64_t time) {
  track_curve_pick& p = track_curve_pick_state();
  // From here on recording stands still for all devices, not just the picked one, until the pick
  // is cleared.
  p.active = true;
  p.device = address;
  p.time = time;
  p.playing = false;
  p.end_reached = false;
}

void track_curve_pick_clear() {
  track_curve_pick& p = track_curve_pick_state();
  p.active = false;
  p.playing = false;
  p.end_reached = false;
}

void track_curve_pick_step(int32_t ring, int32_t steps) {
  track_curve_pick& p = track_curve_pick_state();
  if (!p.active) return;
  p.playing = false;
  const track_curve_slot* s = slot_of(p.device);
  if (!s || ring < 0 || ring > 2) return;
  const track_fix_ring& chosen = s->rings[size_t(ring)];
  if (chosen.count == 0) return;
  if (ring != kRingFrames) {
    // On the other two rings only the sign of steps matters, and the pick moves by one record.
    // With fixes at 1000, 1080 and 1160 and the pick at 1080, searching from 1081 finds 1160,
    // while the index before 1080 gives 1000. At either end the pick stays.
    if (steps > 0) {
      const int32_t i = chosen.lower_bound(stamp_add(p.time, 1));
      if (i < chosen.count) p.time = chosen.at(i).time;
    } else {
      const int32_t i = chosen.lower_bound(p.time) - 1;
      if (i >= 0) p.time = chosen.at(i).time;
    }
    return;
  }
  // By frames: the frame (real, else restored) nearest to the stepped target on the side
  // of the step, within half a frame interval.
  const double f = usable_interval(s->frame_interval);
  const int64_t target = stamp_add(p.time, std::llround(double(steps) * f));
  // If no frame is near the target, the target itself is kept, so stepping can cross a gap where
  // nothing was recorded.
  int64_t best = target;
  double tolerance = f / 2;
  for (int32_t r : {kRingFrames, kRingFilledFrames}) {
    const track_fix_ring& rr = s->rings[size_t(r)];
    for (int32_t i = rr.lower_bound(std::llround(double(target) - f / 2));
         i < rr.count && double(rr.at(i).time) <= double(target) + f / 2; ++i) {
      const int64_t t = rr.at(i).time;
      const double off = std::fabs(double(t) - double(target));
      const bool on_side = steps > 0 ? t > p.time : steps < 0 && t < p.time;
      // From 1000 at 12 ms, two steps aim at 1024 and look between 1018 and 1030. The comparison
      // is strict and real frames come first, so a restored frame must be closer to win. The side
      // test prevents a step from landing on the present moment or behind it.
      if (off < tolerance && on_side) {
        tolerance = off;
        best = t;
      }
    }
  }
  // Restored frames and bare targets may lie outside the real frames, so the pick is held to their
  // range. The ring was found not empty above, which both bounds need.
  p.time = std::clamp(best, chosen.at(0).time, chosen.newest().time);
}

void track_curve_pick_to_start() {
  track_curve_pick& p = track_curve_pick_state();
  if (!p.active) return;
  p.playing = false;
  const track_fix_ring* r = ring_of(p.device, kRingFrames);
  if (r && r->count > 0) p.time = r->at(0).time;
}

void track_curve_pick_play(int64_t elapsed_ms) {
  track_curve_pick& p = track_curve_pick_state();
  if (!p.active || !p.playing || elapsed_ms <= 0) return;
  // A long pause between calls moves the pick by at most one second: 5000 ms elapsed counts as
  // 1000.
  p.time = stamp_add(p.time, std::min(elapsed_ms, kPlayStepCap));
  const track_fix_ring* r = ring_of(p.device, kRingFrames);
  if (r && r->count > 0 && r->newest().time <= p.time) {
    // Playing stops exactly on the newest frame, and the pick stays active there.
    p.time = r->newest().time;
    p.playing = false;
  }
}

void track_curve_pick_set_playing(bool on) {
  track_curve_pick& p = track_curve_pick_state();
  if (!p.active) return;
  p.playing = on;
  p.end_reached = false;
}

void track_curve_pick_to_end() {
  track_curve_pick& p = track_curve_pick_state();
  if (!p.active) return;
  p.playing = false;
  const track_fix_ring* r = ring_of(p.device, kRingFrames);
  // The first call lands on the newest frame and sets the mark; a second call, or one made when
  // there is nothing newer to go to, falls through and ends the pick.
  if (!p.end_reached && r && r->count > 0 && p.time < r->newest().time) {
    p.time = r->newest().time;
    p.end_reached = true;
    return;
  }
  track_curve_pick_clear();
}

}  // namespace vz
