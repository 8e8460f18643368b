/*
 * Draws the recent tracks of the tracked devices as curves, and the details of one picked moment
 * on top. draw selects the devices, and draw_device asks the source for the points of a time
 * window that ends at the picked time or at the newest fix. It draws the layer curves first, then
 * the wider post curve, then a joining piece up to the end of the window. For the picked device
 * draw_picked adds the fix rings, arrows and text. points_ and fixes_ are shared buffers, cleared
 * before each query.
 */
#include "map/layers/track_curves.h"

#include <algorithm>
#include <cmath>

#include "base/settings/global_params.h"
#include "base/util/date_time.h"
#include "base/util/text_format.h"
#include "map/engine/map_canvas.h"
#include "map/engine/pixel_round.h"
#include "map/view/map_view.h"

namespace vz {

namespace {

constexpr color_t kLayerColours[3] = {0xC88C00, 0x00826E, 0x825A46};  // layers 6, 7, 8
constexpr color_t kPostBase = 0x0B86B8, kPostMiddle = 0x1E1E96, kPostHigh = 0x141414;
// Red is in the low byte of a colour, so 0x0000DC is red and 0xFF0000 is blue.
constexpr color_t kRing0 = 0xC83C00, kRing1 = 0x6E8200, kPickRed = 0x0000DC, kHeadingBlue = 0xFF0000;
constexpr color_t kStar = 0x0158DC;
constexpr double kContrast = 3;
constexpr int kPostChannel = 4;
constexpr double kMinScale = 0.001;
constexpr double kMinSpeed = 0.05;
constexpr double kSpeedArrowPerMs = 60, kSpeedArrowMax = 180, kSpeedHead = 8;
constexpr double kHeadingArrow = 22, kHeadingHead = 6;
constexpr double kHeadCos = 0.906, kHeadSin = 0.423;
constexpr double kPi = 3.14159265358979323846;

color_t blend(color_t a, color_t b, double t) {
  // Each channel moves linearly from a to b: red 184 to 150 at t = 0.5 gives 167. t must stay
  // within 0 to 1, since the mask would wrap a channel that leaves 0 to 255.
  auto ch = [t](int x, int y) { return color_t(std::lround(x + (y - x) * t)) & 0xFF; };
  return ch(red_of(a), red_of(b)) | ch(green_of(a), green_of(b)) << 8 | ch(blue_of(a), blue_of(b)) << 16;
}

}  // namespace

color_t post_track_colour(float quality) {
  if (quality <= 0.005f) return kPostBase;
  if (quality <= 1) return blend(kPostBase, kPostMiddle, quality);
  return blend(kPostMiddle, kPostHigh, std::min(double(quality) - 1, 1.0));
}

tdrawitem_us_curves::tdrawitem_us_curves(trobot_map_view* owner_view, tdrawitem_robot& owner_robot,
                                         track_curve_source& source, color_t background)
    : tdrawitem_robot_owned(owner_view, owner_robot, {0, 0, 0}, 0), background(background), source_(source) {}

void tdrawitem_us_curves::draw_polyline(map_canvas& c, const std::vector<track_curve_point>& points, color_t colour,
                                        int width) {
  // Each point owns the segment from its predecessor, so a point that is not joined leaves a gap,
  // and a list of fewer than two points draws nothing.
  for (size_t i = 1; i < points.size(); ++i)
    if (points[i].joined) c.line_at_tracked(points[i - 1].p, points[i].p, colour, width);
}

void tdrawitem_us_curves::draw(map_canvas& c, int draw_mode) {
  if (draw_mode != 0 || !source_.curves_active()) return;
  const map_curve_pick pick = source_.pick();
  for (int address : source_.tracked_devices()) {
    if (address < 0 || address > 255) continue;
    // The picked device is drawn even when it is switched off on the map.
    if (!(pick.active && pick.address == address) && !source_.shown_on_map(address)) continue;
    draw_device(c, address, pick);
  }
}

void tdrawitem_us_curves::draw_device(map_canvas& c, int address, const map_curve_pick& pick) {
  const global_params& g = gparams();
  // A width setting below 1 still gives a visible line.
  const int w = std::max(1, int(g.us_curves_line_px));
  const double scale = c.transform.scale();
  // Dividing by the scale makes this a world length of constant size on screen: with factor 1 it
  // spans 2.56 pixels at any zoom.
  const double head = double(g.us_curves_head_radius_factor) * 0.02 * 128 / scale;
  // An active pick sets the end for every device drawn, not only for the picked one.
  const double end = pick.active ? pick.time_ms : source_.newest_fix_ms(address);
  // The curves span the map window's dots timeout, as its dots do.
  const double window = (owner() ? owner()->dots_timeout() : double(g.dots_timeout)) * 1000.0;
  const bool fresh = source_.fix_fresh(address);
  const bool samples = source_.has_fix_samples(address);

  if (g.view_advanced && g.rhu_layers_view == 1 && samples && (pick.active || fresh)) {
    for (int layer = 6; layer <= 8; ++layer) {
      if (!source_.layer_on(layer)) continue;
      points_.clear();
      // Layers 6, 7 and 8 read channels 2, 3 and 4; the last is also the channel of the post curve
      // below.
      source_.channel_points(address, layer - 4, end - window, end, points_);
      draw_polyline(c, points_, color_ensure_contrast(kLayerColours[layer - 6], background, kContrast), w);
    }
  }

  // Stays 0 when the post curve yields no points, which also suppresses the joining piece.
  double last_ms = 0;
  color_t last_colour = color_ensure_contrast(kPostBase, background, kContrast);
  if ((pick.active || source_.rhu_known()) && g.rhu_layers_view == 1 && samples) {
    points_.clear();
    source_.channel_points(address, kPostChannel, end - window, end, points_);
    const bool by_quality = g.view_advanced && g.post_gear_colour;
    for (size_t i = 1; i < points_.size(); ++i) {
      if (!points_[i].joined) continue;
      // A segment takes the quality of its end point. The last colour is kept so that the joining
      // piece continues the curve without a change of colour.
      last_colour = color_ensure_contrast(by_quality ? post_track_colour(points_[i].quality) : kPostBase, background,
                                          kContrast);
      c.line_at_tracked(points_[i - 1].p, points_[i].p, last_colour, w + 1);
    }
    if (!points_.empty()) last_ms = points_.back().time_ms;
  }
  // Without a pick, the joining piece needs a fresh fix, and it is left out when the IMU head dots
  // are on and run on the device clock.
  if (last_ms > 0 && (pick.active || (fresh && (!g.post_head_imu_dots || g.map_dot_clock != "device")))) {
    points_.clear();
    source_.join_points(address, last_ms, end, points_);
    draw_polyline(c, points_, last_colour, w + 1);
  }
  // Comes last so that the rings and arrows lie over this device's curves.
  if (pick.active && pick.address == address) draw_picked(c, address, end, window, head, g.map_track_mode);
}

void tdrawitem_us_curves::draw_picked(map_canvas& c, int address, double end, double window, double head,
                                      int track_mode) {
  // Mode 0 draws everything, 1 only the rings of kind 1, 3 nothing at all, and other values
  // everything except kind 1.
  const bool fixes_hidden = track_mode == 1 || track_mode == 3;
  const color_t gap = source_.gap_fill_colour();
  if (!fixes_hidden) {
    fixes_.clear();
    source_.ring_fixes(address, 0, end - window, end, fixes_);
    for (const auto& f : fixes_) c.circle_at(f.p, 0.6 * head, kRing0, true, false);
  }
  if (track_mode == 0 || track_mode == 1) {
    fixes_.clear();
    // This query starts at time 0 rather than at the window's start, so older fixes count too if
    // they were valid at the pick.
    source_.ring_fixes(address, 1, 0, end, fixes_);
    for (const auto& f : fixes_)
      if (f.valid_at_pick) c.circle_at(f.p, head, kRing1, true, false);
  }
  if (fixes_hidden) return;
  fixes_.clear();
  source_.ring_fixes(address, 2, end - window, end, fixes_);
  for (const auto& f : fixes_) c.circle_at(f.p, 0.6 * head, gap, true, false);

  track_curve_fix fix;
  // Without a picked fix the rings stay, but there is no marker, arrow or text.
  if (!source_.picked_fix(fix)) return;
  c.circle_at(fix.p, 2 * head, fix.gap_filled ? gap : kPickRed, true, false);
  const double scale = c.transform.scale();
  // An arrow from p along (dx, dy) of the length with two head lines turned by 25 degrees.
  auto arrow = [&](double dx, double dy, double length_px, double head_px, color_t colour) {
    const tvector_3d tip{fix.p.x + dx * length_px / scale, fix.p.y + dy * length_px / scale, fix.p.z};
    c.line_at_tracked(fix.p, tip, colour, 1);
    for (double sin_sign : {1.0, -1.0}) {
      // The reversed direction is turned to both sides. For an arrow along +x with an 8 pixel
      // head, the lines go about 7.2 pixels back and 3.4 sideways.
      const double bx = -(dx * kHeadCos - dy * kHeadSin * sin_sign), by = -(dy * kHeadCos + dx * kHeadSin * sin_sign);
      c.line_at_tracked(tip, {tip.x + bx * head_px / scale, tip.y + by * head_px / scale, tip.z}, colour, 1);
    }
  };
  // Pixel lengths are divided by the scale to get world lengths, so a scale near zero would throw
  // the arrow tips far away.
  if (scale > kMinScale) {
    const double speed = std::hypot(fix.vx, fix.vy);
    // The threshold also keeps the division by speed away from zero. 2 m/s gives an arrow of 120
    // pixels; from 3 m/s on it stays at 180.
    if (speed > kMinSpeed)
      arrow(fix.vx / speed, fix.vy / speed, std::min(kSpeedArrowPerMs * speed, kSpeedArrowMax), kSpeedHead, kPickRed);
    if (fix.heading != kNoCurveHeading) {
      // The heading is in tenths of a degree and counts from +y: 0 points along +y, and 900
      // becomes 180 degrees, along -x.
      const double a = (fix.heading / 10.0 + 90) * kPi / 180;
      arrow(std::cos(a), std::sin(a), kHeadingArrow, kHeadingHead, kHeadingBlue);
    } else {
      // A fix without a heading gets a star of eight rays instead, each from 7 to 14 pixels away
      // from the point.
      for (int k = 0; k < 8; ++k) {
        const double a = k * 45 * kPi / 180, ca = std::cos(a), sa = std::sin(a);
        c.line_at({fix.p.x + ca * 7 / scale, fix.p.y + sa * 7 / scale, fix.p.z},
                  {fix.p.x + ca * 14 / scale, fix.p.y + sa * 14 / scale, fix.p.z}, kStar, 2);
      }
    }
  }
  // The text is placed in panel pixels, so its offsets do not depend on the zoom; the speed goes
  // 14 pixels below the time.
  const tvector_3d s = c.transform.forward_point(fix.p);
  const int x = round_pixel(s.x), y = round_pixel(s.y);
  const std::string time = time_ms_text(unix_ms_to_datetime(int64_t(fix.time_ms)));
  c.buf.text_out(x + 12, y + 4, time, kPickRed, kTextEndsAtX, true, true, false, false);
  if (gparams().cp_show_speed) {
    const std::string speed = float_to_text(std::hypot(fix.vx, fix.vy), 1, false) + " m/s";
    c.buf.text_out(x + 12, y + 18, speed, kPickRed, kTextEndsAtX, true, true, false, false);
  }
}

}  // namespace vz
