#include "map/engine/bmp_buf.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

#include "map/engine/pixel_round.h"

namespace vz {

namespace {

constexpr size_t kMaxTextLength = 255;
constexpr float kFadeMinWeight = 0.08f;
constexpr int kFadeHitLimit = 200;  // counters stop here
constexpr int kFadeFullAfter = 99;  // more hits show the full fade colour
// An outline this large that still crosses the buffer is a straight line through it in all
// but name, and walking it would take millions of steps: nothing the map draws comes near.
constexpr int kMaxOutlineRadius = 1 << 20;
constexpr int kMaxDiscRadius = 1 << 28;
// Labels kept laid out per font; a full map shows about a thousand.
constexpr qsizetype kLabelCacheLimit = 4096;

QString label_text(std::string_view text) {
  return QString::fromUtf8(text.data(), qsizetype(std::min(text.size(), kMaxTextLength)));
}

QColor text_colour(color_t c) {
  const color_t rgb = color_to_rgb(c);
  return QColor(red_of(rgb), green_of(rgb), blue_of(rgb));
}

Qt::Alignment text_alignment(int format) {
  switch (format) {
    case kTextCentred: return Qt::AlignHCenter | Qt::AlignTop;
    case kTextRight: return Qt::AlignRight | Qt::AlignTop;
    default: return Qt::AlignLeft | Qt::AlignTop;
  }
}

}  // namespace

const QFont& bold_map_font() {
  static const QFont font = [] {
    QFont f = QGuiApplication::font();
    f.setPixelSize(14);
    f.setBold(true);
    return f;
  }();
  return font;
}

tbmp_buf::tbmp_buf(int width, int height) : font_(QStringLiteral("Arial")) {
  // A cell height of 12 pixels, as the map's labels were laid out for.
  font_.setPixelSize(10);
  resize(width, height);
}

tbmp_buf::~tbmp_buf() = default;

QPainter& tbmp_buf::text_painter() {
  if (!painter_) {
    painter_ = std::make_unique<QPainter>(&image_);
    refresh_bits();  // beginning may have moved a shared image's memory
  }
  return *painter_;
}

void tbmp_buf::end_painter() { painter_.reset(); }

void tbmp_buf::refresh_bits() { bits_ = image_.isNull() ? nullptr : reinterpret_cast<pixel_t*>(image_.bits()); }

void tbmp_buf::resize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_ && (bits_ || width == 0 || height == 0)) return;
  end_painter();
  image_ = QImage(width, height, QImage::Format_RGB32);
  if (image_.isNull()) width = height = 0;  // no memory for it: an empty buffer draws nothing
  width_ = width;
  height_ = height;
  refresh_bits();
  if (bits_) std::memset(bits_, 0, size_t(width_) * size_t(height_) * sizeof(pixel_t));
  waiting_.clear();
  waiting_count_ = 0;
  counters_allocated_ = false;
  hits_.clear();
  hits_.shrink_to_fit();
  texts_.set_area(width_, height_);
}

void tbmp_buf::set_clip(int clip_width, int clip_height) {
  clip_width_ = clip_width;
  clip_height_ = clip_height;
}

void tbmp_buf::fill(int width, int height, pixel_t pixel) {
  if (width <= 0 || width > width_) width = width_;
  if (height <= 0 || height > height_) height = height_;
  // Through the cache, not past it: a frame's rows are drawn into and read back at once (at
  // the latest by the copy onto the window), and the copy of the frame before has just
  // brought them in. Writes that bypass the cache sent every row out to memory only for the
  // same frame to fetch it back, about a millisecond of a full-HD frame.
  for (int y = 0; y < height; ++y) {
    // A row filled whole no longer waits; part of one takes the deferred fill first.
    if (width == width_ && waiting_count_ != 0 && waiting_[size_t(y)]) waiting_[size_t(y)] = 0, --waiting_count_;
    std::fill_n(row(y), width, pixel);
  }
  last_fill_ = pixel;
  texts_.clear();
}

