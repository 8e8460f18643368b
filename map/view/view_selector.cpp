/*
 * Shows the current view plane as a turned picture in one corner of the map, and the length of one
 * grid step as a bar in another. A click moves the view's transform to the next plane, hands the
 * change to plane_views and then reloads the selector's picture. source holds that picture
 * unturned, target the turned result that draw copies to the canvas. So a new plane needs
 * refresh_selector_picture, and a new angle alone needs render_selector, before draw can show it.
 */
#include "map/view/view_selector.h"

#include <QPainter>
#include <QTransform>
#include <cmath>

#include "base/settings/global_params.h"
#include "map/engine/map_canvas.h"
#include "map/engine/pixel_round.h"
#include "map/engine/repaint_request.h"
#include "map/engine/view_plane_ops.h"
#include "map/view/map_view.h"

namespace vz {

namespace {

constexpr int32_t kSelectorLeft = 4, kSelectorUp = 66;
constexpr double kRotateStep = 5;
// Just under one step, so a turn away from 0 gives 5 and is kept, while 3 - 5 = -2 becomes 0.
constexpr double kSnapAngle = 4.99;
constexpr color_t kScaleBarColour = 0x00FFFF;

map_picture plane_picture(int32_t plane) {
  switch (plane) {
    case kViewPlaneXY: return map_picture::view_xy;
    case kViewPlaneYZ: return map_picture::view_yz;
    case kViewPlaneXZ: return map_picture::view_xz;
    case kViewPlaneSubmap: return map_picture::view_xy_submap;
    default: return map_picture::none;
  }
}

// Red sits in the low byte of a color_t, so 0x00FFFF is yellow; qRgb adds full alpha.
QRgb opaque(color_t c) { return qRgb(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)); }

}  // namespace

tdrawitem_view3d_selector::tdrawitem_view3d_selector(trobot_map_view* owner)
    : tdrawitem_screen_rel(owner), target(kSize, kSize, QImage::Format_ARGB32) {
  set_anchor(kAnchorBottomLeft, kSelectorLeft, kSelectorUp);
  always_receives_mouse = true;
  if (owner)
    if (const QImage* p = owner->links().pictures->picture(map_picture::view_xy)) source = p->convertToFormat(QImage::Format_ARGB32);
  render_selector();
}

void tdrawitem_view3d_selector::refresh_selector_picture() {
  if (owner()) {
    const map_picture id = plane_picture(owner()->transform().view_plane());
    // A plane that maps to no picture keeps the last one; a mapped plane whose picture is missing
    // gets a null source, which render_selector shows as plain background.
    if (id != map_picture::none) {
      const QImage* p = owner()->links().pictures->picture(id);
      source = p ? p->convertToFormat(QImage::Format_ARGB32) : QImage();
    }
  }
  render_selector();
  request_map_repaint();
}

void tdrawitem_view3d_selector::render_selector() {
  const color_t background = owner() ? owner()->links().window->background_colour() : 0xFFFFFF;
  target.fill(opaque(background));
  if (source.isNull()) return;
  const double angle = owner() ? owner()->transform().plane_angle() : 0;
  QPainter p(&target);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // The calls apply to a point in reverse order: the picture's middle goes to the origin, is
  // turned there, then moves to the target's middle at 37, 37.
  QTransform m;
  m.translate(kSize / 2, kSize / 2);
  m.rotate(angle);
  m.translate(-(source.width() / 2), -(source.height() / 2));
  p.setTransform(m);
  p.drawImage(0, 0, source);
}

void tdrawitem_view3d_selector::rotate_view_plane(int delta) {
  if (delta == 0 || !owner()) return;
  taffine_transform_screen& t = owner()->transform();
  // The angle stays within -360 to 360, both ends included: 355 + 5 is kept as 360, and the next
  // step's 365 wraps to 5.
  double a = delta > 0 ? t.plane_angle() - kRotateStep : t.plane_angle() + kRotateStep;
  while (a > 360) a -= 360;
  while (a < -360) a += 360;
  if (std::fabs(a) < kSnapAngle) a = 0;
  t.set_plane_angle(a);
  render_selector();
  request_map_repaint();
}

