/*
 * Draws a small copy of the map in a corner of the panel and turns clicks on it into moves of the
 * view. In a frame draw() gathers the pixel box of the drawn devices, steady_box() decides how far
 * to follow it, and fit_box() turns the outcome into a scale and a shifted origin, through which
 * the dots and view edges are placed. This order matters, as each step works on what the one
 * before it stored. mouse_down() runs the same mapping backwards and tests the hit rectangles that
 * drawing left behind, so a click is read against the picture on the screen.
 */
#include "map/view/minimap.h"

#include <cmath>

#include "base/settings/global_params.h"
#include "base/settings/settings_writer.h"
#include "base/util/mono_clock.h"
#include "map/engine/pixel_round.h"
#include "map/engine/repaint_request.h"
#include "map/engine/view_moves.h"
#include "map/view/map_view.h"

namespace vz {

namespace {

constexpr int kBoxWidth = 320, kBoxHeight = 188;
constexpr int kBoxRight = 8;  // from the panel's last column
constexpr int kBoxTop = 8;
constexpr int kContentTop = 10;
constexpr double kFitWidth = 275, kFitHeight = 168;
constexpr double kContentWidth = 288, kContentHeight = 169.2;
constexpr int kToggleWidth = 45, kToggleHeight = 20;
constexpr int kDotRadius = 4;
constexpr float kEmpty = 100500;
constexpr float kSteadyShare = 0.15f;
constexpr double kHoldSeconds = 2;
constexpr double kClickFollowSeconds = 1;
constexpr color_t kBeaconDot = 0x008000;
constexpr color_t kRovikDot = 0xFF0000;
constexpr color_t kViewEdge = 0x800080;
constexpr pixel_t kToggleFill = 0x008000;  // written as it stands, as the program always has

}  // namespace

tdrawitem_minimap::tdrawitem_minimap(trobot_map_view* owner) : tdrawitem_map_object(owner, {0, 0, 0}, 0) {
  show_mode = gparams().minimap_show_mode;
  top_layer = true;
}

void tdrawitem_minimap::draw(map_canvas& canvas, int) {
  trobot_map_view* view = owner();
  if (!view || !view->panel() || !view->links().devices->exists()) return;
  if (!gparams().view_minimap) {
    map_area_valid = toggle_valid = false;
    return;
  }
  map_device_list& devices = *view->links().devices;
  map_device_state modem0;
  if (!(devices.device_state(0, modem0) && modem0.active && devices.selected_is_modem())) return;

  const panel_size size = map_image_size(*view->panel());
  const int w = size.width, h = size.height;
  origin = {double(w - kBoxWidth - kBoxRight), double(kBoxTop), 0};
  const double x0 = origin.x, y0 = origin.y;
  // The map object's world position is worked back from the box corner, so it stays at one place
  // on the panel while the view pans and zooms. On a panel 1000 pixels wide the corner is x 672
  // and the box ends at 992. This has to come before origin is shifted for the contents.
  set_position(view->transform().back_point(origin));
  if (!show_mode) {
    draw_show_toggle(canvas, x0, y0);
    return;
  }
  const double now = view->frame_time;
  origin.y += kContentTop;

  const taffine_transform_map_view& t = canvas.transform;
  // The limits start the wrong way round, so the first drawn device replaces all four.
  box_min_x = box_min_y = kEmpty;
  box_max_x = box_max_y = -kEmpty;
  int n = 0;
  for (const auto& item : view->device_items) {
    if (!item->drawn_in_frame) continue;
    const tvector_3d p = t.forward_point(item->shown_position());
    box_min_x = std::min(box_min_x, float(p.x));
    box_max_x = std::max(box_max_x, float(p.x));
    box_min_y = std::min(box_min_y, float(p.y));
    box_max_y = std::max(box_max_y, float(p.y));
    ++n;
  }
  if (n == 0) {
    box_min_x = 0;
    box_max_x = float(w - 1);
    box_min_y = 0;
    box_max_y = float(h - 1);
  } else if (n == 1) {
    // One device alone has a box without width or height, by which fit_box() would divide; a tenth
    // of the panel on either side gives it a size.
    const float mx = 0.1f * float(w - 1), my = 0.1f * float(h - 1);
    box_min_x -= mx;
    box_max_x += mx;
    box_min_y -= my;
    box_max_y += my;
  } else {
    const float mx = 0.1f * (box_max_x - box_min_x), my = 0.1f * (box_max_y - box_min_y);
    box_min_x -= mx;
    box_max_x += mx;
    box_min_y -= my;
    box_max_y += my;
  }
  steady_box(now, float(t.scale()));
  fit_box();

  // A view edge outside the minimap is pulled to 2 pixels inside the border. The line tests at the
  // end of draw() begin at 3 pixels, so such an edge is left out instead of being drawn along the
  // border.
  auto clamp_x = [x0](double x) { return x <= x0 + 1 ? x0 + 2 : x >= x0 + 319 ? x0 + 318 : x; };
  auto clamp_y = [y0](double y) { return y <= y0 + 1 ? y0 + 2 : y >= y0 + 187 ? y0 + 186 : y; };
  auto inside = [x0, y0](int x, int y) { return x0 + 2 < x && x < x0 + 318 && y0 + 2 < y && y < y0 + 186; };
  const int L = round_pixel(clamp_x(minimap_x(0))), R = round_pixel(clamp_x(minimap_x(w)));
  const int T = round_pixel(clamp_y(minimap_y(0))), B = round_pixel(clamp_y(minimap_y(h)));

  map_area_left = w - kBoxWidth - kBoxRight;
  map_area_top = kBoxTop;
  map_area_right = w - kBoxRight;
  map_area_bottom = kBoxTop + kBoxHeight;
  map_area_valid = true;
  const pixel_t fill = pixel_t(color_blend(0xFFFFFF, view->links().window->background_colour(), 0.5f));
  canvas.filled_rect_px(map_area_left, map_area_top, map_area_right, map_area_bottom, fill, map_area_right,
                        map_area_top, map_area_right, map_area_bottom, map_area_left, map_area_bottom, 0);

  for (const auto& item : view->device_items) {
    if (!item->drawn_in_frame) continue;
    const tvector_3d p = t.forward_point(item->shown_position());
    const int x = round_pixel(minimap_x(p.x)), y = round_pixel(minimap_y(p.y));
    if (inside(x, y)) canvas.disc_px(x, y, kDotRadius / t.scale(), item->is_rovik ? kRovikDot : kBeaconDot);
  }
  if (L >= x0 + 3) canvas.line_px(L, T, L, B, kViewEdge);
  if (R <= x0 + 317) canvas.line_px(R, T, R, B, kViewEdge);
  if (T >= y0 + 3) canvas.line_px(L, T, R, T, kViewEdge);
  if (B <= y0 + 185) canvas.line_px(L, B, R, B, kViewEdge);
  draw_show_toggle(canvas, x0, y0);
}

// Panning, a zoom change above 0.1 percent or a recent click makes the frame follow the devices at
// once and drops any hold. The first frame also passes here, since the stored scale is still 0.
// The click time comes from mono_now() and now from the view's frame time, so both must run on the
// same clock.
void tdrawitem_minimap::steady_box(double now, float s) {
  trobot_map_view& view = *owner();
  float box[4] = {box_min_x, box_max_x, box_min_y, box_max_y};
  const float ps = previous_view_scale;
  if (view.links().window->panning() || std::fabs(ps - s) > 0.001f * ps || now < last_click_time + kClickFollowSeconds) {
    hold_since = 0;
  } else {
    // Each side is compared with the box last shown. With old x limits 100 and 300 the tolerance
    // is 30: a new right side at 320 stays at 300, one at 340 counts as moved.
    const float tol_x = kSteadyShare * std::fabs(previous_box[1] - previous_box[0]);
    const float tol_y = kSteadyShare * std::fabs(previous_box[3] - previous_box[2]);
    bool moved = false;
    for (int i = 0; i < 4; ++i) {
      const float tol = i < 2 ? tol_x : tol_y;
      if (std::fabs(box[i] - previous_box[i]) < tol)
        box[i] = previous_box[i];
      else
        moved = true;
    }
    if (!moved)
      hold_since = 0;
    else if (hold_since == 0)
      hold_since = now;
    // A move has to last 2 seconds before it is taken; until then the whole old box is kept, and
    // falling back within the tolerance clears the wait. A hold_since of 0 means that nothing is
    // waiting.
    if (hold_since != 0) {
      if (now < hold_since + kHoldSeconds)
        std::copy(previous_box, previous_box + 4, box);
      else
        hold_since = 0;
    }
  }
  std::copy(box, box + 4, previous_box);
  previous_view_scale = s;
  box_min_x = box[0];
  box_max_x = box[1];
  box_min_y = box[2];
  box_max_y = box[3];
}

// The tighter direction sets the scale and the spare room is split evenly. A box of 1100 by 336
// gives min(0.25, 0.5) = 0.25, so the contents take 275 by 84 and origin moves by 6.5 and 42.6. It
// adds to origin, so it may run only once after draw() has reset it.
void tdrawitem_minimap::fit_box() {
  const double bw = double(box_max_x) - box_min_x, bh = double(box_max_y) - box_min_y;
  box_scale = float(std::min(kFitWidth / bw, kFitHeight / bh));
  if (bw * box_scale < kContentWidth) origin.x += (kContentWidth - bw * box_scale) * 0.5;
  if (bh * box_scale < kContentHeight) origin.y += (kContentHeight - bh * box_scale) * 0.5;
}

// Takes the box corner from before the content shift. The label names what the next click will do,
// and the rectangle drawn is kept for mouse_down().
void tdrawitem_minimap::draw_show_toggle(map_canvas& canvas, double x0, double y0) {
  const int X = round_pixel(x0 + kBoxWidth), Y = round_pixel(y0);
  canvas.filled_rect_px(X - kToggleWidth, Y, X, Y + kToggleHeight, kToggleFill, X, Y, X, Y + kToggleHeight,
                        X - kToggleWidth, Y + kToggleHeight, 0);
  canvas.text_px_centred((X - kToggleWidth + X) / 2, (Y + Y + kToggleHeight) / 2, show_mode ? "HIDE" : "SHOW",
                         0xFFFFFF, true);
  toggle_left = X - kToggleWidth;
  toggle_top = Y;
  toggle_right = X;
  toggle_bottom = Y + kToggleHeight;
  toggle_valid = true;
}

// The button lies inside the map area, so it is tested first. In the map area any mouse button is
// taken, but only the left one moves the view, and its time lets steady_box() follow that move
// without delay.
void tdrawitem_minimap::mouse_down(int x, int y, int button, bool& taken) {
  if (toggle_valid && toggle_left <= x && x <= toggle_right && toggle_top <= y && y <= toggle_bottom) {
    show_mode = !show_mode;
    gparams().minimap_show_mode = show_mode;
    write_settings_file();
    taken = true;
    return;
  }
  if (map_area_valid && map_area_left <= x && x <= map_area_right && map_area_top <= y && y <= map_area_bottom) {
    trobot_map_view* view = owner();
    if (button == kLeftButton && view && view->panel()) {
      last_click_time = mono_now();
      centre_on_screen_point(view->transform(), *view->panel(), round_pixel(panel_x(x)), round_pixel(panel_y(y)));
      request_map_repaint();
    }
    taken = true;
  }
}

}  // namespace vz