void tbmp_buf::fill_deferred(pixel_t pixel) {
  if (!bits_) return fill(0, 0, pixel);
  waiting_.assign(size_t(height_), 1);
  waiting_count_ = height_;
  waiting_pixel_ = pixel;
  last_fill_ = pixel;
  texts_.clear();
}

pixel_t* tbmp_buf::take_waiting_row(int y, pixel_t& fill) {
  if (y < 0 || y >= height_ || waiting_count_ == 0 || !waiting_[size_t(y)]) return nullptr;
  waiting_[size_t(y)] = 0;
  --waiting_count_;
  fill = waiting_pixel_;
  return bits_ + size_t(y) * size_t(width_);
}

void tbmp_buf::write_waiting_row(int y) const {
  waiting_[size_t(y)] = 0;
  --waiting_count_;
  std::fill_n(bits_ + size_t(y) * size_t(width_), width_, waiting_pixel_);
}

void tbmp_buf::settle_rows(int y0, int y1) const {
  if (waiting_count_ == 0) return;
  for (int y = std::max(y0, 0); y <= std::min(y1, height_ - 1); ++y) settle_row(y);
}

pixel_t tbmp_buf::faded(size_t index) {
  uint8_t& n = hits_[index];
  if (n < kFadeHitLimit) ++n;
  const float f = n > kFadeFullAfter ? 1.0f : fade_table_[n];
  auto mix = [f](float background, float fade) {
    const float v = std::nearbyint(background * (1 - f) + fade * f);
    return pixel_t(std::clamp(v, 0.0f, 255.0f));
  };
  return mix(background_rgb_[0], fade_rgb_[0]) << 16 | mix(background_rgb_[1], fade_rgb_[1]) << 8 |
         mix(background_rgb_[2], fade_rgb_[2]);
}

void tbmp_buf::track(int x, int y) {
  if (!tracked_any_) tracked_first_ = {x, y};
  tracked_any_ = true;
  tracked_last_ = {x, y};
}

void tbmp_buf::set_pixel_color(int x, int y, color_t colour) {
  if (inside(x, y)) row(y)[x] = color_to_dib(colour);
}

bool tbmp_buf::point_visible(int x, int y) const { return x < clip_width_ && y < clip_height_ && inside(x, y); }

pixel_t tbmp_buf::get_pixel(int x, int y) const { return point_visible(x, y) ? row(y)[x] : 0; }

int64_t tbmp_buf::pixel_index(int x, int y) const { return inside(x, y) ? int64_t(y) * width_ + x : -1; }

pixel_t tbmp_buf::get_pixel_at(int64_t index) const {
  if (index < 0 || index >= int64_t(width_) * height_) return 0;
  settle_row(int(index / width_));
  return bits_[index];
}

void tbmp_buf::set_pixel_at(int64_t index, pixel_t pixel) {
  if (index < 0 || index >= int64_t(width_) * height_) return;
  settle_row(int(index / width_));
  bits_[index] = pixel;
}

void tbmp_buf::move_to(int x, int y) {
  pen_x_ = x;
  pen_y_ = y;
}

template <class Step>
void tbmp_buf::walk_line(int x, int y, int64_t reach, int64_t stride, Step&& step) {
  const int64_t dx = int64_t(x) - pen_x_, dy = int64_t(y) - pen_y_;
  const bool along_x = std::llabs(dy) < std::llabs(dx);
  const int64_t a0 = along_x ? pen_x_ : pen_y_, b0 = along_x ? pen_y_ : pen_x_;
  const int64_t da = along_x ? dx : dy, db = along_x ? dy : dx;
  const int64_t lo = std::min(a0, a0 + da), hi = std::max(a0, a0 + da);
  // Steps whose marks cannot reach the buffer change nothing: they are skipped, and the step
  // count k still runs from the line's start, so dashes keep their places.
  const int64_t extent = along_x ? width_ : height_;
  const int64_t from = std::max(lo, -reach), to = std::min(hi, extent - 1 + reach);
  int64_t k = from - lo;
  if (stride > 1) k = (k + stride - 1) / stride * stride;
  for (; lo + k <= to; k += stride) {
    const int64_t a = lo + k;
    const int64_t b = db == 0 ? b0 : b0 + int64_t(std::nearbyint(double(a - a0) * double(db) / double(da)));
    if (along_x)
      step(a, b, k);
    else
      step(b, a, k);
  }
}

