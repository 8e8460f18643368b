/*
 * Draws map shapes, text and lines into the pixel buffer buf, from world points or from screen
 * pixels. The world versions take a point through transform and round it to a pixel, then pass it
 * to a pixel counterpart or straight to the buffer; those that go through project draw nothing
 * when a coordinate comes out NaN. World radii become pixel counts in pixels_of. Single-colour
 * filled discs are drawn as row spans whose half-widths disc_spans keeps between calls. Line
 * style, thickness and pen position live in the buffer and are shared by the line methods, so a
 * method that changes style or thickness sets solid and 1 again afterwards.
 */
#include "map/engine/map_canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "map/engine/disc_layer.h"
#include "map/engine/pixel_round.h"
#include "map/engine/view_plane_ops.h"

namespace vz {

namespace {

constexpr int kRingWidth = 5;  // the inner disc's radius is 5 pixels less than the ring's
// Starting value of arc_label_px's search for the nearest ring point. A target at least this far
// from every ring point leaves the search at its defaults, the direction of angle 0.
constexpr double kArcFirstMinimum = 10005000;
// Arc labels mark short distances around a device; larger arcs are not walked.
constexpr int kMaxArcRadius = 1 << 16;
// The tint's share of a blended byte; what was there before keeps the other 0.85.
constexpr double kTintWeight = 0.15;
// Larger discs are rare and cover the buffer: their rows are measured as they are drawn.
constexpr int kMaxCachedDiscRadius = 4096;
// Radii below this keep their rows' half-widths for the canvas's life.
constexpr int kSmallDiscRadii = 256;

// The rows of a filled disc that lies wholly inside and writes plainly (the common case of
// a track dot), given its rows' half-widths: written without tests.
inline void plain_disc_rows(tbmp_buf& buf, int x, int y, int64_t row_lo, int64_t row_hi, const int32_t* spans,
                            pixel_t pixel, bool right_half_only) {
  // The rows must lie within r of y, since spans holds entries 0..r and is indexed by the distance
  // from the centre row. For r = 2 the limit is 5 and the half-widths are 2, 2, 1, so the rows
  // from top to bottom are 3, 5, 5, 5 and 3 pixels wide.
  for (int64_t row = row_lo; row <= row_hi; ++row) {
    const int64_t j = row - y;
    const int w = spans[j < 0 ? -j : j];
    // The right half includes the centre column, so it is w + 1 pixels wide against 2w + 1 for the
    // whole row.
    const int from = right_half_only ? 0 : -w;
    fill_pixels(buf.row_pixels(int(row)) + x + from, w - from + 1, pixel);
  }
}

// Rounds to the nearest whole value before the cast, which alone would cut the fraction off: 255
// over 0 gives 38.25, stored as 38, and 0 over 255 gives 216.75, stored as 217.
uint8_t blend_byte(double a, double b) {
  return uint8_t(std::clamp(std::nearbyint(kTintWeight * a + (1 - kTintWeight) * b), 0.0, 255.0));
}

}  // namespace

pixel_point map_canvas::world_to_pixel(const tvector_3d& p) const {
  const tvector_3d s = transform.forward_point(p);
  return {round_pixel(s.x), round_pixel(s.y)};
}

// The answer is false when either coordinate is NaN. The output is written in that case too, so
// callers must test the answer before using the pixel.
bool map_canvas::project(const tvector_3d& p, pixel_point& out) const {
  const tvector_3d s = transform.forward_point(p);
  out = {round_pixel(s.x), round_pixel(s.y)};
  return !std::isnan(s.x) && !std::isnan(s.y);
}

// A radius that rounds to 0 is still drawn by the circle and disc methods, as a single pixel.
int map_canvas::pixels_of(double metres) const { return round_pixel(metres * transform.scale()); }

bool map_canvas::point_visible(const tvector_3d& p) const {
  const pixel_point s = world_to_pixel(p);
  // The buffer is asked about the pixel to the left of the point, while the right and bottom
  // limits are those of the panel, not of the buffer. plus_dot_at and square3_dot_at answer with
  // the same test.
  return buf.pixel_index(s.x - 1, s.y) >= 0 && s.x < panel_width && s.y < panel_height;
}

// ---- World points ----

void map_canvas::line_between(const tvector_3d& a, const tvector_3d& b, color_t colour, int width, bool tracked) {
  pixel_point pa, pb;
  // Both ends are projected before the buffer is touched, so a NaN end leaves pen and thickness as
  // they were.
  if (!project(a, pa) || !project(b, pb)) return;
  buf.line_thickness = width;
  buf.move_to(pa.x, pa.y);
  if (tracked)
    buf.line_to_tracked(pb.x, pb.y, colour);
  else
    buf.line_to(pb.x, pb.y, colour);
  // Thickness goes back to 1, not to the value it had before the call; a caller that set its own
  // must set it again.
  buf.line_thickness = 1;
}

void map_canvas::line_at(const tvector_3d& a, const tvector_3d& b, color_t colour, int width) {
  line_between(a, b, colour, width, false);
}

void map_canvas::line_at_tracked(const tvector_3d& a, const tvector_3d& b, color_t colour, int width) {
  line_between(a, b, colour, width, true);
}

void map_canvas::circle_at(const tvector_3d& p, double radius, color_t colour, bool filled, bool thin_outline) {
  pixel_point s;
  if (!project(p, s)) return;
  circle_px(s.x, s.y, radius, colour, filled, thin_outline);
}

void map_canvas::disc_outlined_at(const tvector_3d& p, double radius, color_t colour, bool filled) {
  pixel_point s;
  if (!project(p, s)) return;
  disc_outlined_px(s.x, s.y, radius, colour, filled);
}

void map_canvas::half_disc_at(const tvector_3d& p, double radius, color_t colour, bool filled) {
  pixel_point s;
  if (!project(p, s)) return;
  half_disc_px(s.x, s.y, radius, colour, filled);
}

void map_canvas::ring_disc_at(const tvector_3d& p, double radius, color_t ring, color_t inner) {
  pixel_point s;
  if (!project(p, s)) return;
  ring_disc_px(s.x, s.y, radius, ring, inner);
}

void map_canvas::arc_label_at(const tvector_3d& p, double radius, color_t colour, const tvector_3d& target,
                              int max_length, int half_size, std::string_view text) {
  pixel_point s, t;
  // The target is needed as a pixel too, because arc_label_px measures its distance to the ring on
  // the screen.
  if (!project(p, s) || !project(target, t)) return;
  arc_label_px(s.x, s.y, radius, colour, t.x, t.y, max_length, half_size, text);
}

void map_canvas::pixel_at(const tvector_3d& p, pixel_t pixel) {
  pixel_point s;
  if (project(p, s)) buf.plot(s.x, s.y, pixel);
}

bool map_canvas::plus_dot_at(const tvector_3d& p, pixel_t centre, pixel_t arms) {
  // Uses world_to_pixel, so there is no NaN answer to act on; the five plots are made before
  // visibility is worked out, and the answer does not hold any of them back.
  const pixel_point s = world_to_pixel(p);
  buf.plot(s.x, s.y, centre);
  buf.plot(s.x - 1, s.y, arms);
  buf.plot(s.x + 1, s.y, arms);
  buf.plot(s.x, s.y - 1, arms);
  buf.plot(s.x, s.y + 1, arms);
  return buf.pixel_index(s.x - 1, s.y) >= 0 && s.x < panel_width && s.y < panel_height;
}

bool map_canvas::square3_dot_at(const tvector_3d& p, pixel_t centre_and_arms, pixel_t corners) {
  const pixel_point s = world_to_pixel(p);
  // Pixels with both offsets non-zero are the four corners; the other five form the plus shape in
  // the first colour.
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i) buf.plot(s.x + i, s.y + j, i != 0 && j != 0 ? corners : centre_and_arms);
  return buf.pixel_index(s.x - 1, s.y) >= 0 && s.x < panel_width && s.y < panel_height;
}

