/*
 * Implements the buttons of the right-hand column, from centring and zoom to mirroring, ceiling
 * and submap mode. The common base places each button, gives it its first picture and handles its
 * hint. A click arrives with pressed telling whether it hit the button, changes the view's scale
 * or the settings behind the view's links, and then picks the picture again from the stored state.
 * Two buttons also watch the submaps while drawing, since their pictures depend on changes made
 * elsewhere.
 */
#include "map/view/map_buttons.h"

#include "base/util/text_format.h"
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

// The buttons below sit 47 pixels apart, with anchor_y from 200 to 482, so one 40 pixels high
// leaves a gap of 7. Visibility class 1 ties them all to the switch of the right-hand column.
right_column_button::right_column_button(trobot_map_view* owner, int height, int32_t anchor_y, map_picture picture,
                                         int hint_id, const char* hint)
    : tdrawitem_sprite(owner, kColumnWidth, height, 0, true), hint_id_(hint_id), hint_(hint) {
  set_anchor(kAnchorTopRight, kColumnOffsetX, anchor_y);
  visibility_class = 1;
  set_source(picture);
}

// The window is told on each move, also with inside false, so it learns when the pointer has left.
// The text is fetched anew each time because some buttons word it by the selected submap. The
// event is taken only inside, so other items still get the rest.
void right_column_button::hover(int x, int y, uint32_t, bool& handled) {
  if (!hints_now()) return;
  const bool inside = contains(x, y);
  if (owner()) owner()->links().window->show_map_hint(inside, hint_text(), hint_id_);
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
  // Requested ahead of the limit check, so a click at the largest scale asks for it too.
  view.links().floors->request_rescale();
  taffine_transform_screen& t = view.transform();
  double s = t.scale();
  if (s >= kMaxScale) return;
  // Leaving the smallest scale makes the minus button usable again, so it loses its grey picture.
  // The button pointer may be null.
  if (s <= kMinScale && view.minus_scale) view.minus_scale->set_source(map_picture::minus);
  s *= zoom_factor(view);
  // Clamping to exactly kMaxScale lets the check above stop the next click, and the grey picture
  // shows that the limit is reached.
  if (s >= kMaxScale) {
    s = kMaxScale;
    set_source(map_picture::plus_grey);
  }
  t.set_scale(s);
  // Zooming by hand ends a running automatic fit, which would otherwise change the scale again on
  // a later frame.
  view.fit_active = false;
  request_map_repaint();
}

tdrawitem_minus_scale::tdrawitem_minus_scale(trobot_map_view* owner)
    : right_column_button(owner, 40, 294, map_picture::minus, 10, "Decrease scale") {}

// Mirrors the plus button: it divides by the same factor, so a plus and a minus with the same
// Shift state cancel out unless a limit cut one of them short.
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

// Answers whether edits are blocked and, if so, also shows the reason. Callers therefore ask last,
// after checking that the press hit the button, or a click elsewhere would bring up the notice. A
// frozen map takes precedence over a locked submap, and without a window the edit is still
// blocked, only silently.
bool map_edit_locked(trobot_map_view& view) {
  map_submaps& submaps = *view.links().submaps;
  map_window_link& window = *view.links().window;
  const char* why = nullptr;
  if (submaps.frozen())
    why = "Map is frozen";
  else if (const int sel = submaps.selected(); sel >= 0 && submaps.locked(sel))
    why = "Submap is locked";
  if (!why) return false;
  constexpr color_t kNoticeColour = 16639;
  if (window.exists()) window.show_notice(why, 2, kNoticeColour, 12);
  return true;
}

tdrawitem_mirror_beac::tdrawitem_mirror_beac(trobot_map_view* owner)
    : right_column_button(owner, 39, 341, map_picture::mirror, 7, "") {}

std::string tdrawitem_mirror_beac::hint_text() {
  const int sel = owner() ? owner()->links().submaps->selected() : -1;
  if (sel >= 0) return "Submap mirroring. Click to mirror the submap " + int_to_str_pad2(sel);
  return "Map mirroring. Click to mirror the map";
}