void tbmp_buf::styled_step(int64_t x, int64_t y, int64_t k, pixel_t pixel) {
  // Thicker marks grow to the right and downwards; more than the buffer's size adds nothing.
  const int64_t t = std::min<int64_t>(line_thickness, std::max(width_, height_) + 1);
  switch (line_style) {
    case kLineDashed:
      if ((k / 10) % 2 != 0) return;
      plot_at(x, y, pixel);
      if (t > 1) {
        plot_at(x + 1, y + 1, pixel);
        plot_at(x, y + 1, pixel);
        plot_at(x + 1, y, pixel);
      }
      return;
    case kLineDotted10:
    case kLineDotted5: {
      if (k % (line_style == kLineDotted10 ? 10 : 5) != 0) return;
      plot_at(x, y, pixel);
      plot_at(x - 1, y, pixel);
      plot_at(x + 1, y, pixel);
      plot_at(x, y - 1, pixel);
      plot_at(x, y + 1, pixel);
      if (t >= 2)
        for (int64_t i = 1; i <= t; ++i) {
          plot_at(x + i, y + i, pixel);
          plot_at(x - i, y + i, pixel);
          plot_at(x + i, y - i, pixel);
          plot_at(x - i, y - i, pixel);
        }
      return;
    }
    default:
      plot_at(x, y, pixel);
      if (t > 1)
        for (int64_t i = 1; i <= t; ++i) {
          plot_at(x + i, y + i, pixel);
          plot_at(x, y + i, pixel);
          plot_at(x + i, y, pixel);
        }
      return;
  }
}

void tbmp_buf::line_to(int x, int y, color_t colour) {
  if (x == pen_x_ && y == pen_y_) return;
  const pixel_t pixel = color_to_dib(colour);
  const int64_t reach = std::min<int64_t>(std::max(line_thickness, 1), std::max(width_, height_) + 1) + 2;
  walk_line(x, y, reach, 1, [&](int64_t px, int64_t py, int64_t k) { styled_step(px, py, k, pixel); });
  move_to(x, y);
}

void tbmp_buf::line_to_tracked(int x, int y, color_t colour) {
  tracked_first_ = tracked_last_ = kNoTrackedPixel;
  tracked_any_ = false;
  tracking_ = true;
  line_to(x, y, colour);
  tracking_ = false;
}

void tbmp_buf::thick_line_to(int x, int y, color_t colour, int diameter) {
  if (x == pen_x_ && y == pen_y_) return;
  const pixel_t pixel = color_to_dib(colour);
  const int r = std::min(std::max(diameter, 0) / 2, kMaxDiscRadius);
  walk_line(x, y, int64_t(r) + 2, r <= 1 ? 1 : r, [&](int64_t px, int64_t py, int64_t) {
    fill_disc(int(px), int(std::clamp<int64_t>(py, -2 * int64_t(kMaxDiscRadius), 2 * int64_t(kMaxDiscRadius))),
              r + 1, pixel);
  });
  move_to(x, y);
}

void tbmp_buf::fill_disc(int x, int y, int r, pixel_t pixel) {
  if (r <= 0) return;
  const int64_t r64 = std::min(r, kMaxDiscRadius);
  const int64_t x0 = std::max<int64_t>(int64_t(x) - r64, 0), x1 = std::min<int64_t>(int64_t(x) + r64 - 1, width_ - 1);
  const int64_t y0 = std::max<int64_t>(int64_t(y) - r64, 0), y1 = std::min<int64_t>(int64_t(y) + r64 - 1, height_ - 1);
  for (int64_t py = y0; py <= y1; ++py) {
    const int64_t dy = int64_t(y) - py;
    pixel_t* line = row(int(py));
    for (int64_t px = x0; px <= x1; ++px) {
      const int64_t dx = int64_t(x) - px;
      if (dx * dx + dy * dy < r64 * r64) line[px] = pixel;
    }
  }
}