void map_canvas::filled_rect_at(const tvector_3d& a, const tvector_3d& b, color_t colour) {
  pixel_point pa, pb;
  if (!project(a, pa) || !project(b, pb)) return;
  // The points may be any two opposite corners: sorting each axis makes every line run left to
  // right and the rows top to bottom.
  const int x0 = std::min(pa.x, pb.x), x1 = std::max(pa.x, pb.x);
  // Rows whose line cannot reach the buffer are skipped.
  const int reach = int(std::clamp<int64_t>(buf.line_thickness, 1, buf.height()) + 2);
  // Bounds the loop by the buffer's height however far the corners lie apart. With thickness 1 and
  // a height of 600, reach is 3 and the rows run at most from -3 to 603. A rectangle wholly above
  // or below ends with y0 > y1 and draws nothing.
  const int y0 = std::max(std::min(pa.y, pb.y), -reach), y1 = std::min(std::max(pa.y, pb.y), buf.height() + reach);
  for (int y = y0; y <= y1; ++y) {
    buf.move_to(x0, y);
    buf.line_to(x1, y, colour);
  }
}

void map_canvas::text_at(const tvector_3d& p, std::string_view text, int dx, int dy, color_t colour,
                         bool no_collision_test) {
  pixel_point s;
  if (project(p, s)) buf.text_out(s.x + dx, s.y + dy, text, colour, kTextCentred, true, true, false, no_collision_test);
}

