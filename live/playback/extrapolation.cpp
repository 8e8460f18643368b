// The track extrapolation model: predicts where the mobile beacon at address 26 is between
// its fixes, every 10 ms, from the fixes alone (four polynomial variants and their blend),
// and measures the predictions against the reference track of address 30. A tuning tool:
// it runs over the sample list of a quietly loaded log, inside the caller's operation.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "base/util/matrix.h"
#include "live/playback/extrapolation.h"
#include "live/playback/log_player.h"
#include "live/playback/playback_links.h"

namespace vz {

namespace {

constexpr int kRing = 16;
constexpr uint8_t kFixAddress = 26;
constexpr uint8_t kReferenceAddress = 30;

// The number of predictions that each list must have behind it before evaluate_extrapolation
// counts a reference sample.
int32_t& evaluation_threshold() {
  static int32_t v = 300;
  return v;
}

// Kept from run to run for the whole program.
int64_t& previous_prediction_time() {
  static int64_t t = 0;
  return t;
}

using vec3 = std::array<double, 3>;

// One accepted fix with its own time in milliseconds, which can lie before the time it was
// processed.
struct fix_entry {
  vec3 p{};
  int64_t time = 0;
};

// The state of one run. update() takes in a fix and refits the curves, and predict() evaluates
// them for a later time. Both must be called in time order, because predict() leaves sprev, v,
// snap and the expiry of m for the next update().
struct model {
  int32_t mode = 0;
  bool feedback = false;
  double gain = 0;
  // The number of recent fixes that the fit of each degree uses; index 0 is unused.
  std::array<int, 5> w{};  // w[1..4]
  // The largest window. Until this many fixes are taken, predict() returns s as it is.
  int wmax = 1;
  std::array<fix_entry, kRing> ring{};
  int write = 0;
  // Fixes accepted since the last restart; it stops counting at wmax.
  int32_t taken = 0;
  float speed_limit = 10.0f;
  // s is the point from which the curves start; sprev is the last computed prediction, or the fix
  // itself during a restart.
  vec3 s{}, sprev{};
  // tref is the time of the newest fix, tupd the time at which it was processed.
  int64_t tref = 0, tupd = 0;
  std::array<std::array<std::array<float, 5>, 3>, 5> c{};  // [variant][axis][1..4]
  // b is the shortest gap between fixes in seconds; m is the part of it still to run after tupd,
  // or 0 once used.
  float b = 0, m = 0;
  bool fit_failed = false;
  int32_t divergence = 0;
  // snap is the prediction held when m ran out, g the feedback correction, v the speed of the
  // predictions and q that speed as it was at the last fix.
  vec3 snap{}, g{}, v{}, q{};
  std::array<double, 4> blend{};

