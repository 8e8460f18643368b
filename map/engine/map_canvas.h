// The drawing surface of one render pass: the back buffer, the view transform and the map
// panel's size, with the primitives every map item paints with. World points go through the
// transform and are rounded to whole pixels; radii and lengths in metres are multiplied by
// the scale. Colours are 0x00BBGGRR words, converted once per call; "pixel" arguments are
// buffer pixels written unchanged. Every write is bounded by the buffer itself, so nothing
// is clipped beforehand. A world point that projects to NaN draws nothing; a far-off one is
// taken from the pixel limits, so that a line towards it still leaves in its direction.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "map/engine/bmp_buf.h"
#include "map/engine/map_view_transform.h"
#include "map/engine/pixel_round.h"
#include "map/engine/view_moves.h"

namespace vz {

// Flags of text_at_aligned; any flag also turns the collision test off.
constexpr int kTextEndsAtPoint = 2;
constexpr int kTextBeginsAtPoint = 4;

class map_canvas {
 public:
  map_canvas(tbmp_buf& buf, const taffine_transform_map_view& transform, int panel_width, int panel_height)
      : buf(buf), transform(transform), panel_width(panel_width), panel_height(panel_height) {}

  tbmp_buf& buf;
  const taffine_transform_map_view& transform;
  int panel_width, panel_height;
  // Black half marks of the next ring disc (the beacon painter sets them; the ring disc
  // clears them).
  bool ring_disc_black_left = false, ring_disc_black_right = false;

  pixel_point world_to_pixel(const tvector_3d& p) const;
  // world_to_pixel for a pass over many points, taken once per pass: the top view without
  // turns skips the general path (same arithmetic, same pixels).
  struct pixel_projection {
    const map_canvas& canvas;
    bool plain;
    double scale, offset_x, offset_y, y_factor;
    pixel_point operator()(const tvector_3d& p) const {
      if (!plain) return canvas.world_to_pixel(p);
      return {round_pixel(p.x * scale - offset_x), round_pixel((p.y * scale - offset_y) * y_factor)};
    }
  };
  pixel_projection projection() const {
    return {*this, transform.projects_plainly(), transform.scale(), transform.offset().x, transform.offset().y,
            transform.y_factor()};
  }
  // Metres to whole pixels at the view's scale.
  int pixels_of(double metres) const;
  // The projected pixel's left neighbour is inside the buffer and the pixel lies left of and
  // above the panel's size: whether a point would show, without drawing it.
  bool point_visible(const tvector_3d& p) const;

  // ---- World points ----
  // One line of the width (the buffer's line style applies); the width is 1 afterwards.
  void line_at(const tvector_3d& a, const tvector_3d& b, color_t colour, int width);
  // The same, recording the first and last pixel written (buf.tracked_first / last).
  void line_at_tracked(const tvector_3d& a, const tvector_3d& b, color_t colour, int width);
  void circle_at(const tvector_3d& p, double radius, color_t colour, bool filled, bool thin_outline);
  void disc_outlined_at(const tvector_3d& p, double radius, color_t colour, bool filled);
  void half_disc_at(const tvector_3d& p, double radius, color_t colour, bool filled);
  void ring_disc_at(const tvector_3d& p, double radius, color_t ring, color_t inner);
  void arc_label_at(const tvector_3d& p, double radius, color_t colour, const tvector_3d& target, int max_length,
                    int half_size, std::string_view text);
  void pixel_at(const tvector_3d& p, pixel_t pixel);
  // The pixel and its four direct neighbours; answers point_visible of the point.
  bool plus_dot_at(const tvector_3d& p, pixel_t centre, pixel_t arms);
  // A 3 × 3 block: the centre and its direct neighbours in one pixel, the corners in the other.
  bool square3_dot_at(const tvector_3d& p, pixel_t centre_and_arms, pixel_t corners);
  // The axis-parallel rectangle between the projected corners, a line per row.
  void filled_rect_at(const tvector_3d& a, const tvector_3d& b, color_t colour);
  void text_at(const tvector_3d& p, std::string_view text, int dx, int dy, color_t colour, bool no_collision_test);
  void text_at_aligned(const tvector_3d& p, std::string_view text, int dx, int dy, color_t colour, int flags);