void map_canvas::text_at_aligned(const tvector_3d& p, std::string_view text, int dx, int dy, color_t colour,
                                 int flags) {
  pixel_point s;
  if (!project(p, s)) return;
  // Text is centred horizontally only when neither flag is given, and kTextBeginsAtPoint wins when
  // both are. Any non-zero flags also switch on the last argument of text_out, the one text_at
  // uses for no_collision_test.
  int format = kTextCentred;
  bool centre_h = false;
  if (flags & kTextBeginsAtPoint)
    format = kTextRight;
  else if (flags & kTextEndsAtPoint)
    format = kTextEndsAtX;
  else
    centre_h = true;
  buf.text_out(s.x + dx, s.y + dy, text, colour, format, centre_h, true, true, flags != 0);
}

// ---- Screen pixels ----

const int32_t* map_canvas::disc_spans(int r) {
  // A null answer means the caller must measure the rows itself, as disc_rows does.
  if (r < 0 || r > kMaxCachedDiscRadius) return nullptr;
  std::vector<int32_t>* spans = &disc_spans_;
  if (r < kSmallDiscRadii) {
    // Sized once to its full length, so later calls never move the entries and a pointer to a
    // small radius's half-widths stays good.
    if (small_spans_.empty()) small_spans_.resize(kSmallDiscRadii);
    spans = &small_spans_[size_t(r)];
    // An empty entry means not measured yet: disc_half_widths writes r + 1 values, so even radius
    // 0 leaves one.
    if (!spans->empty()) return spans->data();
  } else if (r == disc_spans_radius_) {
    // Radii from 256 up to the cache limit share one slot. A pointer to it holds only until
    // another radius of that range is asked for.
    return spans->data();
  } else {
    disc_spans_radius_ = r;
  }
  disc_half_widths(r, *spans);
  return spans->data();
}

void map_canvas::disc_rows(int x, int y, int r, int64_t row_lo, int64_t row_hi, pixel_t pixel,
                           bool right_half_only) {
  // Row by row: the pixels (i, j) with i² + j² ≤ r² + 1 are one span per row.
  const int32_t* spans = disc_spans(r);
  // Taken in 64 bits, as the square of a large radius does not fit in an int.
  const int64_t r64 = r, limit = r64 * r64 + 1;
  const int64_t left = int64_t(x) - (right_half_only ? 0 : r64);
  // The test covers the box around the rows to be drawn, so one answer stands for every pixel and
  // the fast path needs no test per row.
  if (spans && buf.writes_plainly(left, row_lo, int64_t(x) + r64, row_hi, pixel)) {
    plain_disc_rows(buf, x, y, row_lo, row_hi, spans, pixel, right_half_only);
    return;
  }
  for (int64_t row = row_lo; row <= row_hi; ++row) {
    // The rows must lie within r of y: beyond that the index would pass the end of spans, and
    // limit - j * j could turn negative under the root.
    const int64_t j = row - y;
    int64_t w;
    if (spans) {
      w = spans[j < 0 ? -j : j];
    } else {
      // Reached only for radii above the cache limit. The root is a first estimate in double
      // precision; the loop after it steps back if rounding took it too high.
      w = std::min(int64_t(std::sqrt(double(limit - j * j))), r64);
      while (w > 0 && w * w + j * j > limit) --w;
    }
    buf.plot_span(int(row), int64_t(x) + (right_half_only ? 0 : -w), int64_t(x) + w, pixel);
  }
}