void tdrawitem_view3d_selector::click(bool& pressed, int, int) {
  if (!owner()) return;
  trobot_map_view& view = *owner();
  map_window_link& window = *view.links().window;
  if (pressed != pressed_shown) {
    pressed_shown = pressed;
    if (window.exists()) request_map_repaint();
  }
  if (!pressed) return;
  taffine_transform_screen& t = view.transform();
  const int32_t old_plane = t.view_plane();
  int32_t new_plane = old_plane;
  const char* notice = "";
  color_t tint = 0;
  switch (old_plane) {
    case kViewPlaneXY:
      new_plane = kViewPlaneYZ;
      notice = "YZ coordinates view mode. Use icon in left bottom corner of the map to switch to XY";
      tint = 0xFF0000;
      break;
    case kViewPlaneYZ:
      new_plane = kViewPlaneXZ;
      notice = "XZ coordinates view mode. Use icon in left bottom corner of the map to switch to XY";
      tint = 0xFF00FF;
      break;
    case kViewPlaneXZ:
    case kViewPlaneSubmap: new_plane = kViewPlaneXY; break;
    default: break;
  }
  // The transform holds the new plane before switch_plane_view runs, hence the saved old_plane.
  // The refresh comes last because it reads the plane and the angle back from the transform.
  t.set_view_plane(new_plane);
  if (window.exists()) {
    window.set_view_plane_tint(tint);
    window.view_plane_notice(notice);
  }
  view.plane_views.switch_plane_view(t, old_plane, new_plane);
  refresh_selector_picture();
}

void tdrawitem_view3d_selector::hover(int x, int y, uint32_t, bool& handled) {
  const bool inside = contains(x, y);
  if (owner()) {
    map_window_link& window = *owner()->links().window;
    window.show_map_hint(inside && !window.left_button_down(),
                         "Direction of view. Click to change between XY, YZ, XZ plane view", 6);
  }
  if (inside) handled = true;
}

void tdrawitem_view3d_selector::draw(map_canvas& canvas, int draw_mode) {
  if (!gparams().view_xy_axes || !owner() || !owner()->panel()) {
    // Collapses the item's rectangle to a point off the panel, so the place of an earlier draw
    // does not linger.
    left = top = right = bottom = -10;
    return;
  }
  int32_t x = 0, y = 0;
  place(*owner()->panel(), x, y, kSize, kSize);
  if (draw_mode == 0) canvas.buf.copy_from_dc(target, kSize, kSize, x, y);
}

std::string scale_cell_label(float step) {
  if (step < 1) return std::to_string(round_pixel(double(step) * 100)) + " Cm";
  return std::to_string(round_pixel(double(step))) + " M";
}

void tdrawitem_scale_cell::draw(map_canvas& canvas, int draw_mode) {
  if (!owner() || !owner()->panel()) return;
  const panel_size size = map_image_size(*owner()->panel());
  const float g = float(grid_step(canvas.transform.scale()));
  const float l = g * float(canvas.transform.scale());
  // The bar ends 10 pixels from the right edge: a 1 m step at 80 pixels a metre on a panel 800
  // wide starts at 710 and ends at 790.
  const int x = round_pixel(double(size.width) - (10 + double(l)));
  const int y = size.height - 10;
  if (draw_mode != 0) return;
  tbmp_buf& b = canvas.buf;
  for (int i = 0; i < 3; ++i) {
    b.move_to(x, y + i);
    b.line_to(round_pixel(double(x) + double(l)), y + i, kScaleBarColour);
  }
  const int r = round_pixel(double(x) + double(l) + 1);
  b.move_to(x - 1, y - 1);
  b.line_to(r, y - 1, 0);
  b.line_to(r, y + 3, 0);
  b.line_to(x - 1, y + 3, 0);
  b.line_to(x - 1, y - 1, 0);
  b.text_out_ending_at(x + round_pixel(double(l)), y - 13, scale_cell_label(g), 0, kTextRight, false, false, true);
}

}  // namespace vz