bool tbmp_buf::outline_meets_buffer(int x, int y, int r) const {
  if (r > kMaxOutlineRadius) return false;
  // Wholly beside the buffer.
  if (int64_t(x) + r < 0 || int64_t(y) + r < 0 || int64_t(x) - r >= width_ || int64_t(y) - r >= height_) return false;
  // Around all of it: every corner nearer the centre than the outline's points can come.
  int64_t farthest = 0;
  for (int64_t cx : {int64_t(0), int64_t(width_)})
    for (int64_t cy : {int64_t(0), int64_t(height_)})
      farthest = std::max(farthest, (cx - x) * (cx - x) + (cy - y) * (cy - y));
  const int64_t inner = int64_t(r) - 2;
  return !(inner > 0 && farthest < inner * inner);
}

template <class Visit>
void tbmp_buf::walk_outline(int x, int y, int r, double angle_factor, bool may_skip, Visit&& visit) {
  const double step = angle_factor / r;
  const double cs = std::cos(step), ss = std::sin(step);
  const double step_pixels = r * step;  // how far a step moves the point at most
  double c = 1, s = 0;
  for (double a = 0; a < 2 * std::numbers::pi; a += step) {
    const int64_t px = int64_t(x) + round_pixel(r * c), py = int64_t(y) + round_pixel(r * s);
    visit(px, py);
    // A large circle that crosses the buffer lies mostly outside it: from a point d pixels
    // away the walk jumps ahead by as many steps as cannot bring it back in.
    const int64_t d = std::max({-px, px - (width_ - 1), -py, py - (height_ - 1)});
    const int64_t skip = may_skip && d > 2 ? int64_t(double(d - 2) / step_pixels) : 0;
    if (skip > 1) {
      const double turn = double(skip) * step;
      const double ct = std::cos(turn), st = std::sin(turn);
      const double c2 = c * ct - s * st;
      s = s * ct + c * st;
      c = c2;
      a += double(skip - 1) * step;
    } else {
      const double c2 = c * cs - s * ss;
      s = s * cs + c * ss;
      c = c2;
    }
  }
}

void tbmp_buf::outline(int x, int y, int r, color_t colour, double angle_factor) {
  if (r <= 0) return;
  const pixel_t pixel = color_to_dib(colour);
  if (r == 1) {
    plot(x, y, pixel);
    plot(x - 1, y, pixel);
    plot(x + 1, y, pixel);
    plot(x, y - 1, pixel);
    plot(x, y + 1, pixel);
    return;
  }
  if (!outline_meets_buffer(x, y, r)) return;
  walk_outline(x, y, r, angle_factor, true, [&](int64_t px, int64_t py) { plot_at(px, py, pixel); });
}


void tbmp_buf::circle(int x, int y, int r, color_t colour) { outline(x, y, r, colour, 1.0); }

void tbmp_buf::circle_dense(int x, int y, int r, color_t colour) { outline(x, y, r, colour, 0.5); }

