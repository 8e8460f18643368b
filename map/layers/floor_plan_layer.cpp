/*
 * Places a floor plan picture on the map and draws the part the panel shows. The placement is held
 * in two forms: a screen matrix (s_, tx_, ty_) from picture pixels to screen pixels, and
 * pixels_per_m with a shift in metres. update_transform builds the matrix from the metres, while
 * derive_placement goes the other way after the display was scaled or moved. render samples the
 * picture through the matrix into target_, and draw copies that to the canvas. During movement the
 * rendering is a coarse preview, which finish_preview replaces with a sharp one once the plan has
 * been still for a while.
 */
#include "map/layers/floor_plan_layer.h"

#include <QImageReader>
#include <algorithm>
#include <cmath>

#include "base/util/mono_clock.h"
#include "map/engine/bmp_buf.h"
#include "map/engine/map_canvas.h"
#include "map/engine/pixel_round.h"
#include "map/engine/repaint_request.h"
#include "map/engine/view_plane_ops.h"

namespace vz {

namespace {

constexpr int kBlankSide = 100;
constexpr int kPanelMargin = 8;
// Measured on the screen; handle_at converts it to picture pixels so that the grab zone looks
// equally wide at every scale.
constexpr double kHandlePixels = 6;
// Screen pixels kept between a dragged edge and the opposite one, so the divisions in drag_handle
// do not meet a zero width or height.
constexpr int kMinEdgeGap = 5;
constexpr double kSharpAfterS = 1.0;
constexpr int kNailMessageSeconds = 6;
constexpr color_t kNailMessageColour = rgb_color(220, 88, 1);
constexpr color_t kOutlineColour = rgb_color(0, 128, 0);
// A preview computes one pixel for each 3 x 3 block; this has to agree with scale3x in draw.
constexpr int kPreviewDivisor = 3;

int nearest(double v) { return int(std::lround(v)); }

// Blends a straight-alpha pixel over an opaque background, rounding to the nearest value. With
// alpha 128, 200 over 100 gives (25600 + 12700 + 127) / 255 = 150.
uint32_t over_background(uint32_t p, uint32_t bg) {
  const uint32_t a = p >> 24;
  if (a == 255) return p;
  auto mix = [a](uint32_t f, uint32_t b) { return (f * a + b * (255 - a) + 127) / 255; };
  return 0xFF000000u | mix(p >> 16 & 0xFF, bg >> 16 & 0xFF) << 16 | mix(p >> 8 & 0xFF, bg >> 8 & 0xFF) << 8 |
         mix(p & 0xFF, bg & 0xFF);
}

}  // namespace

// The size is checked both before and after decoding, and out is assigned only on success.
bool decode_floor_plan_picture(const std::string& file_name, QImage& out, std::string& error) {
  QImageReader reader(QString::fromStdString(file_name));
  reader.setAllocationLimit(kFloorPlanAllocationLimitMb);
  // Qt reports this size without decoding the pixels, so an oversized picture is refused before
  // memory is spent on it.
  const QSize size = reader.size();
  if (!size.isValid()) {
    error = "The floor plan " + file_name + " is not a picture that can be read";
    return false;
  }
  const auto too_large = [&](const QSize& s) {
    if (s.width() <= kFloorPlanMaxSide && s.height() <= kFloorPlanMaxSide &&
        int64_t(s.width()) * s.height() <= kFloorPlanMaxPixels)
      return false;
    error = "The floor plan " + file_name + " is too large: " + std::to_string(s.width()) + " x " +
            std::to_string(s.height()) + " pixels (at most " + std::to_string(kFloorPlanMaxSide) +
            " on a side and " + std::to_string(kFloorPlanMaxPixels / (1024 * 1024)) + " megapixels)";
    return true;
  };
  if (too_large(size)) return false;
  QImage picture;
  if (!reader.read(&picture) || picture.isNull()) {
    error = "The floor plan " + file_name + " could not be decoded: " + reader.errorString().toStdString();
    return false;
  }
  // Some formats give the size of their first frame, not of the picture it lies on (a GIF's
  // screen): what came out is held to the same bounds (the allocation limit kept it small).
  if (too_large(picture.size())) return false;
  // render reads scan lines as 32-bit pixels, so other formats are converted here.
  out = picture.hasAlphaChannel() ? picture.convertToFormat(QImage::Format_ARGB32)
                                  : picture.convertToFormat(QImage::Format_RGB32);
  return true;
}

tdrawitem_raster_layer::tdrawitem_raster_layer(trobot_map_view* owner, const taffine_transform_map_view& view,
                                               const map_panel* panel, floor_plan_links& links, QImage picture,
                                               int version, color_t background)
    : tdrawitem(owner), view_(view), panel_(panel), links_(links), old_version_(version < 2) {
  // A missing picture becomes a white square, which keeps the width and height that later code
  // divides by above zero.
  if (picture.isNull()) {
    picture = QImage(kBlankSide, kBlankSide, QImage::Format_RGB32);
    picture.fill(Qt::white);
  }
  source_has_alpha_ = picture.hasAlphaChannel();
  source_ = source_has_alpha_ ? picture.convertToFormat(QImage::Format_ARGB32)
                              : picture.convertToFormat(QImage::Format_RGB32);
  render_time_ = mono_now();
  compute_visible_region();
  size_pictures();
  // Until the panel fit computes the region again, the whole picture counts as visible.
  visible_u0 = visible_v0 = 0;
  visible_u1 = source_.width() - 1;
  visible_v1 = source_.height() - 1;
  // The rendered copy is made at the first render, the panel's size: a copy of a large
  // picture's size would be mostly unused.
  set_background(background);
  fit_to_panel();
  // For versions below 2 reference_scale stays as derive_placement set it during the fit above.
  if (version > 1) reference_scale = 1;
}

// ---- Geometry ----

void tdrawitem_raster_layer::screen_to_image(double x, double y, double& u, double& v) const {
  // Inverse of image_to_screen; set_matrix keeps s_ positive and finite for this division. With s_
  // = 2 and tx_ = 10, screen x 30 is picture column 10.
  u = (x - tx_) / s_;
  v = (y - ty_) / s_;
}

void tdrawitem_raster_layer::image_to_screen(double u, double v, double& x, double& y) const {
  x = tx_ + s_ * u;
  y = ty_ + s_ * v;
}

bool tdrawitem_raster_layer::image_contains(double u, double v) const {
  // The far edges are excluded: u equal to the width is already outside.
  return u >= 0 && u < source_.width() && v >= 0 && v < source_.height();
}

int tdrawitem_raster_layer::handle_at(double u, double v) const {
  // At a scale of 0.5 the 6 screen pixels become 12 picture pixels.
  const double e = kHandlePixels / s_, w = source_.width(), h = source_.height();
  // Points beyond the margin go first, because the edge tests below look at one coordinate and
  // would also match far along the extension of an edge.
  if (u < -e || u > w + e || v < -e || v > h + e) return kHandleNone;
  auto near = [e](double a, double b) { return std::abs(a - b) < e; };
  const bool left = near(u, 0), right = near(u, w), top = near(v, 0), bottom = near(v, h);
  if (left) return top ? kHandleNorthWest : bottom ? kHandleSouthWest : kHandleWest;
  if (top) return right ? kHandleNorthEast : kHandleNorth;
  if (bottom) return right ? kHandleSouthEast : kHandleSouth;
  return right ? kHandleEast : kHandleNone;
}

// Takes all three values or none. A refusal is also counted, because update_transform returns
// nothing and its callers detect a failure by comparing refused_matrices before and after.
bool tdrawitem_raster_layer::set_matrix(double s, double tx, double ty) {
  // The inverse divides by s: a scale that is not a positive finite number, or one so small
  // that its inverse overflows, would leave a matrix that cannot be inverted.
  if (!(s > 0) || !std::isfinite(s) || !std::isfinite(1 / s) || !std::isfinite(tx) || !std::isfinite(ty)) {
    ++refused_matrices;
    return false;
  }
  s_ = s;
  tx_ = tx;
  ty_ = ty;
  return true;
}

// ---- Sizes and rendering ----

void tdrawitem_raster_layer::compute_visible_region() {
  if (!panel_) return;
  screen_to_image(0, 0, visible_u0, visible_v0);
  // The margin widens the region beyond the client area: a client width of 800 makes 807 the last
  // screen column.
  screen_to_image(panel_->client_width() + kPanelMargin - 1, panel_->client_height() + kPanelMargin - 1, visible_u1,
                  visible_v1);
}

void tdrawitem_raster_layer::size_pictures() {
  if (!panel_) return;
  // Going back through s_ turns the region into screen pixels again, so the region must be
  // computed with the current matrix first.
  render_width = float(nearest((visible_u1 - visible_u0) * s_));
  render_height = float(nearest((visible_v1 - visible_v0) * s_));
}

void tdrawitem_raster_layer::resize_target(int w, int h) {
  // The rendered copy only grows: a resized panel does not reallocate it again and again.
  w = std::max(w, 1);
  h = std::max(h, 1);
  if (target_.width() >= w && target_.height() >= h) return;
  // Each side takes the larger of old and new, so growing one does not shrink the other. The old
  // content is lost and has to be rendered again.
  target_ = QImage(std::max(w, target_.width()), std::max(h, target_.height()), QImage::Format_RGB32);
  target_.fill(background_);
}

void tdrawitem_raster_layer::set_background(color_t background) {
  // Full alpha is set because this value is written straight into the target and returned by no
  // further blending.
  background_ = 0xFF000000u | color_to_dib_rgb(background & 0xFFFFFF);
}

// Walks the target pixels and looks up the picture pixel under each, so the cost follows the
// panel's size and not the picture's. Needs render_width and render_height to be up to date.
void tdrawitem_raster_layer::render() {
  if (!panel_) return;
  // Records what target_ holds, since preview can change before the next draw.
  preview_rendered = preview;
  render_time_ = mono_now();
  const int divisor = preview ? kPreviewDivisor : 1;
  const int d = nearest(render_width) / divisor, c = nearest(render_height) / divisor;
  if (d <= 0 || c <= 0) return;
  resize_target(d, c);
  const int w = source_.width(), h = source_.height();
  columns_.resize(size_t(d));
  for (int i = 0; i < d; ++i) {
    // Target pixels are converted to screen pixels before the inverse is applied: in a preview, i
    // = 10 is screen x 30, and with tx_ = 6 and s_ = 2 that is column 12. The columns are the same
    // for each row, so they are computed once; -1 marks a place outside the picture.
    const double u = std::floor((double(i) * divisor - tx_) / s_);
    columns_[size_t(i)] = u >= 0 && u < w ? int(u) : -1;
  }
  const uint32_t bg = background_;
  for (int j = 0; j < c; ++j) {
    auto* out = reinterpret_cast<uint32_t*>(target_.scanLine(j));
    const double v = std::floor((double(j) * divisor - ty_) / s_);
    if (!(v >= 0 && v < h)) {
      std::fill_n(out, d, bg);
      continue;
    }
    const auto* in = reinterpret_cast<const uint32_t*>(source_.constScanLine(int(v)));
    // Opaque pictures skip the blending and copy their pixels directly.
    if (source_has_alpha_) {
      for (int i = 0; i < d; ++i) out[i] = columns_[size_t(i)] < 0 ? bg : over_background(in[columns_[size_t(i)]], bg);
    } else {
      for (int i = 0; i < d; ++i) out[i] = columns_[size_t(i)] < 0 ? bg : in[columns_[size_t(i)]];
    }
  }
}

void tdrawitem_raster_layer::finish_preview(double now) {
  if (!preview) return;
  busy = true;
  // Each render restarts this wait, so continued movement stays in preview. A render at 10.0 s is
  // still left alone at 10.8 and sharpened at 11.2.
  if (now - render_time_ > kSharpAfterS) {
    // Cleared before rendering, because render picks its divisor from it.
    preview = false;
    resize_target(nearest(render_width), nearest(render_height));
    render();
  }
  busy = false;
}

void tdrawitem_raster_layer::refresh_after_resize() {
  busy = true;
  // The order matters: the region depends on the matrix, the sizes on the region, and the
  // rendering on both.
  compute_visible_region();
  size_pictures();
  preview = true;
  render();
  busy = false;
}

// ---- Placement ----

void tdrawitem_raster_layer::update_transform() {
  double x0, y0, x1, y1;
  image_to_screen(0, 0, x0, y0);
  image_to_screen(source_.width(), 0, x1, y1);
  const tvector_3d a = view_.back_point({x0, y0, 0}), b = view_.back_point({x1, y1, 0});
  // The inner quotient is the view's screen pixels per metre, measured along the picture's top
  // edge. At 50 screen pixels per metre, a plan with 100 picture pixels per metre and
  // reference_scale 1 gets s = 0.5.
  const double s = ((x1 - x0) / (b.x - a.x)) / pixels_per_m * reference_scale;
  // The shift is the map position of the picture's top left corner, so its screen point is the
  // offset itself.
  const tvector_3d c = view_.forward_point({shift_x_m, shift_y_m, 0});
  // On refusal the old matrix and rendering stay, but the metres the caller changed do not go back
  // by themselves.
  if (!set_matrix(s, c.x, c.y)) return;
  compute_visible_region();
  size_pictures();
  preview = true;
  render();
}

// Chooses the values from which update_transform would arrive at the current matrix again.
void tdrawitem_raster_layer::derive_placement(bool old) {
  double x0, y0, x1, y1;
  image_to_screen(0, 0, x0, y0);
  image_to_screen(source_.width(), source_.height(), x1, y1);
  const tvector_3d a = view_.back_point({x0, y0, 0}), b = view_.back_point({x1, y1, 0});
  shift_x_m = a.x;
  shift_y_m = a.y;
  // The old form stores screen pixels per metre and leaves the picture's scale to reference_scale;
  // the newer one stores picture pixels per metre, so 1000 columns across 20 m give 50.
  const double ppm = old ? std::min(std::abs((y1 - y0) / (b.y - a.y)), std::abs((x1 - x0) / (b.x - a.x)))
                         : std::abs(source_.width() / (b.x - a.x));
  // A degenerate view can give an infinite or undefined quotient; the previous value is then kept.
  if (std::isfinite(ppm) && ppm > 0) pixels_per_m = ppm;
  if (old) reference_scale = s_;
}

void tdrawitem_raster_layer::fit_to_panel() {
  if (!panel_) return;
  const double w8 = panel_->client_width() + kPanelMargin, h8 = panel_->client_height() + kPanelMargin;
  move_display(tx_ / s_, ty_ / s_);
  // The smaller ratio makes the whole picture fit: a 1616 x 800 picture in 808 x 608 gets min(0.5,
  // 0.76) = 0.5.
  const float f = std::min(float(w8 / source_.width()), float(h8 / source_.height()));
  set_display_scale(f);
}

void tdrawitem_raster_layer::set_display_scale(double f) {
  if (f == s_) return;
  busy = true;
  // Scaling the offset by the same factor keeps the picture point at the screen's origin in place,
  // since -tx_ / s_ does not change.
  const double k = f / s_;
  if (set_matrix(f, tx_ * k, ty_ * k)) {
    compute_visible_region();
    size_pictures();
    preview = true;
    render();
    derive_placement(old_version_);
  }
  busy = false;
}

void tdrawitem_raster_layer::move_display(double dx, double dy) {
  busy = true;
  preview = true;
  if (set_matrix(s_, tx_ + dx, ty_ + dy)) {
    render();
    // The metres follow the moved matrix; otherwise the next update_transform would bring the old
    // position back.
    derive_placement(old_version_);
  }
  busy = false;
}

// ---- The operator's moves ----

void tdrawitem_raster_layer::begin_handle_drag(int, int) {
  if (!links_.device_list_exists()) return;
  active_handle = hover_handle;
  if (active_handle == kHandleNone) return;
  const std::vector<int> nailed = links_.nailed_beacons();
  // remember_nailed_beacon follows just the first nailed beacon, so scaling starts only with one
  // or none.
  if (nailed.size() < 2) {
    // Each drag step is computed from these starting values and not from the step before it, so
    // rounding does not build up over a long drag.
    image_to_screen(0, 0, start_left_, start_top_);
    image_to_screen(source_.width(), source_.height(), start_right_, start_bottom_);
    start_shift_x_ = shift_x_m;
    start_shift_y_ = shift_y_m;
    start_ppm_ = pixels_per_m;
    remember_nailed_beacon();
    return;
  }
  std::string list;
  for (int a : nailed) list += (list.empty() ? "" : ", ") + std::to_string(a);
  links_.post_message("More than one beacon nailed to floorplan: " + list + ". Unnail for scaling",
                      kNailMessageSeconds, kNailMessageColour);
  request_map_repaint();
  active_handle = kHandleNone;
}

// Here f multiplies pixels_per_m, so a larger f makes the picture smaller: with edges at 100 and
// 300, dragging the east edge to 200 gives f = 2 and half the width. False means that nothing was
// applied.
bool tdrawitem_raster_layer::drag_handle(int mx, int my) {
  if (active_handle == kHandleNone) return false;
  const double L = start_left_, T = start_top_, R = start_right_, B = start_bottom_;
  // k is the picture's size after the previous step relative to the start: 100 pixels per metre at
  // the start and 200 now give 0.5.
  const double S = view_scale(), k = start_ppm_ / pixels_per_m;
  double X = mx, Y = my;
  const int h = active_handle;
  // The dragged edge may not cross or touch the opposite one: a west edge stops 5 pixels before R.
  if (h == kHandleWest || h == kHandleSouthWest || h == kHandleNorthWest) X = std::min(X, R - kMinEdgeGap);
  if (h == kHandleEast || h == kHandleSouthEast || h == kHandleNorthEast) X = std::max(X, L + kMinEdgeGap);
  if (h == kHandleSouth || h == kHandleSouthWest || h == kHandleSouthEast) Y = std::max(Y, T + kMinEdgeGap);
  if (h == kHandleNorth || h == kHandleNorthWest || h == kHandleNorthEast) Y = std::min(Y, B - kMinEdgeGap);
  const double width = std::abs(L - R), height = std::abs(B - T);
  double f = 1, dx = 0, dy = 0;
  switch (h) {
    case kHandleWest:
      f = width / std::abs(X - R);
      dx = (X - L) / S;
      // Moves the top by half the height lost, so the picture shrinks about its horizontal centre
      // line. It is negative when shrinking, because map y grows upwards.
      dy = (1 - k) * ((T - B) * 0.5) / S;
      break;
    case kHandleSouth:
      f = height / std::abs(Y - T);
      dx = (1 - k) * ((R - L) * 0.5) / S;
      break;
    case kHandleEast:
      f = width / std::abs(L - X);
      dy = (1 - k) * ((T - B) * 0.5) / S;
      break;
    case kHandleNorth:
      f = height / std::abs(B - Y);
      dx = (1 - k) * ((R - L) * 0.5) / S;
      // Screen y grows downwards and map y upwards, hence the minus sign.
      dy = -(Y - T) / S;
      break;
    case kHandleSouthWest:
      f = width / std::abs(X - R);
      dx = (X - L) / S;
      break;
    case kHandleSouthEast:
      // The smaller factor gives the larger picture. No shift is needed, because the fixed corner
      // is the top left one that the shift describes.
      f = std::min(width / std::abs(L - X), height / std::abs(Y - T));
      break;
    case kHandleNorthWest: {
      const double fx = width / std::abs(X - R), fy = height / std::abs(B - Y);
      // The smaller factor is used here too, and the other axis follows from it so that the bottom
      // right corner stays put. With f = 2 and a width of 200, dx covers 100 pixels.
      if (std::abs(fy) > std::abs(fx)) {
        f = fx;
        dx = (X - L) / S;
        dy = -(1 - 1 / f) * height / S;
      } else {
        f = fy;
        dx = (1 - 1 / f) * width / S;
        dy = -(Y - T) / S;
      }
      break;
    }
    case kHandleNorthEast:
      f = width / std::abs(L - X);
      // The width alone sets the factor; the top is lowered by the height lost, which holds the
      // bottom left corner.
      dy = -(1 - 1 / f) * height / S;
      break;
    default: return false;
  }
  const double ppm = pixels_per_m, sx = shift_x_m, sy = shift_y_m;
  const int refused = refused_matrices;
  pixels_per_m = start_ppm_ * f;
  shift_x_m = start_shift_x_ + dx;
  shift_y_m = start_shift_y_ + dy;
  update_transform();
  if (refused_matrices != refused) {
    // The step would leave no usable matrix: the placement stays as it was.
    pixels_per_m = ppm, shift_x_m = sx, shift_y_m = sy;
    return false;
  }
  changed = true;
  return true;
}

// pixels is a distance on the screen and metres its intended length. At 50 pixels per metre, 200
// pixels stand for 4 m; stating 2 m doubles pixels_per_m and halves the picture. The picture point
// under (x, y) stays under it.
void tdrawitem_raster_layer::scale_by_two_points(int x, int y, double metres, double pixels) {
  if (!(metres > 0) || !(pixels > 0) || !std::isfinite(metres) || !std::isfinite(pixels)) return;
  double u, v;
  screen_to_image(x, y, u, v);
  // Has to run before the scale changes, as it records the beacon's place under the old matrix.
  remember_nailed_beacon();
  const double S = view_scale();
  const double ppm = pixels_per_m, sx = shift_x_m, sy = shift_y_m;
  const int refused = refused_matrices;
  pixels_per_m *= (pixels / S) / metres;
  update_transform();
  double x2, y2;
  image_to_screen(u, v, x2, y2);
  // Puts the clicked picture point back where it was, and the signs differ because the two y axes
  // run in opposite directions.
  shift_x_m -= (x2 - x) / S;
  shift_y_m += (y2 - y) / S;
  update_transform();
  // The count covers both updates. The first may have taken effect before the second was refused,
  // so the matrix is rebuilt from the restored values.
  if (refused_matrices != refused) {
    pixels_per_m = ppm, shift_x_m = sx, shift_y_m = sy;
    update_transform();
    return;
  }
  apply_nail_shift();
  changed = true;
}

// Screen steps become metres: dx = 25 at 50 pixels per metre moves the plan 0.5 m. Without
// movement it only rebuilds and renders.
void tdrawitem_raster_layer::drag_step(int dx, int dy, bool moved) {
  if (busy) return;
  if (moved) {
    const double S = view_scale();
    shift_x_m += dx / S;
    shift_y_m -= dy / S;
    changed = true;
  }
  update_transform();
}

void tdrawitem_raster_layer::remember_nailed_beacon() {
  // Reset first, so that an early return does not leave a beacon from an earlier drag.
  nailed_address = -1;
  if (!links_.device_list_exists()) return;
  const std::vector<int> nailed = links_.nailed_beacons();
  tvector_3d p;
  if (nailed.empty() || !links_.device_map_position(nailed.front(), p)) return;
  nailed_address = nailed.front();
  const tvector_3d s = view_.forward_point({p.x, p.y, 0});
  nailed_screen_x = s.x;
  nailed_screen_y = s.y;
  // The picture point beneath the beacon is kept as well as its screen point; after scaling, the
  // distance between the two is the shift to apply.
  screen_to_image(s.x, s.y, nailed_u, nailed_v);
}

void tdrawitem_raster_layer::apply_nail_shift() {
  hover_handle = active_handle = kHandleNone;
  if (nailed_address <= 0 || !links_.submaps_exist()) return;
  double x, y;
  image_to_screen(nailed_u, nailed_v, x, y);
  // Moves the beacon's submap by as many pixels as the picture point under the beacon has
  // travelled, so the beacon stays on the same spot of the plan.
  links_.shift_submap_of_beacon(nailed_address, nearest(x - nailed_screen_x), nearest(y - nailed_screen_y));
  // Forgotten after use, so a second call does not shift the submap again.
  nailed_address = -1;
}

// ---- Drawing ----

void tdrawitem_raster_layer::draw(map_canvas& canvas, int draw_mode) {
  if (!panel_ || !view_plane_is_xy(canvas.transform) || !shown || draw_mode != 0) return;
  const int w = nearest(render_width), h = nearest(render_height);
  if (w <= 0 || h <= 0) return;
  if (preview_rendered) {
    const int pw = w / kPreviewDivisor, ph = h / kPreviewDivisor;
    // target_ can be larger than this rendering, because it only grows, or smaller, when render
    // returned early; the bounds cover both.
    canvas.buf.copy_from_dc(target_, std::min(pw, target_.width()), std::min(ph, target_.height()), 0, 0);
    canvas.buf.scale3x(pw, ph);
  } else {
    canvas.buf.copy_from_dc(target_, std::min(w, target_.width()), std::min(h, target_.height()), 0, 0);
  }
  if (outline) {
    double xa, ya, xb, yb;
    image_to_screen(0, 0, xa, ya);
    // The outline runs through the last pixel of the picture, one short of its width and height.
    image_to_screen(source_.width() - 1, source_.height() - 1, xb, yb);
    canvas.map_line(xa, ya, xb, ya, kOutlineColour, kLineSolid, 2);
    canvas.map_line(xb, ya, xb, yb, kOutlineColour, kLineSolid, 2);
    canvas.map_line(xb, yb, xa, yb, kOutlineColour, kLineSolid, 2);
    canvas.map_line(xa, yb, xa, ya, kOutlineColour, kLineSolid, 2);
  }
}

// Uses the layer's own matrix and ignores the view passed in, so the result is as current as the
// last accepted set_matrix.
void tdrawitem_raster_layer::screen_rect(const taffine_transform_map_view&, int& left, int& top, int& right,
                                         int& bottom) {
  double x0, y0, x1, y1;
  image_to_screen(0, 0, x0, y0);
  image_to_screen(source_.width() - 1, source_.height() - 1, x1, y1);
  left = round_pixel(x0), top = round_pixel(y0), right = round_pixel(x1), bottom = round_pixel(y1);
}

}  // namespace vz
