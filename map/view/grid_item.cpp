/*
 * Walks the grid points of the visible plane range, draws or merely tests each, and collects the
 * visible ones in the box members. The axes and the automatic fit depend on that box, so both run
 * after the dot loop and are skipped when no point was visible. The fit compares the devices'
 * extent with the box, zooms once and asks for a repaint; the next frame measures the result. Its
 * progress lives in the view's fit fields, not in this item.
 */
#include "map/view/grid_item.h"

#include <cmath>

#include "base/util/mono_clock.h"
#include "map/engine/repaint_request.h"
#include "map/engine/view_plane_ops.h"
#include "map/view/map_buttons.h"
#include "map/view/map_view.h"

namespace vz {

namespace {

constexpr pixel_t kDotCentre = color_to_dib(0x000000);
constexpr pixel_t kDotArms = color_to_dib(0xB8B8B8);
constexpr pixel_t kFloorPlanDot = color_to_dib(0x008000);
constexpr color_t kAxisColour = 0x808080;
constexpr color_t kAxisLetterColour = 0x008000;
constexpr double kEmptyBox = 100000;
// More dots than any panel shows at the smallest scale: a view gone wrong stops here.
constexpr int64_t kMaxDotsPerAxis = 20000;

// The share of the visible grid the devices should fill.
constexpr double kFitLow = 0.63, kFitHigh = 0.7;
constexpr double kFineInLimit = 0.504, kFineOutLimit = 0.91;
constexpr double kFitInScaleLimit = 256;
constexpr int kMaxAlternations = 5;

}  // namespace

// Letters keep 6 pixels from the right, top and bottom edges and 3 from the left. One pushed in
// from a side edge also moves up 8 pixels, one pushed in from the top or bottom moves right 6,
// which takes it off the axis line. On an 800 x 600 panel (799, 300) becomes (794, 293).
void axis_label_place(int& x, int& y, int width, int height) {
  y += 1;
  if (x > width - 6) {
    x = width - 6;
    y -= 8;
  } else if (x < 3) {
    x = 3;
    y -= 8;
  }
  if (y > height - 6) {
    y = height - 6;
    x += 6;
  } else if (y < 6) {
    y = 6;
    x += 6;
  }
}

void tdrawitem_setka::draw(map_canvas& canvas, int) {
  trobot_map_view* view = owner();
  if (!view || !view->panel() || !view->links().window->exists() || !view->links().devices->exists()) return;
  map_device_list& devices = *view->links().devices;
  const bool grid_visible = devices.grid_visible();
  const taffine_transform_map_view& t = canvas.transform;
  const double step = grid_step(t.scale());
  // The box starts inverted, so the first visible dot sets both its minimum and maximum. It stays
  // inverted on the early return below, which marks it as empty.
  box_u_min = box_v_min = kEmptyBox;
  box_u_max = box_v_max = -kEmptyBox;
  const plane_range range = view->visible_plane_range();

  bool on_plan = false;
  int plan_left = 0, plan_top = 0, plan_right = 0, plan_bottom = 0;
  if (map_floor_plan* plan = view->links().floors->top_floor_plan(); plan && plan->visible()) {
    plan->screen_rect(t, plan_left, plan_top, plan_right, plan_bottom);
    on_plan = true;
  }

  // The loops include their last index and start one step before the range. A range of 0 to 10
  // with step 1 gives nu = 12 and dots from -1 to 11, so the edges are covered after snapping.
  const double nu = std::floor((range.u_max - range.u_min) / step) + 2;
  const double nv = std::floor((range.v_max - range.v_min) / step) + 2;
  // Written as a negated condition so that NaN fails it too; converting NaN or a huge count to
  // int64_t below would be undefined.
  if (!(nu >= 0 && nv >= 0 && nu <= kMaxDotsPerAxis && nv <= kMaxDotsPerAxis)) return;
  const double u_start = range.u_min - step, v_start = range.v_min - step;
  for (int64_t i = 0; i <= int64_t(nu); ++i) {
    for (int64_t j = 0; j <= int64_t(nv); ++j) {
      double h = u_start + double(i) * step, v = v_start + double(j) * step;
      snap_pair_to_grid(h, v, step);
      const tvector_3d w = plane_point(t, h, v, 0);
      bool shown;
      if (on_plan) {
        const pixel_point p = canvas.world_to_pixel(w);
        const bool inside = p.x > plan_left && p.x < plan_right && p.y > plan_top && p.y < plan_bottom;
        // With the grid switched off the points are still tested, because the axes and the fit
        // need the box.
        if (!grid_visible)
          shown = canvas.point_visible(w);
        else if (inside)
          shown = canvas.square3_dot_at(w, kFloorPlanDot, kDotArms);
        else
          shown = canvas.plus_dot_at(w, kDotCentre, kDotArms);
      } else {
        shown = grid_visible ? canvas.plus_dot_at(w, kDotCentre, kDotArms) : canvas.point_visible(w);
      }
      if (!shown) continue;
      // The edge is set one step beyond the dot, so a dot exactly one step further lies on it and
      // does not move it. Dots from 0 to 10 with step 1 give a box from -1 to 11.
      if (h < box_u_min) box_u_min = h - step;
      if (h > box_u_max) box_u_max = h + step;
      if (v < box_v_min) box_v_min = v - step;
      if (v > box_v_max) box_v_max = v + step;
    }
  }
  // An inverted box would give fit_step a negative width and height, and any device extent would
  // then look too large.
  if (box_u_min > box_u_max || box_v_min > box_v_max) return;
  if (devices.axes_visible()) draw_axes(canvas, range.u_min, range.u_max, range.v_min, range.v_max);
  if (view->fit_active && view->frame_time > view->fit_not_before) fit_step();
}

void tdrawitem_setka::draw_axes(map_canvas& canvas, double u0, double u1, double v0, double v1) {
  const taffine_transform_map_view& t = canvas.transform;
  auto axis = [&](const tvector_3d& a, const tvector_3d& b, const char* letter) {
    canvas.line_at_tracked(a, b, kAxisColour, 1);
    // Both ends of the drawn part of the line get the letter; an axis that left no pixel on the
    // panel gets none.
    for (const pixel_pos p : {canvas.buf.tracked_first(), canvas.buf.tracked_last()}) {
      if (p.x == tbmp_buf::kNoTrackedPixel.x && p.y == tbmp_buf::kNoTrackedPixel.y) continue;
      int x = p.x, y = p.y;
      axis_label_place(x, y, canvas.panel_width, canvas.panel_height);
      canvas.buf.text_out(x, y, letter, kAxisLetterColour, kTextCentred, true, true, true, true);
    }
  };
  if (box_v_max > box_v_min) axis(plane_point(t, 0, v0, 0), plane_point(t, 0, v1, 0), plane_v_name(t));
  if (box_u_max > box_u_min) axis(plane_point(t, u0, 0, 0), plane_point(t, u1, 0, 0), plane_u_name(t));
}

// Zooms in only when both extents are below 63 % of the box, out as soon as one exceeds 70 %, and
// otherwise centres and ends the fit. With a 10 x 10 box, devices spanning 5 x 4 zoom in, 8 x 4
// zoom out, and 6.5 x 4 are done.
void tdrawitem_setka::fit_step() {
  trobot_map_view& view = *owner();
  view.fit_last_step = view.frame_time;
  auto stop = [&view] {
    view.fit_active = false;
    view.fit_state_value = kFitIdle;
  };
  double u0, u1, v0, v1;
  int count = 0;
  view.devices_plane_bounds(u0, u1, v0, v1, count);
  // Nothing to fit: zooming in would only go on until the scale limit.
  if (count == 0) {
    stop();
    return;
  }
  const double W = box_u_max - box_u_min, H = box_v_max - box_v_min;
  const double dw = u1 - u0, dh = v1 - v0;
  const double scale = view.transform().scale();
  if (dw < kFitLow * W && dh < kFitLow * H) {
    // The previous step zoomed out and now the devices are too small: the target was stepped over.
    // Stopping here keeps the fit from swinging in and out.
    if (view.fit_state_value == kFitZoomedOut) {
      stop();
      view.center_view_on_devices();
      return;
    }
    if (scale >= kMaxScale || view.fit_alternations > kMaxAlternations) {
      view.fit_alternations = 0;
      stop();
      return;
    }
    if (scale >= kFitInScaleLimit) {
      stop();
      return;
    }
    // Near the target the step is fine: in a box 10 wide, an extent of 5.5 exceeds 5.04 and zooms
    // finely, while 5 by 4 takes the coarse step. The flag is cleared after the zoom because
    // zoom_factor reads it for button clicks as well.
    view.fit_fine_step = dw > kFineInLimit * W || dh > kFineInLimit * H;
    // Counts changes of direction in a row (1 is in, 2 is out); a step the same way as the last
    // resets it to 0.
    view.fit_alternations = view.fit_last_direction == 2 ? view.fit_alternations + 1 : 0;
    view.fit_last_direction = 1;
    view.center_map_view();
    view.zoom_in_keeping_draw_area_centre();
    view.center_map_view();
    view.fit_fine_step = false;
    view.fit_state_value = kFitZoomedIn;
    request_map_repaint();
  } else if (dw > kFitHigh * W || dh > kFitHigh * H) {
    if (view.fit_state_value == kFitZoomedIn) {
      stop();
      view.center_view_on_devices();
      return;
    }
    if (scale <= kMinScale || view.fit_alternations > kMaxAlternations) {
      view.fit_alternations = 0;
      stop();
      return;
    }
    // Going out, the step is fine only while both extents are below 91 % of the box; one at 95 %
    // takes the coarse step.
    view.fit_fine_step = dw < kFineOutLimit * W && dh < kFineOutLimit * H;
    view.center_map_view();
    view.zoom_out_keeping_panel_centre();
    view.center_map_view();
    view.fit_alternations = view.fit_last_direction == 1 ? view.fit_alternations + 1 : 0;
    view.fit_last_direction = 2;
    view.fit_fine_step = false;
    view.fit_state_value = kFitZoomedOut;
    request_map_repaint();
  } else {
    stop();
    view.center_view_on_devices();
  }
}

}  // namespace vz
