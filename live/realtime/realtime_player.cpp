/*
 * Turns the uneven position samples of each key into a smooth track on a 10 ms grid or at recorded
 * timestamps. A player keeps one stream per key; an add call stores the sample and runs one of
 * three laws, which computes a curve from recent samples and appends its points to the stream's
 * output. The flush calls later copy those points to a track, a device item or the log. Each law
 * first zeroes the count of new points, so they have to be flushed or consumed before the next
 * sample of that key.
 */
#include "live/realtime/realtime_player.h"

#include <algorithm>
#include <cmath>

#include "base/settings/global_params.h"
#include "base/util/date_time.h"
#include "base/util/random.h"

namespace vz {

namespace {

constexpr int64_t kMaxSampleAgeMs = 100000;
constexpr double kGridStep = 0.01;  // seconds
constexpr int64_t kGridMs = 10;
constexpr double kMaxEmissionBound = 10.0;  // seconds
constexpr int32_t kSplineSamples = 5;
constexpr int64_t kSplineNoGap = 100500;
constexpr int64_t kMsPerDay = 86400000;

// Forward plus backward as a count of samples. The counts come from the operator's
// settings; a sum beyond what any history holds is as good as the largest int, and the jump
// ring is held to a size memory can have.
int32_t count_sum(int32_t forward, int32_t backward) {
  return int32_t(std::clamp<int64_t>(int64_t(forward) + backward, INT32_MIN, INT32_MAX));
}
constexpr int32_t kMaxJumpRing = 65536;

bool same_position(const trealtime_player_log_item& a, const trealtime_player_log_item& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

double distance_3d(const trealtime_player_log_item& a, const trealtime_player_log_item& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Rounds down to a multiple of 10 ms, also below zero, where integer division rounds toward zero:
// 1234 gives 1230, while -5 gives quotient 0 and remainder -5, so the quotient drops to -1 and the
// key is -10.
int64_t grid_key(int64_t time) {
  int64_t q = time / kGridMs;
  if (time % kGridMs < 0) --q;
  return q * kGridMs;
}

// The smallest multiple of the grid step not below ref, reached by repeated addition as the
// generation loop sums its own steps (so the last step lands exactly on it). Beyond the
// bound the track restarts anyway, so the climb stops there instead of counting on.
double emission_bound(double ref) {
  double t_end = 0;
  while (ref > t_end && t_end <= kMaxEmissionBound) t_end += kGridStep;
  return t_end;
}

// The angle brought within half a turn of the previous one. An angle that is not a number
// or very far off is first reduced in one step, so the turn-by-turn loop always ends.
float unwrap_angle(float angle, float previous) {
  if (!std::isfinite(angle) || !std::isfinite(previous)) return angle;
  if (std::fabs(double(angle) - double(previous)) > 3600.0)
    angle = float(double(previous) + std::remainder(double(angle) - double(previous), 360.0));
  while (angle < previous - 180) angle += 360;
  while (angle > previous + 180) angle -= 360;
  return angle;
}

}  // namespace

rtp_control_state& rtp_control() {
  static rtp_control_state c;
  return c;
}

// ---- Stream ----

trealtime_player_stream::trealtime_player_stream(trealtime_player& player, int32_t key)
    : player_(player), key_(key), slots_(kRtpBlendSlots) {
  raw_.reserve(kRtpRawCapacity);
  reset();
}

// Keeps the object, so references to the stream stay valid. With first_fit_ set, the next smoothed
// pass takes its fit as it is instead of mixing it with memory_.
void trealtime_player_stream::reset() {
  raw_.clear();
  output_.clear();
  last_x_ = last_y_ = last_z_ = 0;
  last_result_.x = last_result_.y = last_result_.z = 0;
  last_time_ = previous_time_ = 0;
  first_fit_ = true;
  for (slot_entry& s : slots_) s.used = false;
  slot_of_key_.clear();
  std::vector<int32_t> all(kRtpBlendSlots);
  for (int32_t i = 0; i < kRtpBlendSlots; ++i) all[size_t(i)] = i;
  free_slots_ = std::priority_queue<int32_t>(std::less<int32_t>(), std::move(all));
}

// Moves x and y slightly when a sample exactly repeats the one before. The moved values are the
// ones remembered, so in a run A, A, A, A the second and fourth are moved, while the third differs
// from the moved second and passes as it came.
void trealtime_player_stream::jitter(float& x, float& y, float z) {
  if (x == last_x_ && y == last_y_ && z == last_z_ && !rtp_control().no_jitter) {
    x += float(100 - random_below(100)) / 100000.0f;
    y += float(100 - random_below(100)) / 100000.0f;
  }
  last_x_ = x;
  last_y_ = y;
  last_z_ = z;
}

void trealtime_player_stream::append_raw(float x, float y, float z, float angle, bool angle_valid, int64_t time) {
  if (raw_.size() >= size_t(kRtpRawCapacity)) raw_.erase(raw_.begin());
  // Angles run on past a full turn so that the fit sees no break: after 350 an incoming 10 is
  // stored as 370. Stored and output angles can therefore lie outside 0..360.
  if (angle_valid && !raw_.empty()) angle = unwrap_angle(angle, raw_.back().angle);
  trealtime_player_log_item s;
  s.x = x;
  s.y = y;
  s.z = z;
  s.angle = angle;
  s.angle_valid = angle_valid ? 1 : 0;
  s.time = time;
  s.count = player_.forward;
  raw_.push_back(s);
  previous_time_ = last_time_;
  last_time_ = time;
  dt_ = float(last_time_ - previous_time_) / 1000.0f;
}

void trealtime_player_stream::append_output(const trealtime_player_log_item& p) {
  // One point is kept even at a capacity of zero or less, since the laws read output_.back() as
  // their anchor. new_points_ counts on when old points are dropped.
  const size_t capacity = size_t(std::max(player_.output_capacity, 1));
  while (output_.size() >= capacity) output_.pop_front();
  output_.push_back(p);
  ++new_points_;
}

// Positions first, first - 1, ... 0 are taken until `wanted` are held; a position more
// than 100 s older than the newest sample stops the scan without being taken. Passing
// position 0 without either stop means too few samples. The run extension then moves the
// last entry down over a run of identical positions, so a device standing still does not
// shrink the fit's time span.
trealtime_player_stream::scan_result trealtime_player_stream::scan(int32_t first, int32_t wanted) const {
  scan_result r;
  // Needs a sample in raw_. Positions come out newest first, so s[0] is the latest one taken; a
  // first of -1 gives an empty set marked too_few.
  const int64_t newest = raw_.back().time;
  for (int32_t pos = first; pos >= 0; --pos) {
    if (newest - raw_[size_t(pos)].time > kMaxSampleAgeMs) {
      r.stop = pos;
      return r;
    }
    r.s.push_back(pos);
    if (int32_t(r.s.size()) >= wanted) {
      r.stop = pos;
      return r;
    }
  }
  r.too_few = true;
  return r;
}

void trealtime_player_stream::extend_run(scan_result& r, int32_t j) const {
  if (r.s.empty()) return;
  while (j >= 2 && same_position(raw_[size_t(j)], raw_[size_t(j - 1)])) {
    --j;
    r.s.back() = j;
  }
}

// Seconds from the newest output point, which must exist: a sample 250 ms after it gives 0.25, an
// earlier output point a negative value. The subtraction is done on integers because a float
// cannot hold a full millisecond time.
double trealtime_player_stream::tau(int64_t time) const {
  return double(float(time - output_.back().time) / 1000.0f);
}

// Flags p when its distance to the newest sample strays from the mean of the last n distances.
// With n 8 and 50 percent, seven distances of 0.1 and a new one of 1.0 give a mean of 0.2125; the
// deviation 0.7875 exceeds 0.5 * 0.2125 + 0.2, about 0.306. The fixed 0.2 keeps tiny distances
// from tripping the test, and a fresh ring starts with zeros.
void trealtime_player_stream::jump_test(trealtime_player_log_item& p) {
  if (player_.jump_percent == 0) return;
  const int32_t n = std::min(count_sum(player_.forward, player_.backward), kMaxJumpRing);
  if (n <= 0) return;
  if (jump_ring_.size() != size_t(n)) jump_ring_.assign(size_t(n), 0.0);
  if (jump_index_ >= n || jump_index_ < 0) jump_index_ = 0;
  const double d = distance_3d(p, raw_.back());
  jump_ring_[size_t(jump_index_)] = d;
  jump_index_ = (jump_index_ + 1) % n;
  float sum = 0;
  for (double v : jump_ring_) sum += float(v);
  const double mean = double(sum / float(n));
  if (std::fabs(d - mean) > double(player_.jump_percent) / 100.0 * mean + 0.2) p.flags |= kRtpJumpFlag;
}

// Gives out the newest sample unfitted, marked raw so that the smoothed flush can leave it out.
// Being appended, it also serves as the anchor from which later fits start.
trealtime_player_log_item trealtime_player_stream::pass_through() {
  trealtime_player_log_item p = raw_.back();
  p.raw = 1;
  append_output(p);
  return p;
}

bool trealtime_player_stream::blend_slot(int64_t grid_time, trealtime_player_log_item& point,
                                         int32_t& blends) const {
  const auto it = slot_of_key_.find(grid_time);
  if (it == slot_of_key_.end()) return false;
  point = slots_[size_t(it->second)].point;
  blends = slots_[size_t(it->second)].blends;
  return true;
}

void trealtime_player_stream::free_slots_below(int64_t key) {
  while (!slot_of_key_.empty() && slot_of_key_.begin()->first < key) {
    const int32_t i = slot_of_key_.begin()->second;
    slots_[size_t(i)].used = false;
    free_slots_.push(i);
    slot_of_key_.erase(slot_of_key_.begin());
  }
}

// Each grid time is refined by every fit that reaches it: the first fit stores it, later
// ones move it part of the way to their own value, and it is emitted once the emission
// bound has passed it.
void trealtime_player_stream::blend(const trealtime_player_log_item& p, bool first, bool emit) {
  const int64_t key = grid_key(p.time);
  // A pass starts just after the last output point, so slots with smaller keys belong to times the
  // track has passed. Without freeing them the fixed set of slots would run out.
  if (first) free_slots_below(key);
  slot_entry* slot = nullptr;
  if (auto it = slot_of_key_.find(key); it != slot_of_key_.end()) {
    slot = &slots_[size_t(it->second)];
    ++slot->blends;
    slot->point.time = p.time;
    const int32_t f = player_.forward;
    // The newer fit weighs 0.8 up to a forward count of 5, then less, but at least 0.3: a count of
    // 10 gives 0.8 * 5 / 10 = 0.4, so a stored 1.0 met by a new 2.0 becomes 1.4. Count and angle
    // stay those of the first fit.
    const float w = f <= 5 ? 0.8f : std::max(0.8f * 5.0f / float(f), 0.3f);
    slot->point.x = (1 - w) * slot->point.x + w * p.x;
    slot->point.y = (1 - w) * slot->point.y + w * p.y;
    slot->point.z = (1 - w) * slot->point.z + w * p.z;
    slot->point.tag = p.tag;
  } else if (!free_slots_.empty()) {
    const int32_t i = free_slots_.top();
    free_slots_.pop();
    slot = &slots_[size_t(i)];
    slot->used = true;
    slot->blends = 1;
    slot->point = p;
    slot->key = key;
    slot_of_key_.emplace(key, i);
  }
  // With every slot taken and none for this key, slot is null and the point is dropped. An emitted
  // slot stays in place until a later pass or a reset frees it.
  if (emit && slot) {
    trealtime_player_log_item out = slot->point;
    out.raw = 0;
    append_output(out);
  }
}

// The fit set is the given samples and the newest `outputs` output points (L first), at
// their times from L. The normal matrix of the quadratic through L is kept in the stream,
// inverted; false when it is singular.
bool trealtime_player_stream::prepare_fit(const std::vector<int32_t>& samples, int32_t outputs, fit_frame& f) {
  // The frame holds pointers into raw_ and output_, so fit_values() has to run before either is
  // appended to or cleared.
  for (int32_t i : samples) f.set.push_back(&raw_[size_t(i)]);
  for (int32_t k = 0; k < outputs; ++k) f.set.push_back(&output_[output_.size() - 1 - size_t(k)]);
  f.taus.resize(f.set.size());
  double a3 = 0, a4 = 0;
  for (size_t i = 0; i < f.set.size(); ++i) {
    const double t = tau(f.set[i]->time);
    f.taus[i] = t;
    f.a2 += t * t;
    a3 += t * t * t;
    a4 += t * t * t * t;
  }
  normal_ = mat2_make(f.a2, a3, a3, a4);
  // Samples at a single time t give t^2 * t^4 - t^3 * t^3 = 0: a parabola through L needs two
  // different times besides L's own.
  const double det = mat2_det(normal_);
  if (det == 0 || std::isnan(det)) return false;
  mat2 inverse;
  mat2_inverse(normal_, inverse, det);
  normal_ = inverse;
  return true;
}

// Least squares for v0 + c1 * t + c2 * t * t with v0 held fixed, so the curve starts exactly at
// the anchor. A line needs only s1 / a2: offsets 1 and 2 at times 0.1 and 0.2 give s1 = 0.5, a2 =
// 0.05 and a slope of 10 per second. prepare_fit() must have succeeded on the same frame.
template <class Value>
trealtime_player_stream::fit_coefficients trealtime_player_stream::fit_values(const fit_frame& f, Value value,
                                                                              double v0, bool linear) const {
  double s1 = 0, s2 = 0;
  for (size_t i = 0; i < f.set.size(); ++i) {
    const double dv = value(*f.set[i]) - v0;
    s1 += dv * f.taus[i];
    s2 += dv * f.taus[i] * f.taus[i];
  }
  fit_coefficients k;
  if (linear) {
    k.c1 = s1 / f.a2;
  } else {
    k.c1 = normal_.m[0] * s1 + normal_.m[1] * s2;
    k.c2 = normal_.m[2] * s1 + normal_.m[3] * s2;
  }
  return k;
}

// Fits a curve from the last output point through the samples before the newest one. Live passes
// fit forward + backward samples and blend overlapping results; others fit forward samples plus
// output points and append directly. With counts of 3 and 5, live samples 1 to 3 pass through, 4
// to 8 add no points and the ninth gives the first fit, if none is over 100 s old.
trealtime_player_log_item trealtime_player_stream::anchored_law(bool angle_valid, int32_t tag) {
  const bool live = live_ && !rtp_control().timestamps_mode;
  new_points_ = 0;
  const int32_t f = player_.forward;
  const int32_t wanted = live ? count_sum(f, player_.backward) : f;
  const int32_t c = int32_t(raw_.size()) - 1;
  scan_result sc = scan(c - 1, wanted);
  if (!sc.too_few) extend_run(sc, sc.stop);
  const std::vector<int32_t>& s = sc.s;
  const int32_t n = int32_t(s.size());
  if (n < 3 || output_.empty()) return pass_through();

  trealtime_player_log_item result = output_.back();
  jump_test(result);
  if (sc.too_few) return result;
  // Copied, not referenced, because appending points below may pop the anchor from output_.
  const trealtime_player_log_item l = output_.back();

  // Limits how far the track is emitted. Live, with 8 samples held and a forward count of 3, it is
  // s[5]; at 100 ms between samples that lies 600 ms behind the newest one. Grid points after it
  // are only blended, so later fits can still refine them.
  const int32_t reference = live ? s[size_t(std::max(0, n - f))] : s[size_t(n - 1)];
  const double t_end = emission_bound(tau(raw_[size_t(reference)].time));
  const int32_t b = std::min(player_.backward, int32_t(output_.size()) - 1);

  fit_frame frame;
  if (!prepare_fit(s, live ? 0 : b, frame)) return result;
  // A stretch that is long against the sample gap gets a line: at a gap of 0.02 s, 25 gaps make
  // 0.5 s, so a bound of 0.6 s takes the line and one of 0.4 s the parabola.
  const bool linear = double(dt_ * 25.0f) < t_end;  // NaN: quadratic
  auto fit = [&](auto value) { return fit_values(frame, value, value(l), linear); };
  const fit_coefficients kx = fit([](const trealtime_player_log_item& p) { return p.x; });
  const fit_coefficients ky = fit([](const trealtime_player_log_item& p) { return p.y; });
  const fit_coefficients kz = fit([](const trealtime_player_log_item& p) { return p.z; });
  fit_coefficients ka;
  if (angle_valid) ka = fit([](const trealtime_player_log_item& p) { return double(p.angle); });

  // The anchor lies too far back to bridge, so both histories are dropped and the next sample
  // passes through as a new start.
  if (t_end > kMaxEmissionBound) {
    output_.clear();
    raw_.clear();
    return result;
  }

  rtp_control_state& control = rtp_control();
  const double end = live ? tau(raw_[size_t(s[0])].time) : t_end;
  double t = 0;
  bool first = true;
  while (t < end) {
    int64_t time = 0;
    bool emit = true;
    if (!control.timestamps_mode) {
      t += kGridStep;
      time = l.time + std::llround(t * 1000.0);
      // t_end was summed by the same steps, so the comparison is exact. For a reference at 0.025 s
      // t_end is 0.03: a live pass emits 10 and 20 ms and only blends 30 ms, while a grid pass
      // that is not live appends all three.
      emit = t < t_end;
    } else {
      if (control.next_timestamp < 0 || size_t(control.next_timestamp) >= control.timestamps.size()) break;
      const int64_t ts = control.timestamps[size_t(control.next_timestamp++)];
      t = tau(ts);
      if (t <= 0) continue;
      time = ts;
    }
    trealtime_player_log_item p;
    p.x = l.x + kx.c1 * t + kx.c2 * t * t;
    p.y = l.y + ky.c1 * t + ky.c2 * t * t;
    p.z = l.z + kz.c1 * t + kz.c2 * t * t;
    if (angle_valid) p.angle = float(double(l.angle) + ka.c1 * t + ka.c2 * t * t);
    p.time = time;
    p.count = n;
    p.tag = tag;
    if (live) {
      blend(p, first, emit);
      first = false;
    } else {
      append_output(p);
    }
  }
  result = output_.back();
  jump_test(result);
  return result;
}

// Unlike anchored_law(), this includes the newest sample in the fit and smooths the coefficients
// from point to point. IMU mode takes its counts from rtp_control(), fits samples alone and aims
// at the latest one; the other mode aims at its oldest sample and adds output points to the fit.
trealtime_player_log_item trealtime_player_stream::smoothed_law(int32_t mode, int32_t options) {
  rtp_control_state& control = rtp_control();
  new_points_ = 0;
  const bool imu = mode == kRtpModeImuSmoothed;
  const int32_t f = imu ? control.imu_forward : player_.forward;
  const int32_t b_setting = imu ? control.imu_backward : player_.backward;
  const int32_t wanted = imu ? count_sum(f, b_setting) : f;
  const int32_t c = int32_t(raw_.size()) - 1;
  scan_result sc = scan(c, wanted);
  if (!imu && !sc.s.empty()) extend_run(sc, sc.s.back() - 1);
  const std::vector<int32_t>& s = sc.s;
  const int32_t n = int32_t(s.size());
  if (output_.empty()) return pass_through();
  trealtime_player_log_item result = output_.back();
  if (sc.too_few || n == 0) return result;
  const trealtime_player_log_item l = output_.back();

  const int32_t reference = imu ? s[0] : s[size_t(n - 1)];
  const double t_end = emission_bound(std::min(tau(raw_[size_t(reference)].time), kMaxEmissionBound));
  const int32_t b = std::min(b_setting, int32_t(output_.size()) - 1);

  fit_frame frame;
  if (!prepare_fit(s, imu ? 0 : b, frame)) return result;

  // Per coordinate: quadratic, linear, base.
  std::array<double, 9> fitted{};
  const bool standing =
      std::all_of(s.begin(), s.end(), [&](int32_t i) { return same_position(raw_[size_t(i)], raw_[size_t(s[0])]); });
  const bool linear = (options & kRtpOptionLinear) || double(dt_ * 5.0f) < t_end;
  for (int axis = 0; axis < 3; ++axis) {
    auto value = [axis](const trealtime_player_log_item& p) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; };
    // With all samples at one position the track is set to it and both slopes stay 0, instead of a
    // curve leading there from the last output point. jitter() breaks up such runs unless
    // no_jitter is set.
    if (standing) {
      fitted[size_t(axis * 3 + 2)] = value(raw_[size_t(s[0])]);
      continue;
    }
    const double v0 = value(l);
    const fit_coefficients k = fit_values(frame, value, v0, linear);
    fitted[size_t(axis * 3)] = k.c2;
    fitted[size_t(axis * 3 + 1)] = k.c1;
    fitted[size_t(axis * 3 + 2)] = v0;
  }

  if (t_end > kMaxEmissionBound) {
    output_.clear();
    raw_.clear();
    return result;
  }
  // The samples are spent without giving points; the output stays, so the anchor remains for the
  // next pass.
  if (options & kRtpOptionNoOutput) {
    raw_.clear();
    return result;
  }

  const double k = double(control.imu_smoothing);
  double t = 0, previous_t = 0, previous_step = 0;
  while (t < t_end) {
    int64_t time = 0;
    if (!control.timestamps_mode) {
      t += kGridStep;
      time = l.time + std::llround(t * 1000.0);
    } else {
      if (control.next_timestamp < 0 || size_t(control.next_timestamp) >= control.timestamps.size()) break;
      const int64_t ts = control.timestamps[size_t(control.next_timestamp++)];
      t = tau(ts);
      const double step = t - previous_t;
      if (t < 0) continue;
      if (t >= t_end) {
        // A step that changed by more than 300 % (or a first step) restarts the history.
        if (std::fabs((step - previous_step) / previous_step) > 3) raw_.clear();
        break;
      }
      previous_t = t;
      previous_step = step;
      time = ts;
    }
    std::array<double, 9> used = fitted;
    if (first_fit_) {
      first_fit_ = false;
    } else {
      // Runs for each output point, so the coefficients close in on the fit gradually: with k 0.9,
      // a fitted 2 and a remembered 1 give 1.1, then 1.19. memory_ carries over into the next
      // pass.
      for (size_t i = 0; i < used.size(); ++i) used[i] = (1 - k) * fitted[i] + k * memory_[i];
    }
    memory_ = used;
    trealtime_player_log_item p;
    p.x = used[2] + used[1] * t + used[0] * t * t;
    p.y = used[5] + used[4] * t + used[3] * t * t;
    p.z = used[8] + used[7] * t + used[6] * t * t;
    p.time = time;
    p.count = n;
    append_output(p);
  }
  return output_.back();
}

// A uniform cubic B-spline segment between the two middle of the four newest samples
// before the new one, evaluated on the grid (or at the recorded timestamps).
trealtime_player_log_item trealtime_player_stream::spline_law() {
  new_points_ = 0;
  const int32_t c = int32_t(raw_.size()) - 1;
  // Five samples are required though only the four latest shape the segment; with fewer, the
  // newest sample is returned and nothing is appended.
  scan_result sc = scan(c - 1, kSplineSamples);
  if (!sc.too_few) extend_run(sc, sc.stop);
  trealtime_player_log_item result = raw_.back();
  if (sc.too_few || int32_t(sc.s.size()) < kSplineSamples) return result;
  const trealtime_player_log_item& q1 = raw_[size_t(sc.s[3])];
  const trealtime_player_log_item& q2 = raw_[size_t(sc.s[2])];
  const trealtime_player_log_item& q3 = raw_[size_t(sc.s[1])];
  const trealtime_player_log_item& q4 = raw_[size_t(sc.s[0])];
  const int64_t d = std::min({kSplineNoGap, q2.time - q1.time, q3.time - q2.time, q4.time - q3.time});
  const double span = double(q3.time - q2.time);
  if (span <= 0) return result;  // two middle samples at one time: no segment
  const rtp_control_state& control = rtp_control();
  int64_t mark = q2.time;
  for (int64_t f = q2.time; f < q3.time;) {
    // u runs from 0 at q2 to just under 1 at q3. The curve is drawn toward the samples, not
    // through them: at u 0 the weights of q3, q2 and q1 are 1/6, 4/6 and 1/6, so x values of 0, 6
    // and 0 give 4.
    const double u = double(f - q2.time) / span;
    const double b1 = u * u * u / 6;
    const double b2 = (-3 * u * u * u + 3 * u * u + 3 * u + 1) / 6;
    const double b3 = (3 * u * u * u - 6 * u * u + 4) / 6;
    const double b4 = (1 - u) * (1 - u) * (1 - u) / 6;
    trealtime_player_log_item p;
    p.x = b1 * q4.x + b2 * q3.x + b3 * q2.x + b4 * q1.x;
    p.y = b1 * q4.y + b2 * q3.y + b3 * q2.y + b4 * q1.y;
    p.z = b1 * q4.z + b2 * q3.z + b3 * q2.z + b4 * q1.z;
    p.flags = f == q2.time ? kRtpSplineSegmentStart : 0;
    // Marks points about d apart, leaving out the last 15 % of d before q3. With gaps of 100, 300
    // and 100 ms d is 100, and on the 10 ms grid the marks fall where f is 110 and 210 ms after
    // q2.
    if (double(q3.time - f) / double(d) > 0.15 && f > mark + d) {
      p.flags |= kRtpSplineMark;
      mark += d;
    }
    p.count = kSplineSamples;
    int64_t next = f + kGridMs;
    if (control.timestamps_mode) {
      // Needs the timestamps in ascending order. Taking the first one strictly after f makes sure
      // the loop moves on; when none is left, the segment ends early.
      const auto it = std::upper_bound(control.timestamps.begin(), control.timestamps.end(), f);
      if (it == control.timestamps.end()) break;
      next = *it;
    }
    p.time = next;
    append_output(p);
    result = p;
    f = next;
  }
  return result;
}

// ---- Player ----

trealtime_player::trealtime_player(int32_t forward_count, int32_t backward_count, int32_t jump, int32_t capacity)
    : forward(forward_count), backward(backward_count), jump_percent(jump), output_capacity(capacity) {}

// Streams are held by pointer, so a returned reference survives the adding of further keys, but
// not clear(). They read the player's counts on every pass, so changed settings apply from the
// next sample.
trealtime_player_stream& trealtime_player::get_stream(int32_t key) {
  if (trealtime_player_stream* s = find_stream(key)) return *s;
  streams_.push_back(std::make_unique<trealtime_player_stream>(*this, key));
  return *streams_.back();
}

trealtime_player_stream* trealtime_player::find_stream(int32_t key) {
  for (auto& s : streams_)
    if (s->key() == key) return s.get();
  return nullptr;
}

void trealtime_player::reset_stream(int32_t key) {
  if (trealtime_player_stream* s = find_stream(key)) s->reset();
}

void trealtime_player::clear() { streams_.clear(); }

trealtime_player_log_item trealtime_player::add_point(int32_t key, float x, float y, float z, float angle,
                                                      bool angle_valid, int64_t time, bool& ok, int32_t tag,
                                                      float reset_distance) {
  trealtime_player_stream& s = get_stream(key);
  ok = true;
  s.jitter(x, y, z);
  s.append_raw(x, y, z, angle, angle_valid, time);
  const size_t c = s.raw_.size() - 1;
  // A step in the plane longer than reset_distance restarts the track from this sample, which then
  // passes through. z is ignored and the limit itself is allowed: from (0, 0) to (3, 4) with a
  // limit of 5 nothing is cleared.
  if (c >= 2 && reset_distance > 0) {
    const trealtime_player_log_item& a = s.raw_[c];
    const trealtime_player_log_item& b = s.raw_[c - 1];
    if (std::hypot(a.x - b.x, a.y - b.y) > double(reset_distance)) {
      s.output_.clear();
      s.raw_.clear();
      s.append_raw(x, y, z, angle, angle_valid, time);
    }
  }
  s.live_ = true;
  s.last_result_ = s.anchored_law(angle_valid, tag);
  return s.last_result_;
}

trealtime_player_log_item trealtime_player::add_point_by_mode(int32_t key, float x, float y, float z, int64_t time,
                                                              int32_t mode, int32_t options, bool& ok) {
  trealtime_player_stream& s = get_stream(key);
  ok = true;
  s.jitter(x, y, z);
  s.append_raw(x, y, z, 0, false, time);
  // Set on each call because a stream can be fed through either add function. A mode not named
  // below runs the smoothed law.
  s.live_ = false;
  if (mode == kRtpModeSpline)
    s.last_result_ = s.spline_law();
  else if (mode == kRtpModeAnchored)
    s.last_result_ = s.anchored_law(false, 0);
  else
    s.last_result_ = s.smoothed_law(mode == kRtpModeImuSmoothed ? kRtpModeImuSmoothed : kRtpModeSmoothed, options);
  return s.last_result_;
}

// ---- Flushing ----

namespace {

// The whole seconds through the date-time conversion, the milliseconds as a fraction of a
// day in single precision.
double log_time(int64_t unix_ms) {
  int64_t seconds = unix_ms / 1000;
  int64_t rest = unix_ms % 1000;
  // Before 1970 the remainder is negative: -1 ms becomes second -1 plus 999 ms, so the fraction
  // added is never below zero.
  if (rest < 0) {
    --seconds;
    rest += 1000;
  }
  return unix_ms_to_datetime(seconds * 1000) + double(float(rest) / float(kMsPerDay));
}

void log_point(rtp_track_target& target, int32_t key, const trealtime_player_log_item& p) {
  target.log_point(log_time(p.time), uint8_t(key & 0xFF), (key & kRtpSecondSource) ? 1 : 0, p.x, p.y, p.z);
}

}  // namespace

std::vector<trealtime_player_log_item> trealtime_player::take_new_points(trealtime_player_stream& s) const {
  std::vector<trealtime_player_log_item> out;
  // More points may have been counted than are still held: 150 new ones at a capacity of 100 give
  // the latest 100. The callers clear the count so that nothing is handed out twice.
  const size_t n = size_t(std::clamp<int64_t>(s.new_points_, 0, int64_t(s.output_.size())));
  out.assign(s.output_.end() - std::ptrdiff_t(n), s.output_.end());
  return out;
}

std::vector<trealtime_player_log_item> trealtime_player::consume_new_points(int32_t key) {
  trealtime_player_stream* s = find_stream(key);
  if (!s) return {};
  std::vector<trealtime_player_log_item> out = take_new_points(*s);
  s->new_points_ = 0;
  return out;
}

void trealtime_player::flush_to_track(rtp_track_target& target, int32_t key, int32_t colour, bool skip_drawing,
                                      float dot_size, int32_t path_selector) {
  flush_dots(target, key, colour, skip_drawing, dot_size, path_selector, false, true);
}

void trealtime_player::flush_smoothed_to_track(rtp_track_target& target, int32_t key, int32_t colour,
                                               bool skip_drawing, float dot_size, int32_t path_selector,
                                               bool include_raw) {
  flush_dots(target, key, colour, skip_drawing, dot_size, path_selector, true, include_raw);
}

// The smoothed flush never logs, leaves raw pass-through points out unless asked, and
// stamps its dots with the point's time.
void trealtime_player::flush_dots(rtp_track_target& target, int32_t key, int32_t colour, bool skip_drawing,
                                  float dot_size, int32_t path_selector, bool smoothed, bool include_raw) {
  trealtime_player_stream& s = get_stream(key);
  if (s.output_.empty() || s.new_points_ <= 0) return;
  const global_params& g = gparams();
  if (skip_drawing && !g.csv_log_realtime_player) return;
  const std::vector<trealtime_player_log_item> points = take_new_points(s);
  s.new_points_ = 0;
  const int32_t address = key & 0xFF;
  const int32_t path = path_selector == 1 ? 2 : 0;
  const bool item = target.device_item(address);
  if (item) target.adjust_dots(address);
  // This flush logs only while realtime_player2 is off and flush_to_device_item() only while it is
  // on, so the two never both log under one setting.
  const bool logging = !smoothed && g.csv_log_realtime_player && !g.realtime_player2;
  for (const trealtime_player_log_item& p : points) {
    const bool draw = !skip_drawing && (!smoothed || include_raw || !p.raw);
    if (draw && target.add_track_dot(path, address, p, colour, dot_size, smoothed ? p.time : 0) && item)
      target.record_dot(address, p.time);
    if (logging) log_point(target, key, p);
  }
}

void trealtime_player::flush_to_device_item(rtp_track_target& target, int32_t key, bool skip) {
  trealtime_player_stream& s = get_stream(key);
  if (s.output_.empty() || s.new_points_ <= 0) return;
  const global_params& g = gparams();
  if (skip && !g.csv_log_realtime_player) return;
  const int32_t address = key & 0xFF;
  // Tested before the points are taken, so without a device item they remain new for another
  // flush.
  if (!target.device_item(address)) return;
  const std::vector<trealtime_player_log_item> points = take_new_points(s);
  s.new_points_ = 0;
  target.restart_dot_search(address);
  for (const trealtime_player_log_item& p : points) {
    if (!skip) target.move_dot(address, p.time, p.x, p.y, p.z, g.realtime_player2_colored);
    if (g.csv_log_realtime_player && g.realtime_player2) log_point(target, key, p);
  }
}

// ---- The program's players ----

trealtime_player& rtp_player_1() {
  static trealtime_player p(3, 5, 50, kRtpOutputCapacity);
  return p;
}

trealtime_player& rtp_player_imu() {
  static trealtime_player p(5, 1, 50, kRtpOutputCapacity);
  return p;
}

// The jump percentage of 0 turns the jump test off for this player.
trealtime_player& rtp_player_2() {
  static trealtime_player p(10, 10, 0, kRtpOutputCapacity);
  return p;
}

}  // namespace vz
