#include "map/view/track_dots.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "base/settings/global_params.h"
#include "base/util/mono_clock.h"
#include "map/engine/map_canvas.h"

namespace vz {

namespace {

constexpr double kContrast = 3.0;
constexpr double kHaloScale = 1.35;
constexpr double kSmallScale = 0.4;
// The base radius and the label's drop, in pixels at any zoom.
constexpr double kBaseRadiusPx = 0.02 * 128;
constexpr double kLabelDropPx = 0.08 * 128;
constexpr uint32_t kPrefetchSteps = 12;
// The most heights a layer of dots is kept for (each is asked of the floors every frame).
constexpr size_t kLayerMaxHeights = 64;
// Seconds of dots the next layer leaves out of the kept one's stretch, and the time it has
// to be drawn in; the frame time assumed while the clock stands; the fewest dots a frame
// draws into it.
constexpr double kLayerBand = 1.0;
constexpr double kLayerFrameGuess = 0.01;
constexpr size_t kLayerMinSlice = 256;

// Bumped by note_dots_changed_in_place: a layer drawn before it shows dots as they were.
std::atomic<uint64_t> dots_edited_in_place{0};

}  // namespace

void note_dots_changed_in_place() { dots_edited_in_place.fetch_add(1, std::memory_order_relaxed); }

double plain_track_dot_host::dot_clock_now() { return mono_now(); }

uint64_t track_dot_host::tick_ms() { return uint64_t(std::llround(mono_now() * 1000.0)); }

tdrawitem_dotted_path::tdrawitem_dotted_path(trobot_map_view* owner, track_dot_host& host, size_t max_dots)
    : tdrawitem(owner), host_(host), max_dots_(std::max<size_t>(max_dots, 1)) {}

color_t tdrawitem_dotted_path::contrasted(color_t colour, color_t background) {
  if (!contrast_cached_ || colour != contrast_in_ || background != contrast_bg_) {
    contrast_in_ = colour;
    contrast_bg_ = background;
    contrast_out_ = color_ensure_contrast(colour, background, kContrast);
    contrast_cached_ = true;
  }
  return contrast_out_;
}

track_dot* tdrawitem_dotted_path::add_dot(uint8_t source, const tvector_3d& position, color_t colour,
                                          int32_t lifetime_s, int32_t kind, int32_t label, int32_t flags,
                                          float size, uint64_t fix_time, float fade_in) {
  if (suspended_) return nullptr;
  const double now = host_.dot_clock_now();
  const color_t background = host_.background_colour();
  std::lock_guard lock(lock_);
  if (clear_pending_) {
    clear_pending_ = false;
    clear_locked();
  }
  uint32_t at = kNone;
  if (newest_ != kNone) {
    const uint32_t after = records_[newest_].next;
    // The record after the newest is the oldest: reused once it has expired, and taken
    // from its owner when the ring is full.
    if (records_[after].expires <= now || records_.size() - free_.size() >= max_dots_) {
      at = after;
      host_.forget_dot(records_[at].source, &records_[at]);
      // The oldest record is in the layer once the layer's stretch reaches the ring's end.
      if (layer_added_ + layer_span_ >= ring_count()) layer_valid_ = false;
    }
  }
  if (at == kNone) at = link_new_record();
  ++layer_added_;
  newest_ = at;
  track_dot& d = records_[at];
  d.source = source;
  d.position = position;
  d.colour = contrasted(colour, background);
  d.kind = kind;
  d.label = label;
  d.size = size;
  d.fix_time = fix_time;
  d.fade_in = fade_in;
  d.flags = flags;
  d.stamp = host_.tick_ms();
  d.animation_end = 0;
  d.created = (flags & kDotNeverAges) ? now + kDotLongLife * 86400.0 : now;
  d.expires = now + (lifetime_s < 0 ? kDotLongLife : double(lifetime_s));
  return &d;
}

uint32_t tdrawitem_dotted_path::link_new_record() {
  uint32_t at;
  if (!free_.empty()) {
    at = free_.back();
    free_.pop_back();
    records_[at] = {};
  } else {
    at = uint32_t(records_.size());
    records_.emplace_back();
  }
  track_dot& d = records_[at];
  if (newest_ == kNone) {
    d.next = d.prev = at;
    anchor_ = at;
  } else {
    track_dot& n = records_[newest_];
    d.prev = newest_;
    d.next = n.next;
    records_[n.next].prev = at;
    n.next = at;
  }
  return at;
}

void tdrawitem_dotted_path::clear_locked() {
  // The live tracks' newest fixes become the first-seen ticks, so that the dots after the
  // clear are stamped from where the tracks stand, not from the clear.
  if (gparams().us_fallback_keep_on_clear) {
    for (size_t a = 0; a < first_seen_.size(); ++a) {
      int64_t device_time = 0;
      uint64_t tick = 0;
      if (host_.last_track_fix(uint8_t(a), device_time, tick) && tick != 0) first_seen_[a] = tick;
    }
  } else {
    first_seen_.fill(0);
  }
  last_stamped_.fill(0);
  layer_valid_ = false;
  each_dot([&](track_dot& d) { host_.forget_dot(d.source, &d); });
  records_.clear();
  free_.clear();
  newest_ = anchor_ = kNone;
  suspended_ = false;
}

void tdrawitem_dotted_path::clear() {
  std::lock_guard lock(lock_);
  clear_locked();
}

void tdrawitem_dotted_path::expire_source_dots(int32_t id) {
  const double now = host_.dot_clock_now();
  std::lock_guard lock(lock_);
  layer_valid_ = false;
  each_dot([&](track_dot& d) {
    if (d.kind != kDotRemoved && d.label == id) d.expires = now + 2.0;
  });
}

void tdrawitem_dotted_path::limit_dot_lifetime(uint8_t source, double seconds) {
  const double limit = host_.dot_clock_now() + seconds;
  std::lock_guard lock(lock_);
  layer_valid_ = false;
  each_dot([&](track_dot& d) {
    if ((source == 0 || d.source == source) && d.expires > limit) d.expires = limit;
  });
}

void tdrawitem_dotted_path::set_source_colour(uint8_t source, color_t colour) {
  std::lock_guard lock(lock_);
  layer_valid_ = false;
  each_dot([&](track_dot& d) {
    if (d.source == source) d.colour = colour;
  });
}

void tdrawitem_dotted_path::hide_source_dots(uint8_t source) {
  std::lock_guard lock(lock_);
  layer_valid_ = false;
  first_seen_[source] = last_stamped_[source] = 0;
  each_dot([&](track_dot& d) {
    if (d.source == source) d.kind = kDotRemoved;
  });
}

void tdrawitem_dotted_path::hide_dots_near(uint8_t source, const tvector_3d& point, double radius, double margin) {
  const double reach = radius + margin;
  std::lock_guard lock(lock_);
  layer_valid_ = false;
  each_dot([&](track_dot& d) {
    if (d.source != source || d.kind == kDotRemoved) return;
    const double dx = d.position.x - point.x, dy = d.position.y - point.y;
    if (dx * dx + dy * dy < reach * reach) d.kind = kDotRemoved;
  });
}

void tdrawitem_dotted_path::flag_all_dots(int32_t mask) {
  std::lock_guard lock(lock_);
  layer_valid_ = false;
  each_dot([&](track_dot& d) { d.flags |= mask; });
}

void tdrawitem_dotted_path::remove_flagged_dots(int32_t mask) {
  std::lock_guard lock(lock_);
  layer_valid_ = false;
  if (newest_ == kNone) return;
  std::vector<uint32_t> doomed;
  for (uint32_t i = 0; i < records_.size(); ++i)
    if (!records_[i].freed && i != anchor_ && (records_[i].flags & mask)) doomed.push_back(i);
  for (uint32_t i : doomed) {
    track_dot& d = records_[i];
    host_.forget_dot(d.source, &d);
    records_[d.prev].next = d.next;
    records_[d.next].prev = d.prev;
    // The cursor steps back to the record before the one it pointed at.
    if (newest_ == i) newest_ = d.prev;
    d.freed = true;
    d.flags = 0;
    free_.push_back(i);
  }
}

std::vector<track_dot*> tdrawitem_dotted_path::stamped_dots() {
  std::lock_guard lock(lock_);
  std::vector<track_dot*> out;
  if (newest_ == kNone) return out;
  // The record after the newest is the oldest.
  uint32_t at = records_[newest_].next;
  for (size_t n = 0; n < records_.size(); ++n) {
    track_dot& d = records_[at];
    if (!d.freed && d.fix_time != 0) out.push_back(&d);
    if (at == newest_) break;
    at = d.next;
  }
  return out;
}

void tdrawitem_dotted_path::retake_dot(track_dot& dot, const tvector_3d& position, double seconds, float size,
                                       int32_t clear_flags) {
  const double now = host_.dot_clock_now();
  std::lock_guard lock(lock_);
  if (dot.freed) return;
  layer_valid_ = false;
  dot.position = position;
  dot.animation_end = 0;
  dot.expires = now + seconds;
  dot.size = size;
  dot.flags &= ~clear_flags;
}

bool tdrawitem_dotted_path::move_fix_dot(uint8_t source, uint64_t fix_time, const tvector_3d& position) {
  const double now = host_.dot_clock_now();
  const double window = 2.0 * (fill_max_gap_ms + fill_wait_ms) / 1000.0;
  std::lock_guard lock(lock_);
  if (newest_ == kNone) return false;
  uint32_t at = newest_;
  for (size_t n = 0; n < records_.size(); ++n, at = records_[at].prev) {
    track_dot& d = records_[at];
    if (n > 0 && !(now - d.created < window)) break;
    if (d.source != source || !(d.flags & kDotRestored)) continue;
    if (d.fix_time == fix_time) {
      d.position = position;
      d.animation_end = 0;
      layer_valid_ = false;
      return true;
    }
    if (d.fix_time < fix_time) break;
  }
  return false;
}

void tdrawitem_dotted_path::request_clear() {
  std::lock_guard lock(lock_);
  clear_pending_ = true;
  suspended_ = false;
}

void tdrawitem_dotted_path::set_suspended(bool on) {
  std::lock_guard lock(lock_);
  suspended_ = on;
}

size_t tdrawitem_dotted_path::record_count() {
  std::lock_guard lock(lock_);
  return records_.size() - free_.size();
}

bool tdrawitem_dotted_path::drawing_live_locked(uint64_t tick) {
  const bool live = !host_.curve_pick_active() && !host_.log_player_active();
  if (!live) {
    interrupted_ = true;
  } else if (interrupted_) {
    interrupted_ = false;
    tick_base_ = tick;
  }
  return live;
}

bool tdrawitem_dotted_path::track_silent(uint8_t address, uint64_t tick) {
  int64_t device_time = 0;
  uint64_t arrival = 0;
  if (!host_.last_track_fix(address, device_time, arrival) || arrival == 0) return true;
  const global_params& g = gparams();
  const int64_t limit = g.us_fallback_no_rhu ? g.rhu_silence_ms : g.cp_live_timeout_ms;
  return tick > arrival && int64_t(tick - arrival) > limit;
}

bool tdrawitem_dotted_path::stamp_pass_locked(uint8_t address, uint64_t tick) {
  const uint64_t q = first_seen_[address];
  if (q == 0) return false;
  int64_t fix_time = 0;
  uint64_t fix_tick = 0;
  const bool has_fix = host_.last_track_fix(address, fix_time, fix_tick) && fix_tick != 0;
  const uint64_t T = std::max(has_fix ? fix_tick : q, tick_base_);
  if (!(T < tick) || !track_silent(address, tick)) return false;
  if (T == last_stamped_[address]) return true;
  last_stamped_[address] = T;
  each_dot([&](track_dot& d) {
    if (d.source != address || d.kind == kDotRemoved) return;
    if (!(d.flags & kDotUltrasoundLayer) || (d.flags & kDotAlwaysShown)) return;
    if (d.stamp < q || d.stamp < tick_base_) return;
    bool newer;
    if (!has_fix)
      newer = true;
    else if (fix_time != 0 && d.fix_time != 0)
      newer = int64_t(d.fix_time) > fix_time && d.stamp >= fix_tick;
    else
      newer = d.stamp > fix_tick;
    if (newer) d.flags |= kDotFallbackStamp;
  });
  return true;
}

bool tdrawitem_dotted_path::note_position_update(int32_t address) {
  if (address < 0 || address > 255) return false;
  const uint64_t tick = host_.tick_ms();
  std::lock_guard lock(lock_);
  if (!drawing_live_locked(tick)) return false;
  uint64_t& first = first_seen_[size_t(address)];
  if (first == 0) first = tick;
  return stamp_pass_locked(uint8_t(address), tick);
}

const track_dot* tdrawitem_dotted_path::newest_dot() {
  std::lock_guard lock(lock_);
  return newest_ == kNone ? nullptr : &records_[newest_];
}

void tdrawitem_dotted_path::draw(map_canvas& canvas, int draw_mode) {
  if (draw_mode != 0 || !visible_flag) return;
  const global_params& g = gparams();
  if (host_.curve_pick_active()) {
    // The map shows the picked moment; the live stamps wait for the pick to end.
    if (g.us_fallback_stamp) {
      std::lock_guard lock(lock_);
      interrupted_ = true;
    }
    return;
  }
  const color_t background = host_.background_colour();
  const int mode = host_.track_mode();
  const double timeout = host_.dots_timeout();
  const bool inertial_hidden = mode == 1 || mode == 3, ultrasound_hidden = mode == 2 || mode == 3;
  // The post-processed inertial track decides over inertial dots unless it keeps them.
  const bool postproc_check = !(g.postproc_keeps_imu_track && (mode == 0 || mode == 2));
  const bool postproc_on = host_.post_processing_enabled();
  std::array<int8_t, 256> shown;
  shown.fill(-1);
  // Per address: the fallback verdict (stamp setting 0) and the post-processed track.
  std::array<int8_t, 256> fallback;
  fallback.fill(-1);
  struct postproc_entry {
    int8_t known = -1;
    uint64_t newest = 0;
  };
  std::array<postproc_entry, 256> postproc{};
  const uint64_t tick = host_.tick_ms();
  std::lock_guard lock(lock_);
  if (newest_ == kNone) return;
  const bool live = drawing_live_locked(tick);
  if (g.us_fallback_stamp && live)
    for (size_t a = 0; a < first_seen_.size(); ++a)
      if (first_seen_[a] != 0) stamp_pass_locked(uint8_t(a), tick);
  const double now = host_.dot_clock_now();
  const double window_start = now - timeout;
  const double scale = canvas.transform.scale();
  const map_canvas::pixel_projection project = canvas.projection();
  double r = kBaseRadiusPx / scale;
  if (toolbar_dot_size / 2 > r) r = toolbar_dot_size / 2;

  // The halo's contrast test and its colour, kept per colour: a frame shows few colours,
  // and the test is costly.
  struct contrast_entry {
    color_t colour = 0;
    int8_t low = -1;
    bool halo_known = false;
    pixel_t halo = 0;
  };
  std::array<contrast_entry, 256> contrast{};
  auto contrast_of = [&](color_t c) -> contrast_entry& {
    contrast_entry& e = contrast[(c * 2654435761u) >> 24];
    if (e.low < 0 || e.colour != c) e = {c, int8_t(color_contrast_ratio(c, background) < kContrast)};
    return e;
  };
  auto low_contrast = [&](color_t c) { return contrast_of(c).low != 0; };
  auto halo_pixel = [&](color_t c) {
    contrast_entry& e = contrast_of(c);
    if (!e.halo_known) e.halo = color_to_dib(contrasted(c, background)), e.halo_known = true;
    return e.halo;
  };
  // Discs go straight into the canvas's batches: the halos, then the dots with the places
  // where a label comes between them. The other dot forms keep the dots for a second walk.
  const bool discs = dot_mode && !square_dots;
  const layer_view view{scale,
                        project.offset_x,
                        project.offset_y,
                        project.y_factor,
                        r,
                        timeout,
                        background,
                        mode,
                        canvas.buf.width(),
                        canvas.buf.height(),
                        fade_by_age,
                        g.layers_us_fallback,
                        g.post_head_imu_dots,
                        g.postproc_keeps_imu_track,
                        g.fusion_restored_as_real};
  const bool layer_usable = reuse_drawn_dots && discs && project.plain;
  // The heights the floors were asked about in this frame, with their answers.
  std::vector<std::pair<int32_t, bool>> heights;
  // Whether the layer of the last frames still shows every dot it holds as this frame
  // would: then only the dots added since and the old end after the layer are walked.
  bool extend = layer_usable && layer_valid_ && view == layer_view_ &&
                layer_edits_ == dots_edited_in_place.load(std::memory_order_relaxed) &&
                layer_.buffer_takes_plainly(canvas.buf);
  if (extend) {
    for (const auto& [source, on] : layer_sources_) {
      const bool now_on = host_.track_shown(source);
      shown[source] = int8_t(now_on ? 1 : 0);
      if (now_on != on) extend = false;
    }
    for (const auto& [z_mm, on] : layer_heights_)
      if (host_.z_visible(z_mm) != on) extend = false;
    if (extend) heights = layer_heights_;
  }
  // What one walk over a stretch of the ring met: its steps before a dot that ends the draw,
  // and the stretch at its start whose dots may be kept, each keeping its look until a
  // clock the walk was given at least (its steps, its halos and discs in the batches, the
  // heights it asked about, its oldest record and the clock its looks hold until).
  struct stretch {
    size_t steps = 0;
    bool cut = false;
    uint32_t next = kNone;  // the record after the last one walked
    size_t steady_steps = 0, steady_halos = 0, steady_discs = 0, steady_heights = 0;
    uint32_t steady_oldest = kNone;
    double steady_until = std::numeric_limits<double>::infinity();
  };
  // One dot into the batches: false when it ends the draw. keep goes false when the dot's
  // look may change from frame to frame; hold is the clock its look holds until.
  auto take = [&](track_dot& d, int32_t& last_z_mm, double& last_z, bool& last_z_shown, bool& keep,
                  double& hold) -> bool {
    if (d.expires <= now) return false;
    // From here on the dot fades out, and then ends the walk.
    hold = d.expires - 2;
    double a = 1;
    if (fade_by_age && timeout > 0) {
      if (d.created < window_start) return false;
      hold = std::min(hold, d.created + timeout - 2);
      const double s = d.created - window_start;
      if (s < 2) a = s / 2;
    }
    const double e = d.expires - now;
    if (e < 2) a = std::min(a, e / 2);
    if (d.fade_in > 0) {
      const double t = now - d.created;
      if (t < d.fade_in)
        a = std::min(a, t / d.fade_in);
      else
        d.fade_in = 0;
    }
    if (d.kind == kDotRemoved) return true;
    if (d.animation_end != 0 && d.animation_end < now) {
      d.animation_end = 0;
      d.position = d.target;
    }
    tvector_3d p = d.position;
    if (d.animation_end != 0) {
      const double f = d.animation_time > 0 ? (d.animation_end - now) / d.animation_time : 0;
      p = vector_3d_add(vector_3d_scale(d.target, 1 - f), vector_3d_scale(d.position, f));
    }
    if (!(d.flags & kDotAlwaysShown)) {
      int8_t& s = shown[d.source];
      if (s < 0) s = host_.track_shown(d.source) ? 1 : 0;
      if (!s) return true;
      bool visible = true;
      if ((d.flags & kDotInertialLayer) && inertial_hidden) visible = false;
      if ((d.flags & kDotUltrasoundLayer) && ultrasound_hidden) visible = false;
      // A hidden ultrasound dot comes back while the device's inertial track is missing.
      if (!visible && (d.flags & kDotUltrasoundLayer) && g.layers_us_fallback) {
        // The live tracks decide from frame to frame.
        keep = false;
        if (g.us_fallback_stamp) {
          visible = d.flags & kDotFallbackStamp;
        } else {
          int8_t& f = fallback[d.source];
          if (f < 0)
            f = (g.us_fallback_no_rhu ? track_silent(d.source, tick) : !host_.track_fix_fresh(d.source)) ? 1 : 0;
          visible = f != 0;
        }
      }
      if (g.post_head_imu_dots && postproc_check && (d.flags & kDotInertialLayer) &&
          (!(d.flags & kDotRestored) || g.fusion_restored_as_real) && d.fix_time != 0) {
        keep = false;
        postproc_entry& pe = postproc[d.source];
        if (pe.known < 0)
          pe.known = postproc_on && g.rhu_layers_view == 1 && host_.post_processed_track(d.source, pe.newest) ? 1 : 0;
        if (pe.known)
          visible = d.fix_time > pe.newest || (g.erase_only_covered && !host_.fix_buffer_covers(d.source, d.fix_time));
        else
          visible = g.erase_only_covered && postproc_on;
      }
      if (!visible) return true;
    }
    // Tracks keep their height for long stretches: the floors are asked once per height.
    if (p.z != last_z) {
      last_z = p.z;
      const int32_t z_mm = int32_t(std::lround(p.z * 1000));
      if (z_mm != last_z_mm) {
        last_z_mm = z_mm;
        last_z_shown = host_.z_visible(z_mm);
        if (std::none_of(heights.begin(), heights.end(), [&](const auto& h) { return h.first == z_mm; })) {
          if (heights.size() < kLayerMaxHeights) heights.push_back({z_mm, last_z_shown});
          else keep = false;
        }
      }
    }
    if (!last_z_shown) return true;
    color_t colour = d.colour;
    if (a < 1) colour = color_blend(colour, background, float(std::max(a, 0.0)));
    float radius = d.size > 0 ? d.size : float(r);  // metres
    if (d.kind == kDotSmall) radius *= float(kSmallScale);
    const pixel_point px = project(p);
    const bool label = d.label != -1 && !(d.flags & kDotNoLabel);
    // A fading or moving dot looks different in the next frame; a label is text.
    if (a < 1 || d.animation_end != 0 || label) keep = false;
    if (discs) {
      if (low_contrast(colour))
        halo_batch_.push_back({px.x, px.y, canvas.pixels_of(radius * kHaloScale), halo_pixel(colour)});
      disc_batch_.push_back({px.x, px.y, canvas.pixels_of(radius), color_to_dib(colour)});
      if (label) labels_.push_back({disc_batch_.size(), d.label, p});
      return true;
    }
    shown_dots_.push_back({px.x, px.y, radius, colour, dot_mode && low_contrast(colour), label ? d.label : -1, p});
    return true;
  };
  // A walk from the record back over up to the steps collects what is drawn, in the order
  // the pass draws it: the halos go down first, then the dots over them.
  walked_ = 0;
  auto walk = [&](uint32_t from, size_t steps, double hold_until) {
    halo_batch_.clear();
    disc_batch_.clear();
    labels_.clear();
    shown_dots_.clear();
    stretch st;
    bool steady = true;
    int32_t last_z_mm = INT32_MIN;
    double last_z = std::numeric_limits<double>::quiet_NaN();
    bool last_z_shown = true;
    uint32_t at = from;
    const size_t count = records_.size();
    for (size_t n = 0; n < steps; ++n, at = records_[at].prev) {
      // Each step waits for the record's link; records are mostly linked in index order, so
      // the ones a few steps back are fetched ahead while this one is read.
      if (count > kPrefetchSteps) {
        const track_dot& ahead = records_[at >= kPrefetchSteps ? at - kPrefetchSteps : at + count - kPrefetchSteps];
        const char* bytes = reinterpret_cast<const char*>(&ahead);
        __builtin_prefetch(bytes);
        __builtin_prefetch(bytes + 64);
      }
      const size_t halos = halo_batch_.size(), dots = disc_batch_.size(), asked = heights.size();
      bool keep = true;
      double hold = 0;
      if (!take(records_[at], last_z_mm, last_z, last_z_shown, keep, hold)) {
        st.cut = true;
        st.next = at;
        break;
      }
      if (steady && (!keep || hold < hold_until)) {
        steady = false;
        st.steady_steps = n;
        st.steady_halos = halos;
        st.steady_discs = dots;
        st.steady_heights = asked;
      }
      if (steady) {
        st.steady_until = std::min(st.steady_until, hold);
        st.steady_oldest = at;
      }
      st.steps = n + 1;
      st.next = records_[at].prev;
    }
    if (steady) {
      st.steady_steps = st.steps;
      st.steady_halos = halo_batch_.size();
      st.steady_discs = disc_batch_.size();
      st.steady_heights = heights.size();
    }
    walked_ += st.steps;
    return st;
  };
  auto draw_label = [&](int32_t label, const tvector_3d& world) {
    canvas.text_at_aligned({world.x, world.y - kLabelDropPx / scale, world.z}, std::to_string(label), 0, 0, 0, 1);
  };
  // The discs of the batches from the ones given on, as the pass draws them; a label goes
  // down once the discs before it are, so that later discs still cover it. Over a layer,
  // the halos go under its discs.
  auto draw_discs = [&](size_t halos_from, size_t discs_from, bool over_layer) {
    const auto halos = std::span<const map_canvas::disc_dot>(halo_batch_).subspan(halos_from);
    if (over_layer)
      layer_.draw_halos_under_discs(canvas.buf, halos);
    else
      canvas.fill_discs(halos);
    const std::span<const map_canvas::disc_dot> all(disc_batch_);
    size_t from = discs_from;
    for (const label_at& l : labels_) {
      if (l.after < from) continue;
      canvas.fill_discs(all.subspan(from, l.after - from));
      from = l.after;
      draw_label(l.label, l.world);
    }
    canvas.fill_discs(all.subspan(from));
  };
  // The old end after the layer's stretch, drawn over the layer as every frame must.
  auto draw_old_end = [&]() {
    const size_t ring = ring_count(), kept = layer_added_ + layer_span_;
    if (kept >= ring || layer_oldest_ == kNone) return;
    const size_t asked = heights.size();
    walk(records_[layer_oldest_].prev, ring - kept, std::numeric_limits<double>::infinity());
    heights.resize(asked);
    draw_discs(0, 0, true);
  };
  // The next layer takes up to the steps more of the kept stretch, each older than all it
  // holds; it is done at the first dot whose look changes before its target.
  auto grow_next = [&](size_t steps) {
    const size_t left = layer_span_ - std::min(layer_span_, next_.added + next_.taken);
    const size_t asked = heights.size();
    const stretch st = walk(next_.cursor, std::min(steps, left), next_.target);
    heights.resize(asked);
    next_.layer.put_over(std::span<const map_canvas::disc_dot>(halo_batch_).first(st.steady_halos), disc_layer::kHalo);
    next_.layer.put_over(std::span<const map_canvas::disc_dot>(disc_batch_).first(st.steady_discs), disc_layer::kDisc);
    next_.discs += st.steady_halos + st.steady_discs;
    next_.taken += st.steady_steps;
    if (st.steady_steps > 0) next_.oldest = st.steady_oldest;
    next_.until = std::min(next_.until, st.steady_until);
    next_.cursor = st.next;
    if (st.steady_steps < st.steps || st.cut || st.steps >= left) next_.building = false, next_.done = true;
  };
  // The kept layer's oldest dots begin to change: the next layer, finished if need be,
  // takes over, and the dots it left out join the old end.
  auto take_next = [&]() {
    if (!next_.building && !next_.done) return false;
    if (next_.building) grow_next(SIZE_MAX);
    next_.done = false;
    // It must end at a record it took itself, for the old end to follow on from.
    if (next_.taken == 0 || next_.discs < kLayerMinDots || !(next_.until > now)) return false;
    std::swap(layer_, next_.layer);
    layer_until_ = next_.until;
    layer_span_ = next_.added + next_.taken;
    layer_oldest_ = next_.oldest;
    return layer_.buffer_takes_plainly(canvas.buf);
  };
  // The devices the layer's dots were drawn for, as asked in this frame.
  auto note_sources = [&]() {
    layer_sources_.clear();
    for (size_t s = 0; s < shown.size(); ++s)
      if (shown[s] >= 0) layer_sources_.push_back({uint8_t(s), shown[s] != 0});
  };
  if (extend && now >= layer_until_) extend = take_next();
  if (extend) {
    // The dots added since the last frame: each must keep its look, and they go under the
    // layer and the next one.
    const size_t added = std::min(layer_added_, ring_count());
    const stretch st = walk(newest_, added, now);
    if (st.steady_steps == added && !st.cut) {
      layer_.put_under(halo_batch_, disc_layer::kHalo);
      layer_.put_under(disc_batch_, disc_layer::kDisc);
      if (next_.building || next_.done) {
        next_.layer.put_under(halo_batch_, disc_layer::kHalo);
        next_.layer.put_under(disc_batch_, disc_layer::kDisc);
        next_.added += added;
        next_.discs += halo_batch_.size() + disc_batch_.size();
        next_.until = std::min(next_.until, st.steady_until);
      }
      layer_until_ = std::min(layer_until_, st.steady_until);
      layer_span_ += added;
      layer_added_ = 0;
      if (layer_.buffer_takes_plainly(canvas.buf)) {
        layer_.draw_onto(canvas.buf);
        draw_old_end();
        // The next layer is started a band's time before the kept one's looks end, and
        // takes a share of the stretch per frame to be done by then.
        if (!next_.building && !next_.done && layer_until_ - now <= kLayerBand) {
          next_.layer.reset(canvas.buf.width(), canvas.buf.height());
          next_.building = true;
          next_.cursor = newest_;
          next_.oldest = kNone;
          next_.taken = next_.added = next_.discs = 0;
          next_.target = layer_until_ + kLayerBand;
          next_.until = std::numeric_limits<double>::infinity();
        }
        if (next_.building) {
          const double frame = now > layer_drawn_at_ ? now - layer_drawn_at_ : kLayerFrameGuess;
          const double frames_left = std::max(1.0, std::floor((layer_until_ - now) / frame));
          const size_t left = layer_span_ - std::min(layer_span_, next_.added + next_.taken);
          grow_next(std::max<size_t>(kLayerMinSlice, size_t(std::ceil(double(left) / frames_left))));
        }
        layer_drawn_at_ = now;
        layer_heights_ = heights;
        note_sources();
        last_view_ = view;
        return;
      }
    }
  }
  heights.clear();
  walked_ = 0;
  layer_valid_ = false;
  next_.building = next_.done = false;
  // The whole track: a layer keeps the stretch from the newest dot back whose looks hold
  // for two bands' time at least, and the old end after it is drawn over the layer.
  const stretch st = walk(newest_, ring_count(), now + 2 * kLayerBand);
  // A layer is started on the second frame of one view, not while the view moves.
  const bool start_layer =
      layer_usable && view == last_view_ && st.steady_halos + st.steady_discs >= kLayerMinDots;
  last_view_ = view;
  if (start_layer) {
    layer_.reset(canvas.buf.width(), canvas.buf.height());
    layer_.put_under(std::span<const map_canvas::disc_dot>(halo_batch_).first(st.steady_halos), disc_layer::kHalo);
    layer_.put_under(std::span<const map_canvas::disc_dot>(disc_batch_).first(st.steady_discs), disc_layer::kDisc);
    if (layer_.buffer_takes_plainly(canvas.buf)) {
      layer_.draw_onto(canvas.buf);
      draw_discs(st.steady_halos, st.steady_discs, true);
      layer_valid_ = true;
      layer_view_ = view;
      layer_edits_ = dots_edited_in_place.load(std::memory_order_relaxed);
      layer_added_ = 0;
      layer_span_ = st.steady_steps;
      layer_oldest_ = st.steady_oldest;
      layer_until_ = st.steady_until;
      layer_drawn_at_ = now;
      layer_heights_.assign(heights.begin(), heights.begin() + ptrdiff_t(st.steady_heights));
      note_sources();
      return;
    }
  }
  if (discs) {
    draw_discs(0, 0, false);
    return;
  }
  for (const shown_dot& s : shown_dots_)
    if (s.halo) canvas.disc_px(s.x, s.y, s.radius * kHaloScale, contrasted(s.colour, background));
  for (const shown_dot& s : shown_dots_) {
    if (!dot_mode)
      canvas.pixel_px(s.x, s.y, color_to_dib(s.colour));
    else
      canvas.tint_square_px(s.x, s.y, s.radius, color_to_dib(s.colour));
    if (s.label != -1) draw_label(s.label, s.world);
  }
}

}  // namespace vz