// Shows the selected submap's mirroring, or the whole map's when none is selected. The value is
// read from the submaps or the modem each time, so this must be called after a change there for
// the picture to follow.
void tdrawitem_mirror_beac::update_icon() {
  if (!owner() || !owner()->links().devices->exists()) return;
  const map_view_links& l = owner()->links();
  const int sel = l.submaps->selected();
  const bool mirrored = sel >= 0 ? l.submaps->mirror(sel) : l.modem->map_mirror();
  set_source(mirrored ? map_picture::mirror_m : map_picture::mirror);
  request_map_repaint();
}

void tdrawitem_mirror_beac::click(bool& pressed, int, int) {
  if (!pressed || !owner() || !owner()->links().devices->exists() || map_edit_locked(*owner())) return;
  const map_view_links& l = owner()->links();
  const int sel = l.submaps->selected();
  // The new value is stored before the write, because the write calls take no value themselves. A
  // selected submap goes out with the submap parameters, the whole map with the router parameters.
  if (sel >= 0) {
    const bool v = !l.submaps->mirror(sel);
    l.submaps->set_mirror(sel, v);
    l.modem->write_submap_params();
    l.modem->action_log("submap mirror", sel, v);
  } else {
    const bool v = !l.modem->map_mirror();
    l.modem->set_map_mirror(v);
    l.modem->write_router_params();
    l.modem->action_log("map mirror", 0, v);
  }
  update_icon();
}

tdrawitem_mirror_sz::tdrawitem_mirror_sz(trobot_map_view* owner)
    : right_column_button(owner, 39, 388, map_picture::mirror_sz, 31, "") {}

std::string tdrawitem_mirror_sz::hint_text() {
  const int sel = owner() ? owner()->links().submaps->selected() : -1;
  if (sel >= 0) return "Service zone mirroring. Click to mirror service zone of submap " + int_to_str_pad2(sel);
  return "Service zone mirroring";
}

// While a submap is selected, its value is copied to local_mirror. After deselecting, the grey
// picture therefore keeps showing the last submap's state until another one is selected or a click
// changes it.
void tdrawitem_mirror_sz::update_icon() {
  if (!owner() || !owner()->links().devices->exists()) return;
  map_submaps& submaps = *owner()->links().submaps;
  if (const int sel = submaps.selected(); sel >= 0) {
    local_mirror = submaps.service_zone_mirror(sel);
    set_source(local_mirror ? map_picture::mirror_m_sz : map_picture::mirror_sz);
  } else {
    set_source(local_mirror ? map_picture::mirror_m_sz_grey : map_picture::mirror_sz_grey);
  }
  request_map_repaint();
}

void tdrawitem_mirror_sz::click(bool& pressed, int, int) {
  if (!pressed || !owner() || !owner()->links().devices->exists() || map_edit_locked(*owner())) return;
  const map_view_links& l = owner()->links();
  const bool active_modem = l.modem->is_active_modem();
  // A selected submap changes with or without an active modem, which is merely informed when there
  // is one. With no selection, only the local flag can change, and only without an active modem.
  if (const int sel = l.submaps->selected(); sel >= 0) {
    l.submaps->set_service_zone_mirror(sel, !l.submaps->service_zone_mirror(sel));
    if (active_modem) l.modem->send_submap_command(4, sel);
  } else if (!active_modem) {
    local_mirror = !local_mirror;
  }
  update_icon();
}

tdrawitem_updown::tdrawitem_updown(trobot_map_view* owner)
    : right_column_button(owner, 39, 435, map_picture::ceiling_up_grey, 8, "Submap ceiling") {}

void tdrawitem_updown::update_icon() {
  if (!owner() || !owner()->links().submaps->exists()) return;
  const map_view_links& l = owner()->links();
  map_submaps& submaps = *l.submaps;
  const int sel = submaps.selected();
  bool shown = local_ceiling;
  // With an active modem the picture follows ceiling_submap, which remembers the last selected
  // submap, or the first one if none was selected yet. After submap 3 is deselected the picture
  // turns grey but still shows the ceiling of submap 3. Without an active modem local_ceiling
  // alone decides.
  if (l.modem->is_active_modem()) {
    if (sel >= 0) ceiling_submap = sel;
    if (ceiling_submap < 0 && submaps.count() > 0) ceiling_submap = submaps.first();
    // A submap deleted since counts as none.
    if (ceiling_submap >= 0 && submaps.has(ceiling_submap))
      shown = submaps.beacons_on_top(ceiling_submap);
    else
      shown = sel >= 0 ? submaps.beacons_on_top(sel) : true;
    local_ceiling = shown;
  }
  if (sel >= 0)
    set_source(shown ? map_picture::ceiling_up : map_picture::ceiling_down);
  else
    set_source(shown ? map_picture::ceiling_up_grey : map_picture::ceiling_down_grey);
  request_map_repaint();
}