void tbmp_buf::lens_arc(int x, int y, int r, color_t colour, std::span<const tvector_2d> centres, int own_index,
                        bool side_test, const tvector_2d& reference, tvector_3d& out) {
  out = {0, 0, -1};
  if (r <= 0 || r > kMaxOutlineRadius) return;
  const pixel_t pixel = color_to_dib(colour);
  // The line through the first two centres, for the side test.
  double lx = 0, ly = 0, lc = 0, len = 0;
  bool reference_positive = false;
  if (side_test && centres.size() >= 2) {
    const tvector_2d& c0 = centres[0];
    const tvector_2d& c1 = centres[1];
    lx = c1.y - c0.y;
    ly = -(c1.x - c0.x);
    lc = (c1.x - c0.x) * c0.y - (c1.y - c0.y) * c0.x;
    len = std::hypot(c1.x - c0.x, c1.y - c0.y);
    reference_positive = lx * reference.x + ly * reference.y + lc > 0;
  }
  // Coinciding centres have no line between them: the side test has nothing to go by.
  const bool sides = side_test && len > 0 && std::isfinite(len);
  const double clearance = 0.1 * len;
  double best = 100500;
  // The side test reports a point wherever it lies, even off the buffer, so then every step
  // is walked.
  if (!sides && !outline_meets_buffer(x, y, r)) return;
  walk_outline(x, y, r, 1.0, !sides, [&](int64_t px, int64_t py) {
    for (size_t i = 0; i < centres.size(); ++i)
      if (int(i) != own_index && std::hypot(double(px) - centres[i].x, double(py) - centres[i].y) > r) return;
    if (sides) {
      const double l = lx * double(px) + ly * double(py) + lc;
      if ((l > 0) != reference_positive) return;
      const double distance = std::fabs(l) / len;
      if (distance < clearance) return;
      if (std::fabs(distance - clearance) < best) {
        best = std::fabs(distance - clearance);
        out = {double(px), double(py), 1};
      }
    }
    plot_at(px, py, pixel);
  });
}

QSize tbmp_buf::text_size(std::string_view text, bool bold) const {
  return measure(label_text(text), bold);
}

QSize tbmp_buf::measure(const QString& text, bool bold) const {
  // Labels are single lines almost always; a line break takes the slower layout.
  if (text.contains(QLatin1Char('\n'))) {
    std::optional<QFontMetrics>& fm = bold ? bold_metrics_ : metrics_;
    if (!fm) fm.emplace(bold ? bold_map_font() : font_);
    return fm->boundingRect(QRect(0, 0, 0, 0), int(Qt::AlignLeft | Qt::AlignTop), text).size();
  }
  return layout_of(text, bold).size;
}

tbmp_buf::label_layout& tbmp_buf::layout_of(const QString& text, bool bold) const {
  QHash<QString, label_layout>& cache = layouts_[bold ? 1 : 0];
  auto it = cache.find(text);
  if (it != cache.end()) return *it;
  // Moving labels (live coordinates) make new texts all the time: start again rather than grow.
  if (cache.size() >= kLabelCacheLimit) cache.clear();
  std::optional<QFontMetrics>& fm = bold ? bold_metrics_ : metrics_;
  if (!fm) fm.emplace(bold ? bold_map_font() : font_);
  label_layout layout;
  layout.size = {fm->horizontalAdvance(text), fm->height()};
  layout.text.setText(text);
  layout.text.setTextFormat(Qt::PlainText);
  return *cache.insert(text, std::move(layout));
}

bool tbmp_buf::text_out(int x, int y, std::string_view text, color_t colour, int format, bool centre_h,
                        bool centre_v, bool bold, bool no_collision_test) {
  const QSize size = text_size(text, bold);
  int left = std::clamp(x, -kPixelLimit, kPixelLimit), top = std::clamp(y, -kPixelLimit, kPixelLimit);
  if (centre_h) left -= size.width() / 2;
  if (centre_v) top -= size.height() / 2;
  if (format == kTextEndsAtX) left -= size.width();
  return draw_label(left, top, size, text, colour, format, bold, no_collision_test);
}

bool tbmp_buf::text_out_ending_at(int x, int y, std::string_view text, color_t colour, int format, bool centre_v,
                                  bool bold, bool no_collision_test) {
  const QSize size = text_size(text, bold);
  int top = std::clamp(y, -kPixelLimit, kPixelLimit);
  if (centre_v) top -= size.height() / 2;
  return draw_label(std::clamp(x, -kPixelLimit, kPixelLimit) - size.width(), top, size, text, colour, format, bold, no_collision_test);
}