void map_canvas::filled_square(int x, int y, int r, pixel_t pixel, bool right_half_only) {
  if (r < 0) return;
  const int64_t r64 = r;
  // Rows are cut to the buffer here, but columns are not: a disc is dropped only when it lies
  // wholly to the left or right. The sums are 64-bit so that centres near the int limits do not
  // wrap.
  const int64_t lo = std::max<int64_t>(int64_t(y) - r64, 0), hi = std::min<int64_t>(int64_t(y) + r64, buf.height() - 1);
  if (lo > hi || int64_t(x) + r64 < 0 || int64_t(x) - r64 >= buf.width()) return;
  disc_rows(x, y, r, lo, hi, pixel, right_half_only);
}

void map_canvas::fill_discs(std::span<const disc_dot> dots) {
  const int64_t height = buf.height(), width = buf.width();
  // A pass holds discs of a few radii: the half-widths of the last one are kept at hand,
  // and a disc wholly inside goes straight into the scan lines.
  int spans_radius = -1;
  const int32_t* spans = nullptr;
  for (const disc_dot& d : dots) {
    // Negative radii are dropped here, so the starting spans_radius of -1 never matches a disc and
    // the first one drawn always fetches its spans.
    if (d.r < 0 || int64_t(d.x) + d.r < 0 || int64_t(d.x) - d.r >= width) continue;
    const int64_t lo = std::max<int64_t>(int64_t(d.y) - d.r, 0), hi = std::min<int64_t>(int64_t(d.y) + d.r, height - 1);
    if (lo > hi) continue;
    // The pointer stays good between discs of one radius, since disc_rows asks disc_spans for that
    // same radius and so replaces nothing.
    if (d.r != spans_radius) spans_radius = d.r, spans = disc_spans(d.r);
    if (spans && buf.writes_plainly(int64_t(d.x) - d.r, lo, int64_t(d.x) + d.r, hi, d.pixel))
      plain_disc_rows(buf, d.x, d.y, lo, hi, spans, d.pixel, false);
    else
      disc_rows(d.x, d.y, d.r, lo, hi, d.pixel, false);
  }
}

void map_canvas::dot_square(int x, int y, int h, pixel_t pixel) {
  if (h < 0) return;
  // Offsets are cut so that y + j stays inside the buffer: with y = 1 and h = 3, j starts at -1
  // and the first row is 0. The full square is 2h + 1 pixels wide, so h = 0 gives one pixel.
  const int64_t j0 = std::max<int64_t>(-int64_t(h), -int64_t(y));
  const int64_t j1 = std::min<int64_t>(h, int64_t(buf.height()) - 1 - y);
  for (int64_t j = j0; j <= j1; ++j) buf.plot_span(int(y + j), int64_t(x) - h, int64_t(x) + h, pixel);
}

void map_canvas::circle_px(int x, int y, double radius, color_t colour, bool filled, bool thin_outline) {
  const int r = pixels_of(radius);
  const pixel_t pixel = color_to_dib(colour);
  if (r == 0) {
    buf.plot(x, y, pixel);
  } else if (filled) {
    filled_square(x, y, r, pixel, false);
  } else {
    buf.circle(x, y, r, colour);
    // A second circle one pixel further in makes the outline heavier. At r = 1 it would have
    // radius 0, so it is left out.
    if (!thin_outline && r > 1) buf.circle(x, y, r - 1, colour);
  }
}

void map_canvas::disc_outlined_px(int x, int y, double radius, color_t colour, bool filled) {
  circle_px(x, y, radius, colour, filled, false);
  const int r = pixels_of(radius);
  // Drawn after circle_px so that the outline of colour value 0 lies on top. A radius of 0 stays
  // the single coloured pixel, which an outline would hide.
  if (r != 0) buf.circle_dense(x, y, r, 0);
}

void map_canvas::half_disc_px(int x, int y, double radius, color_t colour, bool filled) {
  const int r = pixels_of(radius);
  const pixel_t pixel = color_to_dib(colour);
  if (r == 0) {
    buf.plot(x, y, pixel);
    return;
  }
  // Only the filled form is a half: it paints the centre column and what is right of it. The
  // unfilled form draws whole circles, and the outline that follows goes all the way round in
  // both.
  if (filled) {
    filled_square(x, y, r, pixel, true);
  } else {
    buf.circle(x, y, r, colour);
    if (r > 1) buf.circle(x, y, r - 1, colour);
  }
  buf.circle_dense(x, y, r, 0);
}