  void update(const vec3& f, int64_t tf, int64_t t);
  bool fit(int n, int window, const vec3& f, int64_t t, double delta);
  vec3 predict(int64_t t);
};

// Missing parameters read as 0, so a short list is accepted.
double param(const std::vector<double>& p, size_t i) { return i < p.size() ? p[i] : 0.0; }

void model::update(const vec3& f, int64_t tf, int64_t t) {
  if (taken >= 1) {
    // write is the next free slot, so the newest fix is one behind it; adding kRing keeps the
    // index from going negative at slot 0.
    const fix_entry& last = ring[size_t((write + kRing - 1) % kRing)];
    float d2 = 0;
    for (int a = 0; a < 3; ++a) {
      const float diff = float(f[a]) - float(last.p[a]);
      d2 += diff * diff;
    }
    const float dt = float(double(tf - last.time) * 0.001);
    const float speed = std::sqrt(d2) / dt;
    // A jump too fast to be real is dropped before it reaches the ring: 0.3 in 20 ms is a speed of
    // 15, over the limit of 10. tupd stays as it was, so if fixes keep being dropped, predict()
    // restarts after 1.5 s, and with taken at 0 the next one is accepted unchecked.
    if (speed > speed_limit) {
      m = 0;
      snap = {};
      return;
    }
  }
  ring[size_t(write)] = {f, tf};
  tref = tf;
  write = (write + 1) % kRing;
  tupd = t;
  // The delay between the fix and its processing, in seconds.
  const double delta = double(t - tref) / 1000.0;
  g = {};
  // While the windows fill, the start point is the fix itself, with no smoothing and no carried
  // speed.
  if (taken < wmax) {
    s = f;
    sprev = s;
    v = {};
    q = {};
    ++taken;
  } else {
    const float wf = 1.0f / (10.0f * 3.0f + 1.0f);
    q = v;
    // An axis of snap at exactly 0 counts as not set. With a gain of 0.5, a snap of 5.2 and a fix
    // of 5.0, g is 0.1.
    if (feedback)
      for (int a = 0; a < 3; ++a)
        if (snap[a] != 0) g[a] = gain * (snap[a] - f[a]);
    // The fix weighs 1/31 and the last prediction 30/31, so the track does not jump when a fix
    // arrives.
    for (int a = 0; a < 3; ++a) s[a] = wf * float(f[a]) + (1.0f - wf) * sprev[a];
  }
  for (int a = 0; a < 3; ++a)
    if (std::isnan(s[a])) s[a] = f[a];
  m = 0;
  snap = {};
  double dist2 = 0;
  for (int a = 0; a < 3; ++a) dist2 += (s[a] - f[a]) * (s[a] - f[a]);
  // The smoothed point may stay more than 5 away from the fixes for five updates in a row; from
  // the sixth on it is set to the fix. One closer update clears the count.
  if (std::sqrt(dist2) > 5.0) {
    divergence = std::min(divergence + 1, 100);
    if (divergence > 5) s = f;
  } else {
    divergence = 0;
  }
  bool ok = true;
  // Any mode outside 1 to 4 needs all four curves for the blend, and the first fit that fails ends
  // the loop.
  if (mode >= 1 && mode <= 4) {
    ok = fit(mode, w[size_t(mode)], f, t, delta);
  } else {
    for (int n = 1; n <= 4 && ok; ++n) ok = fit(n, w[size_t(n)], f, t, delta);
  }
  if (!ok) {
    // From here predict() returns s until a gap of more than 1.5 s clears the mark.
    fit_failed = true;
    s = f;
    sprev = s;
  }
}

// Sums of one fit in the precision its variant uses.
template <class Real>
bool solve_fit(int n, int window, const std::array<fix_entry, kRing>& ring, int write, const vec3& f, int64_t t,
               double delta, std::array<std::array<float, 5>, 3>& out, float& b) {
  std::array<Real, kRing> age{};
  for (int k = 0; k < window; ++k) {
    // Walks the window from the oldest fix to the newest. With write at 2 and a window of 4 the
    // slots are 14, 15, 0 and 1. A window of at most kRing keeps the index from going negative.
    const fix_entry& e = ring[size_t((write - window + k + kRing) % kRing)];
    // Ages are seconds relative to t, so past fixes are negative and the newest is -delta.
    age[size_t(k)] = Real(double(e.time - t) / 1000.0);
  }
  Real smallest = std::abs(age[0]);
  for (int k = 1; k < window; ++k) smallest = std::min(smallest, Real(std::abs(age[size_t(k)] - age[size_t(k - 1)])));
  b = float(smallest);
  std::array<Real, 16> mat{};
  std::array<std::array<Real, 4>, 3> rhs{};
  const Real minus_delta = Real(-delta);
  // The curve is tied to the newest fix: p(a) - f is the sum of c_i * (a^i - (-delta)^i), so it
  // passes through f at -delta and needs no constant term. Multiplying each fix's equation by a^j
  // and summing over the window gives row j of n equations in n unknowns.
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) {
      Real sum = 0;
      for (int k = 0; k < window; ++k) {
        const Real a = age[size_t(k)];
        sum += Real(std::pow(a, j)) * (Real(std::pow(a, i)) - Real(std::pow(minus_delta, i)));
      }
      // Packed as n by n with no gaps: for n = 2, row 2 and column 1 land at index 2.
      mat[size_t((j - 1) * n + (i - 1))] = sum;
    }
    for (int axis = 0; axis < 3; ++axis) {
      Real sum = 0;
      for (int k = 0; k < window; ++k) {
        const fix_entry& e = ring[size_t((write - window + k + kRing) % kRing)];
        sum += Real(std::pow(age[size_t(k)], j)) * Real(e.p[size_t(axis)] - f[size_t(axis)]);
      }
      rhs[size_t(axis)][size_t(j - 1)] = sum;
    }
  }
  // A zero determinant means that the fixes do not determine the curve; returning false leaves the
  // earlier coefficients in out.
  std::array<double, 16> inv{};
  if (n == 1) {
    if (mat[0] == 0) return false;
    inv[0] = 1.0 / double(mat[0]);
  } else if (n == 2) {
    const mat2 a = mat2_make(mat[0], mat[1], mat[2], mat[3]);
    const double det = mat2_det(a);
    if (det == 0) return false;
    mat2 r;
    mat2_inverse(a, r, det);
    std::copy(r.m.begin(), r.m.end(), inv.begin());
  } else if (n == 3) {
    std::array<double, 9> rows{};
    for (size_t i = 0; i < 9; ++i) rows[i] = double(mat[i]);
    const mat3 a = mat3_make(rows);
    const double det = mat3_det(a);
    if (det == 0 || std::isnan(det)) return false;
    mat3 r;
    mat3_inverse(a, r, det);
    std::copy(r.m.begin(), r.m.end(), inv.begin());
  } else {
    std::array<double, 16> rows{};
    for (size_t i = 0; i < 16; ++i) rows[i] = double(mat[i]);
    const mat4 a = mat4_make(rows);
    const double det = mat4_det(a);
    if (det == 0 || std::isnan(det)) return false;
    mat4 r;
    mat4_inverse(a, r, det);
    std::copy(r.m.begin(), r.m.end(), inv.begin());
  }
  for (int axis = 0; axis < 3; ++axis)
    for (int i = 0; i < n; ++i) {
      double sum = 0;
      for (int j = 0; j < n; ++j) sum += inv[size_t(i * n + j)] * double(rhs[size_t(axis)][size_t(j)]);
      // Coefficients are stored from index 1, so the index is the power of the time.
      out[size_t(axis)][size_t(i + 1)] = float(sum);
    }
  return true;
}

