/*
 * Fits a picture to the map by turning and scaling it into an off-screen image, and keeps the
 * picture settings by device address. set_bitmap stores a 32-bit copy; render derives zoom and
 * turn from the two anchors, paints the copy over the key colour and returns the used size and the
 * pivot's place, after which rendered_colour reads single cells. The sizes of the last rendering
 * are one memory shared by all pictures, so rendering one picture can affect the size chosen for
 * the next.
 */
#include "map/data/rovik_image.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace vz {

namespace {

constexpr double kZoomKeep = 0.05;

// What the last rendering of any picture used.
struct render_memory {
  bool valid = false;
  double scale = 0, zoom = 0;
  int32_t width = 0, height = 0;
};
render_memory& memory() {
  static render_memory m;
  return m;
}

QColor qcolour(color_t c) { return QColor(red_of(c), green_of(c), blue_of(c)); }

}  // namespace

void reset_rovik_render_memory() { memory() = {}; }

void trovik_image_context::set_bitmap(const QImage& picture) {
  if (picture.isNull()) {
    clear_bitmap();
    return;
  }
  bitmap_ = picture.convertToFormat(QImage::Format_ARGB32);
  rendered_ = QImage();
}

void trovik_image_context::clear_bitmap() {
  bitmap_ = QImage();
  rendered_ = QImage();
}

double trovik_image_context::picture_length() const {
  if (!anchors_placed()) return -1;
  return std::hypot(double(anchor2_x - anchor1_x), double(anchor2_y - anchor1_y)) * scale / 100.0;
}

rovik_render_result trovik_image_context::render(double angle_deg, double distance_px, bool both_placed, int pivot,
                                                 double plane_angle_deg) {
  rovik_render_result out;
  if (!has_bitmap()) return out;
  double zoom = 1;
  QTransform turn;
  double pivot_x = 0, pivot_y = 0;
  const double length = std::hypot(double(anchor2_x - anchor1_x), double(anchor2_y - anchor1_y));
  // Anchors on one pixel give no direction: such a picture is shown unturned.
  const bool stretched = distance_px > 0 && both_placed && anchors_placed() && length > 0 &&
                         std::isfinite(distance_px) && std::isfinite(angle_deg);
  if (stretched) {
    zoom = std::min(distance_px / length, kMaxPictureZoom);
    // u points from the other anchor towards the pivot, and a is its angle from 0 to 360 with y
    // growing downwards. acos covers just half the circle, so the sign of uy picks the half: u =
    // (0, -1) gives 90, then 270.
    double ux = (anchor2_x - anchor1_x) / length, uy = (anchor2_y - anchor1_y) / length;
    if (pivot == 1) ux = -ux, uy = -uy;
    double a = std::acos(std::clamp(ux, -1.0, 1.0)) * 180 / std::numbers::pi;
    if (uy < 0) a = 360 - a;
    pivot_x = pivot == 1 ? anchor1_x : anchor2_x;
    pivot_y = pivot == 1 ? anchor1_y : anchor2_y;
    // With anchor 1 level with and left of pivot anchor 2, a is 0; for angle_deg 90 and no plane
    // angle the turn is 90 + 360 = 450, a clockwise quarter that brings anchor 1 from the left to
    // above the pivot.
    const double turn_deg = plane_angle_deg + (180 - angle_deg) + (360 - a);
    // Turned about the anchor pixel's centre, so that its middle lands on the beacon.
    turn = QTransform::fromTranslate(-(pivot_x + 0.5), -(pivot_y + 0.5)) * QTransform().rotate(turn_deg) *
           QTransform::fromTranslate(pivot_x + 0.5, pivot_y + 0.5);
  }
  render_memory& m = memory();
  double size_zoom = zoom;
  // After a zoom of 2, a zoom of 2.05 keeps the sizes of 2, while the picture is still drawn at
  // 2.05. The memory keeps the zoom behind the sizes and not the latest one, so slow drift adds up
  // until it passes 5 %.
  if (m.valid && m.zoom > 0 && std::abs(m.zoom / zoom - 1) <= kZoomKeep) size_zoom = m.zoom;
  int32_t w = int32_t(std::lround(bitmap_.width() * size_zoom)) + 1;
  int32_t h = int32_t(std::lround(bitmap_.height() * size_zoom)) + 1;
  QTransform place = turn * QTransform::fromScale(zoom, zoom);
  if (stretched) {
    // The square about the pivot that holds the picture at any turn; measured with the
    // zoom of the sizes, so that a zoom kept from the last rendering keeps its size too.
    const double sx = pivot_x * size_zoom, sy = pivot_y * size_zoom;
    double r = 0;
    for (const auto& [cx, cy] : {std::pair<double, double>{0, 0}, {0, h}, {w, 0}, {w, h}})
      r = std::max(r, std::hypot(cx - sx, cy - sy));
    w = h = int32_t(std::lround(2 * r)) + 1;
    const double dx = r - pivot_x * zoom, dy = r - pivot_y * zoom;
    place *= QTransform::fromTranslate(r - (pivot_x + 0.5) * zoom, r - (pivot_y + 0.5) * zoom);
    out.offset_x = int32_t(std::lround(dx));
    out.offset_y = int32_t(std::lround(dy));
  }
  const double scale_now = scale / 100.0;
  // The memory may come from another picture, so this picture's own image is measured as well
  // before it is painted into again.
  const bool renew = rendered_.isNull() || !m.valid || scale_now != m.scale || size_zoom != m.zoom ||
                     w > m.width || h > m.height || rendered_.width() < w || rendered_.height() < h;
  if (renew) rendered_ = QImage(w, h, QImage::Format_RGB32);
  m = {true, scale_now, size_zoom, w, h};
  out.zoom = zoom;
  out.width = w;
  out.height = h;
  QPainter p(&rendered_);
  // Clip and fill come before the transform is set, so they work in image pixels. Cells of a
  // larger reused image beyond w and h keep an older rendering, which is why callers must stay
  // within the returned size.
  p.setClipRect(0, 0, w, h);
  p.fillRect(0, 0, w, h, qcolour(kRenderKeyColour));
  p.setTransform(place);
  p.drawImage(0, 0, bitmap_);
  return out;
}