void map_canvas::ring_disc_px(int x, int y, double radius, color_t ring, color_t inner) {
  const int64_t r = pixels_of(radius);
  const pixel_t ring_pixel = color_to_dib(ring), inner_pixel = color_to_dib(inner);
  // For r = 10 the limits are 121 and 26. Row 0 has outer 10 and inner 5, row 5 has outer 9 and
  // inner 0, and row 6 has no inner part, as 26 - 36 is negative.
  const int64_t outer_limit = (r + 1) * (r + 1), inner_limit = (r - kRingWidth) * (r - kRingWidth) + 1;
  // Offsets from the centre that stay inside the buffer, so the row loop needs no further vertical
  // test.
  const int64_t i0 = std::max<int64_t>(-r, -int64_t(x)), i1 = std::min<int64_t>(r, int64_t(buf.width()) - 1 - x);
  const int64_t j0 = std::max<int64_t>(-r, -int64_t(y)), j1 = std::min<int64_t>(r, int64_t(buf.height()) - 1 - y);
  // Row by row, the pixels with i² + j² ≤ (r + 1)² (|i| ≤ r) as three spans: the ring's left
  // part, the inner disc (i² + j² < inner_limit) and the ring's right part, left to right as
  // single plots would go.
  auto floor_sqrt = [](int64_t v) {
    // The double root is only an estimate; the two loops move it down or up until w is exactly the
    // largest whole number with w² ≤ v.
    int64_t w = int64_t(std::sqrt(double(v)));
    while (w > 0 && w * w > v) --w;
    while ((w + 1) * (w + 1) <= v) ++w;
    return w;
  };
  for (int64_t j = j0; j <= j1; ++j) {
    const int64_t outer = std::min(r, floor_sqrt(outer_limit - j * j));
    // The 1 taken off turns the strict i² + j² < inner_limit into a "not above" test that
    // floor_sqrt can answer. The value -1 marks a row without inner disc, since 0 is a real width
    // of one pixel.
    const int64_t inner = inner_limit - j * j > 0 ? std::min(outer, floor_sqrt(inner_limit - j * j - 1)) : -1;
    const int row = int(y + j);
    const int64_t lo = x + std::max(-outer, i0), hi = x + std::min(outer, i1);
    if (lo > hi) continue;
    if (inner < 0) {  // the ring alone
      buf.plot_span(row, lo, hi, ring_pixel);
      continue;
    }
    // Where the disc is cut by the buffer's edge, or inner equals outer, some of these three spans
    // have their first column beyond their last; plot_span has to take such a span as nothing to
    // draw.
    buf.plot_span(row, lo, std::min(hi, x - inner - 1), ring_pixel);
    buf.plot_span(row, std::max(lo, x - inner), std::min(hi, x + inner), inner_pixel);
    buf.plot_span(row, std::max(lo, x + inner + 1), hi, ring_pixel);
  }
  buf.circle_dense(x, y, int(r + 1), 0);
  if (ring_disc_black_left || ring_disc_black_right) {
    const int64_t m = r - kRingWidth;  // the half marks cover the inner disc
    for (int64_t i = std::min(m, int64_t(buf.width()) - 1 - x); i >= std::max(1 - m, -int64_t(x)); --i) {
      // Column 0 counts as part of the right half.
      if (i < 0 ? !ring_disc_black_left : !ring_disc_black_right) continue;
      for (int64_t j = std::min(m, int64_t(buf.height()) - 1 - y); j >= std::max(1 - m, -int64_t(y)); --j)
        if (i * i + j * j < m * m) buf.plot(int(x + i), int(y + j), kBlackPixel);
    }
  }
  // The two marks hold for one ring disc: set them before the call that needs them.
  ring_disc_black_left = ring_disc_black_right = false;
  // Comes last because the right half mark also paints column 0 and would leave the centre black.
  buf.plot(x, y, inner_pixel);
}

