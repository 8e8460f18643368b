#include "map/view/map_buttons.h"

#include "map/engine/repaint_request.h"
#include "map/view/map_view.h"

namespace vz {

namespace {
constexpr int kColumnWidth = 43;
constexpr int32_t kColumnOffsetX = 50;

// The zoom step: fine while Shift is held or the automatic fit asks for it.
double zoom_factor(trobot_map_view& view) {
  return view.links().window->shift_pressed() || view.fit_fine_step ? kFineZoomFactor : kZoomFactor;
}
}  // namespace

right_column_button::right_column_button(trobot_map_view* owner, int height, int32_t anchor_y, map_picture picture,
                                         int hint_id, const char* hint)
    : tdrawitem_sprite(owner, kColumnWidth, height, 0, true), hint_id_(hint_id), hint_(hint) {
  set_anchor(kAnchorTopRight, kColumnOffsetX, anchor_y);
  visibility_class = 1;
  set_source(picture);
}

void right_column_button::hover(int x, int y, uint32_t, bool& handled) {
  const bool inside = contains(x, y);
  if (owner()) owner()->links().window->show_map_hint(inside, hint_, hint_id_);
  if (inside) handled = true;
}

tdrawitem_center_map::tdrawitem_center_map(trobot_map_view* owner)
    : right_column_button(owner, 39, 200, map_picture::centre, 13, "Center map") {}

void tdrawitem_center_map::click(bool& pressed, int, int) {
  if (pressed && owner()) owner()->center_map_view();
}

tdrawitem_plus_scale::tdrawitem_plus_scale(trobot_map_view* owner)
    : right_column_button(owner, 40, 247, map_picture::plus, 9, "Increase scale") {}

void tdrawitem_plus_scale::click(bool& pressed, int, int) {
  if (!pressed || !owner()) return;
  trobot_map_view& view = *owner();
  view.links().floors->request_rescale();
  taffine_transform_screen& t = view.transform();
  double s = t.scale();
  if (s >= kMaxScale) return;
  if (s <= kMinScale && view.minus_scale) view.minus_scale->set_source(map_picture::minus);
  s *= zoom_factor(view);
  if (s >= kMaxScale) {
    s = kMaxScale;
    set_source(map_picture::plus_grey);
  }
  t.set_scale(s);
  view.fit_active = false;
  request_map_repaint();
}

tdrawitem_minus_scale::tdrawitem_minus_scale(trobot_map_view* owner)
    : right_column_button(owner, 40, 294, map_picture::minus, 10, "Decrease scale") {}

void tdrawitem_minus_scale::click(bool& pressed, int, int) {
  if (!pressed || !owner()) return;
  trobot_map_view& view = *owner();
  view.links().floors->request_rescale();
  taffine_transform_screen& t = view.transform();
  double s = t.scale();
  if (s <= kMinScale) return;
  if (s >= kMaxScale && view.plus_scale) view.plus_scale->set_source(map_picture::plus);
  s /= zoom_factor(view);
  if (s <= kMinScale) {
    s = kMinScale;
    set_source(map_picture::minus_grey);
  }
  t.set_scale(s);
  view.fit_active = false;
  request_map_repaint();
}

}  // namespace vz