bool model::fit(int n, int window, const vec3& f, int64_t t, double delta) {
  // Degree 4 is solved in double, the lower degrees in float.
  const bool ok = n == 4 ? solve_fit<double>(n, window, ring, write, f, t, delta, c[size_t(n)], b)
                         : solve_fit<float>(n, window, ring, write, f, t, delta, c[size_t(n)], b);
  // The gap is counted from the fix but tau from its processing, so the delay comes off: with b =
  // 0.125 and a delay of 0.02, m is 0.105.
  m = float(double(b) - delta);
  return ok;
}

vec3 model::predict(int64_t t) {
  const float tau = float(double(t - tupd) / 1000.0);
  // The previous time outlives a run, so the first difference of a new run can be negative or
  // huge; the range check before v is computed discards it.
  const int64_t dms = t - previous_prediction_time();
  previous_prediction_time() = t;
  // After 1.5 s without an accepted fix the model restarts, and s is returned until the windows
  // have filled again.
  if (tau > 1.5f) {
    fit_failed = false;
    taken = 0;
  }
  if (fit_failed || tau > 2.0f || taken < wmax) return s;
  bool hit = false;
  // Happens once per fix, when the shortest gap has passed; this prediction is kept in snap for
  // comparison with the next fix.
  if (m != 0 && m < tau) {
    m = 0;
    hit = true;
  }
  auto variant = [&](int n) {
    vec3 p{};
    for (int a = 0; a < 3; ++a) {
      const auto& k = c[size_t(n)][size_t(a)];
      float vel = k[1];
      // For the first 0.1 s the speed passes linearly from the one before the fix to the fitted
      // one, half of each at 0.05 s, so the track has no kink.
      if (tau <= 0.1f) vel = (1.0f - tau / 0.1f) * float(q[size_t(a)]) + (tau / 0.1f) * k[1];
      double value = s[size_t(a)] + double(vel) * tau;
      float power = tau;
      for (int i = 2; i <= n; ++i) {
        // Multiplied before use, so the term of index 2 gets tau squared.
        power *= tau;
        value += double(k[size_t(i)]) * power;
      }
      p[size_t(a)] = value;
    }
    return p;
  };
  vec3 p{};
  if (mode >= 1 && mode <= 4) {
    p = variant(mode);
  } else {
    for (int n = 1; n <= 4; ++n) {
      const vec3 pn = variant(n);
      // The weights are used as given: unless they add up to 1, the whole position is scaled.
      for (int a = 0; a < 3; ++a) p[size_t(a)] += blend[size_t(n - 1)] * pn[size_t(a)];
    }
  }
  // The correction grows with time and reaches the full g when tau equals b.
  if (b != 0)
    for (int a = 0; a < 3; ++a) p[size_t(a)] -= double(tau / b) * g[size_t(a)];
  if (hit) snap = p;
  if (dms > 0 && dms < 100)
    for (int a = 0; a < 3; ++a) v[size_t(a)] = (p[size_t(a)] - sprev[size_t(a)]) / (double(dms) / 1000.0);
  // Stored before the rounding to float, so the smoothing works on the unrounded value.
  sprev = p;
  for (double& x : p) x = float(x);
  return p;
}

}  // namespace

