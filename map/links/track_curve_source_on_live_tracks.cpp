/*
 * Answers the map's curve queries from three sources: the track-curve functions give devices,
 * fixes and the pick, the fix-buffer store gives channel samples and the head, and the device list
 * gives the map flag and the RHU units. The list and the store are fetched again at every call, so
 * a missing list reads as hidden or unknown. The window queries take from and to as double
 * milliseconds, turn them into whole milliseconds with ms() and append to the caller's vector. The
 * object keeps no curve data of its own between calls beyond the scratch buffers of join_points.
 */
#include "map/links/track_curve_source_on_live_tracks.h"

#include <cmath>

#include "base/settings/global_params.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/robots_list.h"
#include "live/curves/curve_settings.h"
#include "live/curves/track_curves.h"
#include "live/stream/gap_fill.h"
#include "live/stream/live_clock.h"
#include "live/trackers/fix_buffers.h"

namespace vz {

namespace {

constexpr int kQualityChannel = 7;  // one scalar per moment, in the x field
constexpr int kPostChannel = 4;
// The size join_points gives each of the four head buffers before every gathering.
constexpr size_t kHeadPoints = 4096;

// The map passes times as doubles; the stores keep whole milliseconds. A time beyond the
// int64 range (never a real one) is clamped rather than converted undefined.
int64_t ms(double t) {
  // NaN lands here too: it is not greater than 0, so it becomes INT64_MIN, and as an upper bound
  // that leaves practically no sample inside the window.
  if (!std::isfinite(t)) return t > 0 ? INT64_MAX : INT64_MIN;
  // 9.2e18 lies just under 2^63 (about 9.223e18), so whatever passes both tests fits the cast
  // below.
  if (t >= 9.2e18) return INT64_MAX;
  if (t <= -9.2e18) return INT64_MIN;
  // Floor rounds towards minus infinity, where a bare cast would turn -0.5 into 0. Callers wrap a
  // lower bound in ceil first, so a window of 10.4 to 20.7 becomes 11 to 20, the whole
  // milliseconds inside it.
  return int64_t(std::floor(t));
}

// Translates the record's absent-heading marker into the map's own one. It leaves valid_at_pick at
// its default; ring_fixes sets that afterwards.
track_curve_fix fix_of(const track_fix_record& r, bool filled) {
  track_curve_fix f;
  f.time_ms = double(r.time);
  f.p = {r.x, r.y, r.z};
  f.vx = r.vx;
  f.vy = r.vy;
  f.heading = r.heading == kHeadingAbsent ? kNoCurveHeading : r.heading;
  f.gap_filled = filled;
  return f;
}

}  // namespace

track_curve_source_on_live_tracks::track_curve_source_on_live_tracks(trobots_list* (*list)(),
                                                                     fix_buffer_store* store)
    : list_(list), store_(store) {}

fix_buffer_store& track_curve_source_on_live_tracks::store() const {
  return store_ ? *store_ : fix_buffers();
}

// Active as soon as one reason holds. The loop covers exactly the layers 3 to 8 that layer_on
// knows; a new curve layer has to be added in both places.
bool track_curve_source_on_live_tracks::curves_active() {
  if (gparams().post_track_enabled() || us_curves_any_window_visible() || track_curve_pick_state().active) return true;
  for (int layer = 3; layer <= 8; ++layer)
    if (layer_on(layer)) return true;
  return false;
}

std::vector<int> track_curve_source_on_live_tracks::tracked_devices() {
  std::vector<int> out;
  for (int32_t n = 0; n < track_curve_device_count(); ++n) out.push_back(track_curve_device_at(n));
  return out;
}

map_curve_pick track_curve_source_on_live_tracks::pick() {
  const track_curve_pick& p = track_curve_pick_state();
  return {p.active, p.device, double(p.time)};
}

// Without a list, or without a device at that address, the answer is hidden.
bool track_curve_source_on_live_tracks::shown_on_map(int address) {
  trobots_list* list = list_ ? list_() : nullptr;
  const trobot_vodudoduz_parameters* d = list ? list->device(address) : nullptr;
  return d && d->track_visible;
}

double track_curve_source_on_live_tracks::newest_fix_ms(int address) {
  return double(track_curve_newest_fix_ms(address));
}

bool track_curve_source_on_live_tracks::fix_fresh(int address) { return track_curve_fix_fresh(address); }

bool track_curve_source_on_live_tracks::has_fix_samples(int address) { return store().has_samples(address); }

// Layers 3..5 are the inertial curves, 6..8 the real-time player curves (their channels'
// visibility in the curve parameters).
bool track_curve_source_on_live_tracks::layer_on(int layer) {
  const track_curve_params& p = track_curve_parameters();
  if (layer >= 3 && layer <= 5) return p.visible_imu[layer - 3];
  if (layer >= 6 && layer <= 8) return p.visible_vl[layer - 6];
  return false;
}

// Looks through the fixed device slots first and then through the separately held units, since an
// RHU may be in either.
bool track_curve_source_on_live_tracks::rhu_known() {
  trobots_list* list = list_ ? list_() : nullptr;
  if (!list) return false;
  for (int a = 0; a < trobots_list::kDeviceCount; ++a)
    if (device_is_rhu(list->device_record(a))) return true;
  for (const auto& unit : list->units())
    if (device_is_rhu(unit.get())) return true;
  return false;
}

// A sample is drawn once the shown moment has reached both its own time and the time the
// packet came; consecutive samples join where the store's gap test lets them.
void track_curve_source_on_live_tracks::channel_points(int address, int channel, double from, double to,
                                                       std::vector<track_curve_point>& out) {
  const fix_buffer_store& s = store();
  const int64_t end = ms(to);
  const int32_t count = s.count(address, channel);
  fix_buffer_sample sample, quality;
  int64_t previous = 0;
  // The walk stops at the first sample whose time or reference lies past the end; later samples
  // are not looked at, even if they would pass.
  for (int32_t i = s.find_time(address, channel, ms(std::ceil(from))); i < count; ++i) {
    if (!s.get_sample(address, channel, i, sample) || sample.time > end || sample.reference > end) break;
    track_curve_point p;
    p.p = {sample.x, sample.y, sample.z};
    p.time_ms = double(sample.time);
    // The vector is expected to be empty on entry: previous starts at 0, so with points already in
    // it the first sample would be gap-tested against time 0.
    p.joined = !out.empty() && fix_buffer_store::gap_joins(stamp_sub(sample.time, previous));
    if (channel == kPostChannel) {
      // Quality is kept in a separate channel and matched by exact time. The search may land on
      // another moment, hence the equality test; a sample without a match keeps the default
      // quality.
      const int32_t q = s.find_time(address, kQualityChannel, sample.time);
      if (s.get_sample(address, kQualityChannel, q, quality) && quality.time == sample.time) p.quality = float(quality.x);
    }
    previous = sample.time;
    out.push_back(p);
  }
}

void track_curve_source_on_live_tracks::join_points(int address, double from, double to,
                                                    std::vector<track_curve_point>& out) {
  // The buffers are members so that their memory is reused; after the first call these resizes
  // need no new allocation.
  for (auto* v : {&hx_, &hy_, &hz_}) v->resize(kHeadPoints);
  ht_.resize(kHeadPoints);
  int32_t count = 0;
  // The end is passed before the start here, and the start is floored rather than raised with ceil
  // as in the other window queries. On failure nothing is appended.
  if (!store().collect_head(address, ms(to), ms(from), hx_, hy_, hz_, ht_, count)) return;
  for (int32_t i = 0; i < count; ++i) {
    const size_t k = size_t(i);
    track_curve_point p;
    p.p = {hx_[k], hy_[k], hz_[k]};
    p.time_ms = double(ht_[k]);
    // Compares neighbours inside the head itself, so points already in the vector do not matter
    // and the head's first point is never joined to them.
    p.joined = i > 0 && fix_buffer_store::gap_joins(stamp_sub(ht_[k], ht_[k - 1]));
    out.push_back(p);
  }
}

void track_curve_source_on_live_tracks::ring_fixes(int address, int ring, double from, double to,
                                                   std::vector<track_curve_fix>& out) {
  const track_curve_pick& pick = track_curve_pick_state();
  const int64_t end = ms(to);
  const int32_t count = track_curve_fix_count(address, ring);
  track_fix_record r;
  // The first unreadable fix or the first one past the end finishes the walk; a fix exactly at the
  // end is still included.
  for (int32_t i = track_curve_find_time(address, 2, ring, ms(std::ceil(from))); i < count; ++i) {
    if (!track_curve_get_fix(address, ring, i, r) || r.time > end) break;
    track_curve_fix f = fix_of(r, ring == kRingFilledFrames);
    // An ultrasound fix is valid at the picked moment once that moment reached its anchor.
    f.valid_at_pick = ring != kRingUsFixes || !pick.active || track_curve_reached(r, pick.time);
    out.push_back(f);
  }
}

// Without an active pick, or without a frame at the picked moment, it returns false and leaves the
// output as it was.
bool track_curve_source_on_live_tracks::picked_fix(track_curve_fix& out) {
  const track_curve_pick& pick = track_curve_pick_state();
  if (!pick.active) return false;
  track_fix_record r;
  bool filled = false;
  if (!track_curve_frame_at_pick(pick.device, r, filled)) return false;
  out = fix_of(r, filled);
  // A restored frame carries no heading of its own: the real frames' heading at its time.
  if (filled && out.heading == kNoCurveHeading) {
    const int32_t h = track_curve_heading_at(pick.device, r.time);
    // The lookup can come back empty as well, so its absent marker needs the same translation as
    // in fix_of.
    out.heading = h == kHeadingAbsent ? kNoCurveHeading : h;
  }
  return true;
}

color_t track_curve_source_on_live_tracks::gap_fill_colour() { return color_t(gap_fill::dot_color()); }

}  // namespace vz