void map_canvas::arc_label_px(int x, int y, double radius, color_t colour, int tx, int ty, int max_length,
                              int half_size, std::string_view text) {
  const int r = pixels_of(radius);
  if (r < 2 || r > kMaxArcRadius) return;
  const pixel_t pixel = color_to_dib(colour);
  // Each step moves half a pixel along the ring, so rounding leaves no gaps between dots. A full
  // turn takes about 12.6 steps per pixel of radius, some 1257 for r = 100, which is why the
  // radius is limited above.
  const double step = 0.5 / r;
  // Both walks turn a direction by this fixed step with two products each, instead of calling sine
  // and cosine for every dot.
  const double cs = std::cos(step), ss = std::sin(step);
  const double full = 2 * std::numbers::pi;
  // Far-off centres stay far off: every point is taken within reach of the pixel limits.
  x = std::clamp(x, -2 * kPixelLimit, 2 * kPixelLimit);
  y = std::clamp(y, -2 * kPixelLimit, 2 * kPixelLimit);
  auto point_of = [&](double c, double s) { return pixel_point{x + round_pixel(r * c), y + round_pixel(r * s)}; };

  // The direction nearest the target, first one winning.
  double best = kArcFirstMinimum, a0 = 0, c0 = 1, s0 = 0;
  {
    double c = 1, s = 0;
    for (double a = 0; a < full; a += step) {
      const pixel_point p = point_of(c, s);
      const double d = std::hypot(double(p.x) - tx, double(p.y) - ty);
      // Distances are taken from the rounded pixels, so several steps can tie; the strict
      // comparison keeps the first. Direction and angle are stored together, as walk starts from
      // them.
      if (d < best) best = d, a0 = a, c0 = c, s0 = s;
      // The new cosine waits in c2 because the sine on the next line still needs the old one.
      const double c2 = c * cs - s * ss;
      s = s * cs + c * ss;
      c = c2;
    }
  }
  const int h = half_size;
  // Dots from the nearest direction on, until one lies farther than max_length from the
  // first; answers the last dot drawn.
  auto walk = [&](double turn) {
    // Turning the other way changes only the sign of the step's sine, so one loop serves both
    // directions.
    const double tsin = turn * ss;
    double c = c0, s = s0;
    pixel_point first{}, last{};
    bool any = false;
    // Here a only limits the walk to one full turn. It grows for both directions, while c and s
    // say where the dot is.
    for (double a = a0; a < a0 + full; a += step) {
      const pixel_point p = point_of(c, s);
      if (!any) {
        // Length is measured straight from the first dot, not along the ring. For r = 100 and
        // max_length 30 each walk covers about 0.3 radians, some 60 steps. The first dot is drawn
        // without this test, so there is always a last one to return.
        first = p;
      } else if (std::hypot(double(p.x - first.x), double(p.y - first.y)) > max_length) {
        break;
      }
      any = true;
      dot_square(p.x, p.y, h, pixel);
      last = p;
      const double c2 = c * cs - s * tsin;
      s = s * cs + c * tsin;
      c = c2;
    }
    return last;
  };
  // The text sits at the end of the forward walk, so that walk must come first and its answer be
  // kept. The second walk starts at the same nearest point and draws that dot again.
  const pixel_point end = walk(1);
  if (!text.empty()) buf.text_out(end.x, end.y, text, 0, kTextCentred, true, true, true, true);
  walk(-1);
}

void map_canvas::pixel_px(int x, int y, pixel_t pixel) { buf.plot(x, y, pixel); }

void map_canvas::disc_px(int x, int y, double radius, color_t colour) {
  // Needs no case for radius 0: the single row then has half-width 0, which is one pixel. A
  // negative radius draws nothing.
  filled_square(x, y, pixels_of(radius), color_to_dib(colour), false);
}

void map_canvas::clipped_circle_px(int x, int y, double radius, color_t colour, std::span<const tvector_2d> centres,
                                   int own_index, const tvector_2d& reference, tvector_3d& out, bool thin_outline) {
  const int r = pixels_of(radius);
  if (r == 0) {
    // With no arc to report, the third component is set to -1; the pixel is plotted without regard
    // to the other centres.
    out = {0, 0, -1};
    buf.plot(x, y, color_to_dib(colour));
    return;
  }
  // The side test applies only to exactly two circles seen with the view plane along x and y.
  const bool side_test = centres.size() == 2 && view_plane_is_xy(transform);
  buf.lens_arc(x, y, r, colour, centres, own_index, side_test, reference, out);
  if (!thin_outline && r >= 2) {
    // The inner arc reports into a local that is dropped, so the caller keeps the result of the
    // outer one.
    tvector_3d inner_out;
    buf.lens_arc(x, y, r - 1, colour, centres, own_index, side_test, reference, inner_out);
  }
}