void set_evaluation_threshold(int32_t value) { evaluation_threshold() = value; }

namespace {
float& time_shift_setting() {
  static float s = 0;
  return s;
}
}  // namespace

void set_extrapolation_time_shift(float seconds) { time_shift_setting() = seconds; }
float extrapolation_time_shift() { return time_shift_setting(); }

namespace {

// The dots of one run: each of the three streams (fixes, reference, predictions) marks the
// first dot of every new whole second after the first reference dot in its own colour, with
// that second as the label.
class extrapolation_dots {
 public:
  // The values index last_second_, which needs one entry for each.
  enum stream { fixes, reference, predictions };
  // Without drawing the map is null and the drawing calls do nothing, so the run needs no checks
  // of its own.
  explicit extrapolation_dots(bool drawing) : map_(drawing ? playback_links().map : nullptr) {
    if (!map_) return;
    map_->keep_picture(true);
    map_->clear_track_dots();
  }
  // Also when the run ends early: the map paints afresh again.
  ~extrapolation_dots() {
    if (!map_) return;
    map_->keep_picture(false);
    map_->mark_repaint();
  }
  extrapolation_dots(const extrapolation_dots&) = delete;
  extrapolation_dots& operator=(const extrapolation_dots&) = delete;

  void start_clock(int64_t t) {
    // Only the first reference dot sets the clock; 0 means not yet set.
    if (t0_ == 0) t0_ = t;
  }
  void draw(stream s, int32_t address, double x, double y, double z, int64_t t, uint32_t second_colour) {
    if (!map_) return;
    int64_t colour = -1;
    int32_t label = -1;
    if (t0_ != 0) {
      const int64_t second = (t - t0_) / 1000;
      // The entries start at -1, so second 0 gets its label too.
      if (second != last_second_[s]) {
        last_second_[s] = second;
        colour = second_colour;
        label = int32_t(second);
      }
    }
    map_->add_extrapolation_dot(address, x, y, z, t, colour, label);
  }

 private:
  playback_map* map_;
  int64_t t0_ = 0;
  std::array<int64_t, 3> last_second_{-1, -1, -1};
};

constexpr uint32_t kFixSecondColour = 0x0000FF;         // red
constexpr uint32_t kReferenceSecondColour = 0x000000;   // black
constexpr uint32_t kPredictionSecondColour = 0x008000;  // green

}  // namespace