// Compares the selection with the one seen at the last draw and renews the picture only when it
// appears or disappears. Calling update_icon on every draw would request a repaint each time and
// keep the map redrawing without end.
void tdrawitem_updown::draw(map_canvas& canvas, int draw_mode) {
  if (owner()) {
    const bool selection = owner()->links().submaps->selected() >= 0;
    if (selection != saw_selection_) {
      saw_selection_ = selection;
      update_icon();
    }
  }
  right_column_button::draw(canvas, draw_mode);
}

void tdrawitem_updown::click(bool& pressed, int, int) {
  if (!pressed || !owner()) return;
  const map_view_links& l = owner()->links();
  map_submaps& submaps = *l.submaps;
  const int sel = submaps.selected();
  const bool active_modem = l.modem->is_active_modem();
  // With an active modem there must be a submap to write to. This comes before the lock check, so
  // such a click ends without a notice.
  if (active_modem && sel < 0) return;
  if (map_edit_locked(*owner())) return;
  const bool v = !(sel >= 0 ? submaps.beacons_on_top(sel) : true);
  if (sel >= 0) submaps.set_beacons_on_top(sel, v);
  // The parameters are written after the submap has its new value. Without an active modem nothing
  // is sent, and the local flag behind the picture flips instead.
  if (active_modem) {
    l.modem->write_submap_params();
    l.modem->action_log("submap ceiling", sel, v);
  } else {
    local_ceiling = !local_ceiling;
  }
  update_icon();
}

tdrawitem_submap_m1m2::tdrawitem_submap_m1m2(trobot_map_view* owner)
    : right_column_button(owner, 39, 482, map_picture::submap_m1_grey, 12,
                          "M1= show in one submap; M2= show in two submaps") {}

// The picture combines two facts: M1 or M2 for the mode, grey while there are fewer than two
// submaps. The mode itself is kept, so M2 with one submap shows as grey M2.
void tdrawitem_submap_m1m2::update_icon() {
  if (!owner()) return;
  const map_view_links& l = owner()->links();
  const bool two = l.modem->two_submap_mode(), few = l.submaps->count() < 2;
  if (few)
    set_source(two ? map_picture::submap_m2_grey : map_picture::submap_m1_grey);
  else
    set_source(two ? map_picture::submap_m2 : map_picture::submap_m1);
  request_map_repaint();
}

// Watches only the border between one and two submaps: going from 1 to 2 renews the picture, going
// from 2 to 3 does not. As with the ceiling button, the comparison prevents an endless chain of
// repaints.
void tdrawitem_submap_m1m2::draw(map_canvas& canvas, int draw_mode) {
  if (owner()) {
    const bool few = owner()->links().submaps->count() < 2;
    if (few != saw_fewer_than_two_) {
      saw_fewer_than_two_ = few;
      update_icon();
    }
  }
  right_column_button::draw(canvas, draw_mode);
}

void tdrawitem_submap_m1m2::click(bool& pressed, int, int) {
  if (!pressed || !owner()) return;
  const map_view_links& l = owner()->links();
  const bool active_modem = l.modem->is_active_modem();
  // With an active modem the mode cannot be changed while there are fewer than two submaps;
  // without one it still toggles and the picture stays grey.
  if (active_modem && l.submaps->count() < 2) return;
  const bool on = !l.modem->two_submap_mode();
  l.modem->set_two_submap_mode(on);
  // The shown pair is filled only on switching to two submaps, and before the router parameters
  // are written.
  if (on) l.submaps->fill_shown_pair();
  if (active_modem) l.modem->write_router_params();
  update_icon();
}

}  // namespace vz