  // ---- Screen pixels ----
  // Radius 0: one pixel. Filled: every pixel within r (i² + j² ≤ r² + 1). Else an outline
  // at r and, unless thin, a second one at r - 1.
  void circle_px(int x, int y, double radius, color_t colour, bool filled, bool thin_outline);
  // As circle_px with two outlines, then a fine black outline at r.
  void disc_outlined_px(int x, int y, double radius, color_t colour, bool filled);
  // As disc_outlined_px, filling only the right half.
  void half_disc_px(int x, int y, double radius, color_t colour, bool filled);
  // The beacon body: an inner disc of radius r - 5 in a ring about 6 pixels wide, a fine
  // black outline, the half marks asked for, the centre in the inner colour.
  void ring_disc_px(int x, int y, double radius, color_t ring, color_t inner);
  // An arc of about twice max_length pixels of dots, centred on the direction towards the
  // target, with the text at its forward end. Nothing below a radius of 2 pixels.
  void arc_label_px(int x, int y, double radius, color_t colour, int tx, int ty, int max_length, int half_size,
                    std::string_view text);
  void pixel_px(int x, int y, pixel_t pixel);
  void disc_px(int x, int y, double radius, color_t colour);
  // The outline inside all the other circles (the common lens); see tbmp_buf::lens_arc. The
  // half-plane test applies with exactly two centres in the XY view.
  void clipped_circle_px(int x, int y, double radius, color_t colour, std::span<const tvector_2d> centres,
                         int own_index, const tvector_2d& reference, tvector_3d& out, bool thin_outline);
  void line_px(int x1, int y1, int x2, int y2, color_t colour);
  void quad_px(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, color_t colour);
  // Every pixel x1..x2 × y1..y2 in the fill pixel, then the closed outline through
  // (x1, y1) and the three further points.
  void filled_rect_px(int x1, int y1, int x2, int y2, pixel_t fill, int x3, int y3, int x4, int y4, int x5, int y5,
                      color_t outline);
  // Filled discs as disc_px draws them one after the other, each a radius in whole pixels
  // and a buffer pixel: a pass of track dots converts its colours and radii once per dot.
  struct disc_dot {
    int32_t x, y, r;
    pixel_t pixel;
  };
  void fill_discs(std::span<const disc_dot> dots);
  // Blends 15 % of the colour (buffer byte order) into every pixel of the square.
  void tint_square_px(int x, int y, double half_size, pixel_t colour);
  void text_px_centred(int x, int y, std::string_view text, color_t colour, bool no_collision_test);
  void text_px(int x, int y, std::string_view text, color_t colour, bool no_collision_test);

  // Lines between screen points for the render pass and the editors: the style and
  // thickness for this one line (solid and 1 afterwards), or a line of discs. Nothing when
  // an end is NaN.
  void map_line(double x1, double y1, double x2, double y2, color_t colour, uint8_t style, int thickness);
  void map_thick_line(double x1, double y1, double x2, double y2, color_t colour, int diameter);

 private:
  // The point's pixel; false when it has none (NaN).
  bool project(const tvector_3d& p, pixel_point& out) const;
  void filled_square(int x, int y, int r, pixel_t pixel, bool right_half_only);
  // The rows row_lo..row_hi (inside the buffer) of the filled disc about (x, y): straight
  // into the scan lines when the disc lies plainly inside, else through the clip and fade.
  void disc_rows(int x, int y, int r, int64_t row_lo, int64_t row_hi, pixel_t pixel, bool right_half_only);
  // The rows' half-widths of a filled disc (rows 0..r), kept per radius: a pass of track
  // dots draws thousands of discs of a few sizes. None above the cached limit.
  const int32_t* disc_spans(int r);
  // The (2h + 1)² square about (x, y), over the buffer only.
  void dot_square(int x, int y, int h, pixel_t pixel);
  void line_between(const tvector_3d& a, const tvector_3d& b, color_t colour, int width, bool tracked);

  std::vector<std::vector<int32_t>> small_spans_;  // by radius, measured on first use
  std::vector<int32_t> disc_spans_;                // the last larger radius
  int disc_spans_radius_ = -1;
};

}  // namespace vz