bool tbmp_buf::draw_label(int left, int top, QSize size, std::string_view text, color_t colour, int format, bool bold,
                          bool no_collision_test) {
  const text_rect r{left, top, left + size.width(), top + size.height()};
  if (!no_collision_test && texts_.collides(r)) return false;
  texts_.add(r);
  if (!bits_) return true;
  // The glyphs may reach a little past the text's own rectangle.
  settle_rows(top - size.height(), top + 2 * size.height());
  QPainter& p = text_painter();
  p.setFont(bold ? bold_map_font() : font_);
  p.setPen(text_colour(colour));
  const QString t = label_text(text);
  if (t.contains(QLatin1Char('\n'))) {
    p.drawText(QRect(left, top, size.width(), size.height()), int(text_alignment(format)), t);
    return true;
  }
  // The rectangle is the text's own: every alignment puts it at the left edge. The laid-out
  // text is placed by its top; the offset puts its baseline where drawing the text at
  // (left, top + ascent) would.
  const QFont& font = bold ? bold_map_font() : font_;
  label_layout& layout = layout_of(t, bold);
  if (!layout.prepared) {
    layout.text.prepare(QTransform(), font);
    layout.baseline_shift = double((bold ? bold_metrics_ : metrics_)->ascent()) - QFontMetricsF(font).ascent();
    layout.prepared = true;
  }
  p.drawStaticText(QPointF(left, top + layout.baseline_shift), layout.text);
  return true;
}

void tbmp_buf::draw_sprite(const tbmp_buf& source, int x, int y, bool use_key, pixel_t key) {
  const int64_t c0 = std::max<int64_t>(0, -int64_t(x)), r0 = std::max<int64_t>(0, -int64_t(y));
  const int64_t c1 = std::min<int64_t>(source.width_, int64_t(width_) - x);
  const int64_t r1 = std::min<int64_t>(source.height_, int64_t(height_) - y);
  for (int64_t r = r0; r < r1; ++r) {
    const pixel_t* from = source.row(int(r));
    pixel_t* to = row(int(y + r));
    for (int64_t c = c0; c < c1; ++c)
      if (!use_key || from[c] != key) to[x + c] = from[c];
  }
}

void tbmp_buf::copy_to_dc(QPainter& target, int width, int height) const {
  width = std::min(width, width_);
  height = std::min(height, height_);
  if (width <= 0 || height <= 0) return;
  // Pixels keep the alpha the primitives gave them (faded ones have none), which would
  // leave holes in the window and in pictures taken of it: the copy goes out opaque, a band
  // of rows at a time through a small scratch image that stays in the cache.
  if (copy_band_.width() != width) copy_band_ = QImage(width, kCopyBandRows, QImage::Format_RGB32);
  if (copy_band_.isNull()) return;
  target.save();
  target.setCompositionMode(QPainter::CompositionMode_Source);
  for (int y = 0; y < height; y += kCopyBandRows) {
    const int rows = std::min(kCopyBandRows, height - y);
    for (int r = 0; r < rows; ++r) {
      const pixel_t* from = row(y + r);
      pixel_t* to = reinterpret_cast<pixel_t*>(copy_band_.scanLine(r));
      for (int x = 0; x < width; ++x) to[x] = from[x] | 0xFF000000u;
    }
    target.drawImage(QPoint(0, y), copy_band_, QRect(0, 0, width, rows));
  }
  target.restore();
}