color_t trovik_image_context::rendered_colour(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= rendered_.width() || y >= rendered_.height()) return kRenderKeyColour;
  const QRgb c = rendered_.pixel(x, y);
  return rgb_color(uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c)));
}

color_t picture_transparent_colour(const QImage& picture) {
  if (picture.isNull()) return 0;
  const QRgb c = picture.pixel(0, picture.height() - 1);
  return rgb_color(uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c)));
}

void assign_image_context(const trovik_image_context* source, trovik_image_context* target) {
  if (!source || !target || !source->has_bitmap() || source == target) return;
  target->set_bitmap(source->bitmap().copy());
  target->first_address = source->first_address;
  target->second_address = source->second_address;
  target->scale = source->scale;
  target->transparency = source->transparency;
  target->anchor1_x = source->anchor1_x;
  target->anchor1_y = source->anchor1_y;
  target->anchor2_x = source->anchor2_x;
  target->anchor2_y = source->anchor2_y;
  target->icon_file_name = source->icon_file_name;
  target->image_file_name = source->image_file_name;
}

trovik_image_context* rovik_picture_store::picture_of(int32_t address) {
  const auto it = by_address_.find(address);
  return it == by_address_.end() ? nullptr : it->second.get();
}

// The settings are held by pointer, so the reference stays valid while others are added, until
// remove is called for this address.
trovik_image_context& rovik_picture_store::ensure(int32_t address) {
  auto& slot = by_address_[address];
  if (!slot) slot = std::make_unique<trovik_image_context>();
  return *slot;
}

void rovik_picture_store::remove(int32_t address) {
  const auto it = by_address_.find(address);
  if (it == by_address_.end()) return;
  // edited may point at the setting about to be destroyed, so it is cleared first.
  if (edited == it->second.get()) edited = nullptr;
  by_address_.erase(it);
}

}  // namespace vz