void tlog_roviks::extrapolate_track(int32_t mode, bool feedback, bool drawing, const std::vector<double>& params) {
  tlog_array& out = numbered_list(mode);
  out.clear();
  model md;
  md.mode = mode;
  md.feedback = feedback;
  // In params, 0 to 3 are the blend weights, 5 is the gain and 7 to 10 are the windows of degrees
  // 1 to 4.
  md.gain = param(params, 5);
  md.wmax = 1;
  for (int n = 1; n <= 4; ++n) {
    // The ring holds 16 fixes: a window beyond them reads no further back.
    md.w[size_t(n)] = std::clamp(int(std::lround(param(params, size_t(6 + n)))), 1, kRing);
    md.wmax = std::max(md.wmax, md.w[size_t(n)]);
  }
  for (size_t i = 0; i < 4; ++i) md.blend[i] = param(params, i);
  extrapolation_dots dots(drawing);
  const tlog_array& samples = samples_;
  const int32_t n = samples.count();
  if (n == 0) return;
  int32_t fcur = std::min(1, n - 1), rcur = std::min(1, n - 1);
  const int64_t t_end = samples[n - 1].time;
  // Steps through the log one millisecond at a time. Fixes come before the prediction within a
  // step, so a prediction already uses a fix processed in the same millisecond.
  for (int64_t t = samples[0].time; t < t_end;) {
    ++t;
    // A fix is held back by its time shift: with time 1000 and shift 40 it is taken at t = 1041
    // and given the time 1001.
    if (fcur < n && samples[fcur].address == kFixAddress && samples[fcur].time + samples[fcur].time_shift < t) {
      const tlog_item& s = samples[fcur];
      md.update({s.x, s.y, s.z}, t - s.time_shift, t);
      dots.draw(extrapolation_dots::fixes, kFixAddress, s.x, s.y, s.z, t, kFixSecondColour);
      ++fcur;
    }
    // The skip stops at the last sample whatever its address, which is why the address is tested
    // again before use.
    if (fcur < n && samples[fcur].address != kFixAddress)
      while (fcur < n - 1 && samples[fcur].address != kFixAddress) ++fcur;
    if (rcur < n && samples[rcur].address == kReferenceAddress && samples[rcur].time < t) {
      const tlog_item& r = samples[rcur];
      dots.start_clock(t);
      dots.draw(extrapolation_dots::reference, kReferenceAddress, r.x, r.y, r.z, t, kReferenceSecondColour);
      ++rcur;
    }
    if (rcur < n && samples[rcur].address != kReferenceAddress)
      while (rcur < n - 1 && samples[rcur].address != kReferenceAddress) ++rcur;
    // One prediction every 10 ms, at times ending in 1.
    if (t % 10 == 1) {
      const vec3 p = md.predict(t);
      tlog_item item;
      item.address = uint8_t(mode + 40);
      item.time = t;
      item.x = p[0];
      item.y = p[1];
      item.z = p[2];
      item.flags = 0;
      item.valid = 1;
      item.generated = 1;
      item.sequence = 0;
      out.append(item);
      dots.draw(extrapolation_dots::predictions, item.address, p[0], p[1], p[2], t, kPredictionSecondColour);
    }
  }
}

// Returns the mean distance between the reference samples and the weighted sum of the four lists
// numbered_[1] to numbered_[4], which must have been filled beforehand.
float tlog_roviks::evaluate_extrapolation(double w1, double w2, double w3, double w4) {
  const std::array<double, 4> w{w1, w2, w3, w4};
  std::array<int32_t, 4> cursor{0, 0, 0, 0};
  float sum = 0;
  int32_t count = 0;
  for (const tlog_item& r : samples_.items()) {
    if (r.address != kReferenceAddress) continue;
    std::array<vec3, 4> p{};
    for (size_t j = 0; j < 4; ++j) {
      // A list that has run out stays at -1 for the rest of the samples.
      if (cursor[j] < 0) continue;
      const tlog_array& list = numbered_[j + 1];
      // The search resumes where it last stopped, so the samples must be in time order; it takes
      // the first prediction later than the reference.
      int32_t k = cursor[j];
      while (k < list.count() && list[k].time <= r.time) ++k;
      if (k < list.count()) {
        cursor[j] = k;
        p[j] = {list[k].x, list[k].y, list[k].z};
      } else {
        cursor[j] = -1;
      }
    }
    // Skips the start of the track: at one prediction per 10 ms, the default of 300 is about 3 s.
    // A list that has run out fails this test as well.
    if (std::any_of(cursor.begin(), cursor.end(), [](int32_t c) { return c < evaluation_threshold(); })) continue;
    double d2 = 0;
    const vec3 ref{r.x, r.y, r.z};
    for (size_t a = 0; a < 3; ++a) {
      double blended = 0;
      for (size_t j = 0; j < 4; ++j) blended += w[j] * p[j][a];
      d2 += (blended - ref[a]) * (blended - ref[a]);
    }
    sum += float(std::sqrt(d2));
    ++count;
  }
  // With no sample counted the result is NaN, which cannot be mistaken for a perfect match.
  return count ? sum / float(count) : std::numeric_limits<float>::quiet_NaN();
}

}  // namespace vz