void map_canvas::line_px(int x1, int y1, int x2, int y2, color_t colour) {
  buf.move_to(x1, y1);
  buf.line_to(x2, y2, colour);
}

void map_canvas::quad_px(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, color_t colour) {
  buf.move_to(x1, y1);
  buf.line_to(x2, y2, colour);
  buf.line_to(x3, y3, colour);
  buf.line_to(x4, y4, colour);
  buf.line_to(x1, y1, colour);
}

void map_canvas::filled_rect_px(int x1, int y1, int x2, int y2, pixel_t fill, int x3, int y3, int x4, int y4, int x5,
                                int y5, color_t outline) {
  // The fill is the upright rectangle from (x1, y1) to (x2, y2), with rows cut to the buffer. The
  // outline has corners of its own and shares only (x1, y1); it is drawn second so that the fill
  // does not cover it.
  for (int y = std::max(y1, 0); y <= std::min(y2, buf.height() - 1); ++y) buf.plot_span(y, x1, x2, fill);
  quad_px(x1, y1, x3, y3, x4, y4, x5, y5, outline);
}

void map_canvas::tint_square_px(int x, int y, double half_size, pixel_t colour) {
  const int64_t h = pixels_of(half_size);
  // The square is cut to the buffer first, because the loop reads and writes by pixel index
  // without testing it.
  const int64_t x0 = std::max<int64_t>(int64_t(x) - h, 0), x1 = std::min<int64_t>(int64_t(x) + h, buf.width() - 1);
  const int64_t y0 = std::max<int64_t>(int64_t(y) - h, 0), y1 = std::min<int64_t>(int64_t(y) + h, buf.height() - 1);
  const double c_top = 255.0 - double(colour >> 24);
  for (int64_t py = y0; py <= y1; ++py)
    for (int64_t px = x0; px <= x1; ++px) {
      const int64_t index = buf.pixel_index(int(px), int(py));
      const pixel_t old = buf.get_pixel_at(index);
      pixel_t blended = pixel_t(blend_byte(c_top, 255.0 - double(old >> 24))) << 24;
      // The three lower bytes are mixed one by one so that none carries into the next: 200 over
      // 100 gives 30 + 85 = 115. As the old pixel is part of the result, tinting a place twice
      // deepens the tint.
      for (int shift : {16, 8, 0})
        blended |= pixel_t(blend_byte(double(colour >> shift & 0xFF), double(old >> shift & 0xFF))) << shift;
      buf.set_pixel_at(index, blended);
    }
}

void map_canvas::text_px_centred(int x, int y, std::string_view text, color_t colour, bool no_collision_test) {
  buf.text_out(x, y, text, colour, kTextCentred, true, true, false, no_collision_test);
}

void map_canvas::text_px(int x, int y, std::string_view text, color_t colour, bool no_collision_test) {
  // Unlike text_px_centred, this switches off the argument that text_at_aligned fills with
  // centre_h, so the text is not centred on x.
  buf.text_out(x, y, text, colour, kTextCentred, false, false, true, no_collision_test);
}

namespace {
bool any_nan(double a, double b, double c, double d) {
  return std::isnan(a) || std::isnan(b) || std::isnan(c) || std::isnan(d);
}
}  // namespace

void map_canvas::map_line(double x1, double y1, double x2, double y2, color_t colour, uint8_t style, int thickness) {
  // Tested before any buffer state is set, so a line that is not drawn leaves style, thickness and
  // pen alone.
  if (any_nan(x1, y1, x2, y2)) return;
  buf.line_style = style;
  buf.line_thickness = thickness;
  buf.move_to(round_pixel(x1), round_pixel(y1));
  buf.line_to(round_pixel(x2), round_pixel(y2), colour);
  // Other methods draw with whatever the buffer holds, so a style left behind would show up in
  // their lines.
  buf.line_style = kLineSolid;
  buf.line_thickness = 1;
}

void map_canvas::map_thick_line(double x1, double y1, double x2, double y2, color_t colour, int diameter) {
  if (any_nan(x1, y1, x2, y2)) return;
  buf.move_to(round_pixel(x1), round_pixel(y1));
  // The diameter travels as an argument, so there is no shared thickness to set back.
  buf.thick_line_to(round_pixel(x2), round_pixel(y2), colour, diameter);
}

}  // namespace vz
