// The map's raster surface: a 32-bit image drawn into pixel by pixel, with a font for
// labels. The map window keeps one large buffer as its back buffer (filled, rendered into
// and copied to the panel on every paint); every on-map button keeps its picture in a small
// one that is copied onto the back buffer with a key colour. All primitives write straight
// into the image's memory; only text and the copies go through QPainter.
//
// Rows are stored top-down: a point (x, y) with y growing downwards is at index
// y × width + x, and the tracked pixels of line_to_tracked are (x, y) points.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QStaticText>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/util/colors.h"
#include "base/util/vector_3d.h"
#include "map/engine/text_rect_list.h"

class QPainter;

namespace vz {

// A buffer pixel, 0xAARRGGBB. Colours of the callers are 0x00BBGGRR words (color_t).
using pixel_t = uint32_t;

// Red and blue swapped, green kept, alpha 255 minus the colour's high byte.
constexpr pixel_t color_to_dib(color_t c) {
  return pixel_t(255 - (c >> 24)) << 24 | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}
// The same swap with alpha 0.
constexpr pixel_t color_to_dib_rgb(color_t c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

constexpr pixel_t kBlackPixel = color_to_dib(0);

enum line_style : uint8_t {
  kLineSolid = 0,
  kLineDashed = 1,    // ten pixels on, ten off
  kLineDotted10 = 2,  // a small cross every 10th pixel
  kLineDotted5 = 3,   // a small cross every 5th pixel
};

// Text formats of text_out: 0 puts the text's end at x; 1 centres it in its rectangle, 2
// aligns it right in its rectangle (the rectangle is the text's own, so both begin at x).
enum text_format : int {
  kTextEndsAtX = 0,
  kTextCentred = 1,
  kTextRight = 2,
};

struct pixel_pos {
  int32_t x = 0, y = 0;
};

// n pixels of one value from p on, four at a time with the last four overlapping the rest:
// the spans of small discs and dots are only a few pixels long, so a loop's overhead and
// its odd tail cost more than the stores.
inline void fill_pixels(pixel_t* p, int64_t n, pixel_t v) {
  if (n >= 4) {
    const pixel_t quad[4] = {v, v, v, v};
    pixel_t* const last = p + n - 4;
    for (; p < last; p += 4) std::memcpy(p, quad, sizeof quad);
    std::memcpy(last, quad, sizeof quad);
  } else if (n >= 2) {
    const uint64_t pair = uint64_t(v) << 32 | v;
    std::memcpy(p, &pair, sizeof pair);
    std::memcpy(p + n - 2, &pair, sizeof pair);
  } else if (n == 1) {
    *p = v;
  }
}

class tbmp_buf {
 public:
  tbmp_buf(int width, int height);
  ~tbmp_buf();
  tbmp_buf(const tbmp_buf&) = delete;
  tbmp_buf& operator=(const tbmp_buf&) = delete;

  // A new image when either size differs; the hit counters then count afresh.
  void resize(int width, int height);
  // Upper limits (exclusive) of plot, point_visible and get_pixel; 0 until set.
  void set_clip(int clip_width, int clip_height);
  // The top-left width × height pixels (≤ 0: the whole width or height); empties the list
  // of labels drawn.
  void fill(int width, int height, pixel_t pixel);
  // fill of the whole buffer, each row written only when it is first drawn into or read: a
  // pass that writes whole rows (the dot layer) takes a waiting row without the fill first,
  // which saves a sweep over a frame-sized buffer.
  void fill_deferred(pixel_t pixel);
  // A row still waiting for the deferred fill, handed over to be written in full: the row,
  // with the fill's pixel in fill; nullptr when the row does not wait.
  pixel_t* take_waiting_row(int y, pixel_t& fill);

  // Writes the pixel inside the clip limits, shaded by hit density while fade is on.
  bool plot(int x, int y, pixel_t pixel) {
    if (x < 0 || y < 0 || x >= clip_width_ || y >= clip_height_ || x >= width_ || y >= height_) return false;
    settle_row(y);
    const size_t i = size_t(y) * size_t(width_) + size_t(x);
    if (fade_ && counters_allocated_ && pixel == fade_pixel_) pixel = faded(i);
    bits_[i] = pixel;
    if (tracking_) track(x, y);
    return true;
  }
  // plot of the pixels x0..x1 of row y: the clip, the buffer and the fade as plot has them.
  void plot_span(int y, int64_t x0, int64_t x1, pixel_t pixel) {
    if (y < 0 || y >= clip_height_ || y >= height_) return;
    if (x0 < 0) x0 = 0;
    const int64_t last = int64_t(clip_width_ < width_ ? clip_width_ : width_) - 1;
    if (x1 > last) x1 = last;
    if (x0 > x1) return;
    settle_row(y);
    if (tracking_ || (fade_ && counters_allocated_ && pixel == fade_pixel_)) {
      for (int64_t x = x0; x <= x1; ++x) plot(int(x), y, pixel);
      return;
    }
    fill_pixels(bits_ + size_t(y) * size_t(width_) + x0, x1 - x0 + 1, pixel);
  }
  // Whether plot would write the pixel unchanged everywhere in x0..x1 × y0..y1 (inside the
  // clip and the buffer, no fade shading, no tracking): then a primitive may write the
  // area's rows itself.
  bool writes_plainly(int64_t x0, int64_t y0, int64_t x1, int64_t y1, pixel_t pixel) const {
    return x0 >= 0 && y0 >= 0 && x1 < clip_width_ && y1 < clip_height_ && x1 < width_ && y1 < height_ &&
           !tracking_ && !(fade_ && counters_allocated_ && pixel == fade_pixel_);
  }
  pixel_t* row_pixels(int y) { return row(y); }
  // plot for points computed far from the buffer.
  bool plot_at(int64_t x, int64_t y, pixel_t pixel) {
    return x >= 0 && y >= 0 && x < width_ && y < height_ && plot(int(x), int(y), pixel);
  }
  // Writes the colour anywhere inside the buffer (no clip, no fade).
  void set_pixel_color(int x, int y, color_t colour);
  bool point_visible(int x, int y) const;
  // The pixel when visible, else 0.
  pixel_t get_pixel(int x, int y) const;
  // The index of a point inside the buffer, else -1.
  int64_t pixel_index(int x, int y) const;
  pixel_t get_pixel_at(int64_t index) const;
  void set_pixel_at(int64_t index, pixel_t pixel);

  void move_to(int x, int y);
  // A line in the current style and thickness from the pen to (x, y), both ends included;
  // the pen moves there. Nothing when (x, y) is the pen.
  void line_to(int x, int y, color_t colour);
  // As line_to, also recording the first and last pixel written (kNoTrackedPixel for none).
  void line_to_tracked(int x, int y, color_t colour);
  // A line of filled discs of the diameter (no clip, no fade).
  void thick_line_to(int x, int y, color_t colour, int diameter);
  // Every pixel (px, py) of x − r .. x + r − 1 × y − r .. y + r − 1 closer than r to (x, y),
  // inside the buffer (no clip, no fade).
  void fill_disc(int x, int y, int r, pixel_t pixel);
  // Outlines by turning a radius step by step; dense takes twice as many steps.
  void circle(int x, int y, int r, color_t colour);
  void circle_dense(int x, int y, int r, color_t colour);
  // The part of a circle inside all the other listed circles (own index skipped). With the
  // side test: only the reference point's side of the line through the first two centres,
  // clear of that line by a tenth of the centres' distance; out gets the drawn point whose
  // distance to the line is nearest that tenth as (x, y, 1), or third value -1.
  void lens_arc(int x, int y, int r, color_t colour, std::span<const tvector_2d> centres, int own_index,
                bool side_test, const tvector_2d& reference, tvector_3d& out);

  // A label at (x, y): centred as asked, a format of 0 ending at x. Unless the collision
  // test is off, a label overlapping one drawn since the last fill is not drawn. Answers
  // whether it was drawn. Texts are cut to 255 characters.
  bool text_out(int x, int y, std::string_view text, color_t colour, int format, bool centre_h, bool centre_v,
                bool bold, bool no_collision_test);
  // A label whose right edge is x.
  bool text_out_ending_at(int x, int y, std::string_view text, color_t colour, int format, bool centre_v, bool bold,
                          bool no_collision_test);
  // The size a label takes in the buffer.
  QSize text_size(std::string_view text, bool bold) const;

  // The source's pixels at (x, y), skipping the key pixel when asked (no clip, no fade).
  void draw_sprite(const tbmp_buf& source, int x, int y, bool use_key, pixel_t key);
  // The area (0, 0, width, height) to the same place of the target, alpha ignored.
  void copy_to_dc(QPainter& target, int width, int height) const;
  // The source's area (0, 0, width, height) to (x, y) of this buffer.
  void copy_from_dc(const QImage& source, int width, int height, int x, int y);

  // Hit-density shading: a pixel drawn in the fade colour shows the fade colour at weight
  // percent ÷ 100 (at least 0.08) for one hit and comes closer to it with each further hit
  // within the frame. The background is 0x00RRGGBB.
  void fade_on(int percent, color_t fade_colour, uint32_t background_rgb);
  void fade_off();
  // Counts from zero again; the map window calls it before every full render.
  void clear_fade_if_on();
  // The fade table: weight of the fade colour after n hits (n = 1..100).
  float fade_weight(int n) const { return fade_table_[size_t(n < 0 ? 0 : n > 100 ? 100 : n)]; }

  // The top-left width × height pixels enlarged threefold over the buffer (Scale3x).
  void scale3x(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  // Every row written, the deferred fill's too.
  const QImage& image() const {
    settle_rows(0, height_ - 1);
    return image_;
  }
  const text_rect_list& texts() const { return texts_; }
  pixel_pos pen() const { return {pen_x_, pen_y_}; }
  pixel_pos tracked_first() const { return tracked_first_; }
  pixel_pos tracked_last() const { return tracked_last_; }
  pixel_t last_fill_colour() const { return last_fill_; }

  // Set before a line and back to solid and 1 after it.
  uint8_t line_style = kLineSolid;
  int line_thickness = 1;

  static constexpr pixel_pos kNoTrackedPixel{100500, 100500};

 private:
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  // A row's pixels, with the deferred fill written into it first if it still waits.
  pixel_t* row(int y) {
    settle_row(y);
    return bits_ + size_t(y) * size_t(width_);
  }
  const pixel_t* row(int y) const {
    settle_row(y);
    return bits_ + size_t(y) * size_t(width_);
  }
  void settle_row(int y) const {
    if (waiting_count_ != 0 && waiting_[size_t(y)]) write_waiting_row(y);
  }
  void write_waiting_row(int y) const;
  // The rows y0..y1 (clamped to the buffer).
  void settle_rows(int y0, int y1) const;
  // The image's memory again after a painter or a new image may have moved it.
  void refresh_bits();
  // One painter serves all the text and copies into the image until it is replaced: the
  // primitives' own writes go to the same memory, which the painter does not cache.
  QPainter& text_painter();
  void end_painter();
  pixel_t faded(size_t index);
  void track(int x, int y);
  void styled_step(int64_t x, int64_t y, int64_t step, pixel_t pixel);
  // Steps from the pen to (x, y) along the longer axis, calling step(x, y, k) for each step k
  // whose marks can reach the buffer (reach: how far from the step a mark may fall), every stride-th step only.
  template <class Step>
  void walk_line(int x, int y, int64_t reach, int64_t stride, Step&& step);

  void outline(int x, int y, int r, color_t colour, double angle_factor);
  // Calls visit(x, y) for each point of the outline, turning a radius step by step.
  template <class Visit>
  void walk_outline(int x, int y, int r, double angle_factor, bool may_skip, Visit&& visit);
  // Whether an outline of radius r about (x, y) can have a point in the buffer.
  bool outline_meets_buffer(int x, int y, int r) const;
  QSize measure(const QString& text, bool bold) const;
  // A single-line label's size and laid-out glyphs, kept between frames: the map draws the
  // same few hundred labels every frame, and shaping each one twice (once to measure it,
  // once to draw it) was a third of a full frame's time.
  struct label_layout {
    QSize size;
    QStaticText text;
    double baseline_shift = 0;  // from the laid-out text's top to where drawText's baseline falls
    bool prepared = false;
  };
  label_layout& layout_of(const QString& text, bool bold) const;
  // The label in its rectangle at (left, top) unless it collides.
  bool draw_label(int left, int top, QSize size, std::string_view text, color_t colour, int format, bool bold,
                  bool no_collision_test);

  QImage image_;
  std::unique_ptr<QPainter> painter_;
  pixel_t* bits_ = nullptr;  // width × height pixels, rows top-down without padding
  int width_ = 0, height_ = 0;
  int clip_width_ = 0, clip_height_ = 0;
  int pen_x_ = 0, pen_y_ = 0;
  bool tracking_ = false;
  bool tracked_any_ = false;
  pixel_pos tracked_first_ = kNoTrackedPixel, tracked_last_ = kNoTrackedPixel;
  bool fade_ = false;
  float fade_table_[101] = {};
  pixel_t fade_pixel_ = 0;
  float fade_rgb_[3] = {}, background_rgb_[3] = {};
  pixel_t last_fill_ = 0;
  // The rows the deferred fill has not written yet (1 per row) and how many.
  mutable std::vector<uint8_t> waiting_;
  mutable int waiting_count_ = 0;
  pixel_t waiting_pixel_ = 0;
  bool counters_allocated_ = false;
  std::vector<uint8_t> hits_;
  text_rect_list texts_;
  QFont font_;
  mutable std::optional<QFontMetrics> metrics_, bold_metrics_;
  mutable QHash<QString, label_layout> layouts_[2];  // plain, bold
  std::vector<pixel_t> scale3x_work_;
  static constexpr int kCopyBandRows = 32;
  mutable QImage copy_band_;
};

// The bold font of map labels: the desktop's default font, 14 pixels, bold.
const QFont& bold_map_font();

}  // namespace vz