void tbmp_buf::copy_from_dc(const QImage& source, int width, int height, int x, int y) {
  if (width <= 0 || height <= 0 || !bits_) return;
  settle_rows(y, y + height - 1);
  QPainter& p = text_painter();
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(QPoint(x, y), source, QRect(0, 0, width, height));
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void tbmp_buf::fade_on(int percent, color_t fade_colour, uint32_t background_rgb) {
  const size_t count = size_t(width_) * size_t(height_);
  if (!counters_allocated_ || hits_.size() != count) hits_.assign(count, 0);
  else std::fill(hits_.begin(), hits_.end(), uint8_t(0));
  counters_allocated_ = true;
  const float p = float(percent & 255) / 100.0f;
  fade_table_[0] = p;
  for (int i = 1; i <= 100; ++i) fade_table_[i] = std::max(1.0f - std::pow(1.0f - p, float(i)), kFadeMinWeight);
  fade_pixel_ = color_to_dib(fade_colour);
  fade_rgb_[0] = float(fade_pixel_ >> 16 & 0xFF);
  fade_rgb_[1] = float(fade_pixel_ >> 8 & 0xFF);
  fade_rgb_[2] = float(fade_pixel_ & 0xFF);
  background_rgb_[0] = float(background_rgb >> 16 & 0xFF);
  background_rgb_[1] = float(background_rgb >> 8 & 0xFF);
  background_rgb_[2] = float(background_rgb & 0xFF);
  fade_ = true;
}

void tbmp_buf::fade_off() { fade_ = false; }

void tbmp_buf::clear_fade_if_on() {
  if (fade_ && counters_allocated_) std::fill(hits_.begin(), hits_.end(), uint8_t(0));
}

void tbmp_buf::scale3x(int w, int h) {
  if (w <= 0 || h <= 0 || w >= clip_width_ || h >= clip_height_ || w > width_ || h > height_) return;
  // The source with a border of zeros around it; its last column and row read as 0 too,
  // like everything outside the source. Every neighbour is then one plain load.
  const size_t pw = size_t(w) + 2;
  scale3x_work_.assign(pw * (size_t(h) + 2), 0);
  for (int r = 0; r < h - 1; ++r) std::copy_n(row(r), w - 1, scale3x_work_.data() + size_t(r + 1) * pw + 1);
  const pixel_t* work = scale3x_work_.data();
  auto put = [&](int c, int r, pixel_t v) {
    if (inside(c, r)) row(r)[c] = v;
  };
  for (int r = 0; r < h && 3 * r < clip_height_ - 1; ++r) {
    const pixel_t* above = work + size_t(r) * pw + 1;
    const pixel_t* here = above + pw;
    const pixel_t* below = here + pw;
    const bool rows_inside = 3 * r + 2 < height_;
    pixel_t* out0 = rows_inside ? row(3 * r) : nullptr;
    pixel_t* out1 = rows_inside ? row(3 * r + 1) : nullptr;
    pixel_t* out2 = rows_inside ? row(3 * r + 2) : nullptr;
    for (int c = 0; c < w && 3 * c < clip_width_ - 1; ++c) {
      const pixel_t A = above[c - 1], B = above[c], C = above[c + 1];
      const pixel_t D = here[c - 1], E = here[c], F = here[c + 1];
      const pixel_t G = below[c - 1], H = below[c], I = below[c + 1];
      pixel_t e[9];
      if (B == H || D == F) {
        std::fill_n(e, 9, E);
      } else {
        e[0] = D == B ? D : E;
        e[1] = (D == B && E != C) || (B == F && E != A) ? B : E;
        e[2] = B == F ? F : E;
        e[3] = (D == B && E != G) || (D == H && E != A) ? D : E;
        e[4] = E;
        e[5] = (B == F && E != I) || (H == F && E != C) ? F : E;
        e[6] = D == H ? D : E;
        e[7] = (D == H && E != I) || (H == F && E != G) ? H : E;
        e[8] = H == F ? F : E;
      }
      const int x = 3 * c;
      if (rows_inside && x + 2 < width_) {
        out0[x] = e[0], out0[x + 1] = e[1], out0[x + 2] = e[2];
        out1[x] = e[3], out1[x + 1] = e[4], out1[x + 2] = e[5];
        out2[x] = e[6], out2[x + 1] = e[7], out2[x + 2] = e[8];
      } else {
        for (int i = 0; i < 9; ++i) put(x + i % 3, 3 * r + i / 3, e[i]);
      }
    }
  }
}

}  // namespace vz
