/*
 * These buttons keep little state of their own: each draw asks freeze_facts afresh, shows or skips
 * the button by the answer, and presses go back through the same interface. Pictures are swapped
 * in update_icon, which also requests a repaint, so a draw calls it only after something changed;
 * otherwise every frame would ask for another. The click methods go by the incoming pressed flag
 * and ignore the coordinates, so the caller has to set it. The short freeze and the zones freeze
 * share one place and take turns by whether a submap is selected.
 */
#include "map/view/map_freeze_buttons.h"

#include "base/settings/global_params.h"
#include "map/engine/repaint_request.h"
#include "map/view/device_item.h"
#include "map/view/map_view.h"

namespace vz {

namespace {
constexpr int kWide = 125, kNarrow = 59, kHeight = 26;
}  // namespace

freeze_block_button::freeze_block_button(trobot_map_view* owner, int width, int32_t anchor_x, int32_t anchor_y)
    : tdrawitem_sprite(owner, width, kHeight, 0, true) {
  set_anchor(kAnchorBottomRight, anchor_x, anchor_y);
  visibility_class = 2;
}

// Goes through owner() unchecked, as show_hint does, so callers test the owner first.
map_freeze_actions& freeze_block_button::actions() { return *owner()->links().freeze; }

void freeze_block_button::show_hint(const std::string& text, int id) {
  owner()->links().window->show_map_hint(true, text, id);
}

// ---- Freeze ----

tdrawitem_freeze_map::tdrawitem_freeze_map(trobot_map_view* owner) : freeze_block_button(owner, kWide, 130, 65) {
  set_source(map_picture::freeze_map);
}

void tdrawitem_freeze_map::update_icon() {
  if (!owner()) return;
  const map_freeze_facts f = actions().freeze_facts();
  // A selected submap takes the button over: its own frozen flag counts then, and the map's is not
  // shown.
  frozen_shown = f.submap_selected ? f.submap_frozen : f.map_frozen;
  tint = freeze_tint;
  if (f.submap_selected)
    set_source(frozen_shown ? map_picture::freeze_submap_frozen : map_picture::freeze_submap);
  else
    set_source(frozen_shown ? map_picture::freeze_map_frozen : map_picture::freeze_map);
  request_map_repaint();
}

// Orange while every device on the map is in alarm or none has a place yet, green while
// some device is well, orange otherwise.
color_t tdrawitem_freeze_map::tint_of_devices() {
  // Both all_ flags start true, so a map without devices gets the alarm tint. With one device of
  // status 0 at (3, 0) and another of status 2, neither all_ flag survives and some_normal gives
  // green. With statuses 1 and 2 only, the result is orange.
  bool all_alarm = true, all_at_origin = true, some_normal = false;
  for (const auto& item : owner()->device_items) {
    all_alarm = all_alarm && item->colour_status == 2;
    const tvector_3d p = item->get_position();
    all_at_origin = all_at_origin && p.x == 0 && p.y == 0;
    some_normal = some_normal || item->colour_status == 0;
  }
  if (all_alarm || all_at_origin) return kFreezeTintAlarm;
  return some_normal ? kFreezeTintNormal : kFreezeTintAlarm;
}

void tdrawitem_freeze_map::draw(map_canvas& canvas, int draw_mode) {
  if (!owner()) return;
  const map_freeze_facts f = actions().freeze_facts();
  if (!f.device_list) return;
  // Compared before the early return below, so a modem's going is recorded too and its return
  // refreshes the picture again.
  if (f.modem != modem_seen) update_icon();
  modem_seen = f.modem;
  if (!f.modem) return;
  const color_t t = tint_of_devices();
  // freeze_tint starts at 0, which is neither tint, so the first frame with a modem sets the
  // colour. Later frames rebuild the icon only when the tint changes.
  if (t != freeze_tint) {
    freeze_tint = t;
    update_icon();
  }
  tdrawitem_sprite::draw(canvas, draw_mode);
}

void tdrawitem_freeze_map::hover(int x, int y, uint32_t, bool& handled) {
  if (!owner() || !contains(x, y)) return;
  show_hint(actions().freeze_facts().freeze_hint, 40);
  handled = true;
}

void tdrawitem_freeze_map::click(bool& pressed, int, int) {
  if (!pressed || !owner()) return;
  actions().freeze_press();
  // The picture is chosen from facts read after the press, so it shows what the window did rather
  // than what the click asked for.
  update_icon();
}

// ---- Short freeze ----

tdrawitem_freeze_map_short::tdrawitem_freeze_map_short(trobot_map_view* owner)
    : freeze_block_button(owner, kWide, 130, 98) {
  set_source(map_picture::freeze_map);
}

void tdrawitem_freeze_map_short::update_icon() {
  if (!owner()) return;
  frozen_shown = actions().freeze_facts().map_frozen;
  set_source(frozen_shown ? map_picture::freeze_map_frozen : map_picture::freeze_map);
  request_map_repaint();
}

void tdrawitem_freeze_map_short::draw(map_canvas& canvas, int draw_mode) {
  if (!owner()) return;
  const map_freeze_facts f = actions().freeze_facts();
  // The zones button has the same anchor and draws only without a selected submap, so the two do
  // not cover each other.
  if (f.modem && f.submap_selected && f.submap_frozen) tdrawitem_sprite::draw(canvas, draw_mode);
}

void tdrawitem_freeze_map_short::hover(int x, int y, uint32_t, bool& handled) {
  if (!owner() || !contains(x, y)) return;
  const map_freeze_facts f = actions().freeze_facts();
  if (!f.submap_selected || !f.submap_frozen) return;  // the zones button's place then
  show_hint(f.map_frozen ? "Click to unfreeze the map" : "Click to freeze the map", 40);
  handled = true;
}

void tdrawitem_freeze_map_short::click(bool& pressed, int, int) {
  if (!pressed || !owner()) return;
  // A refusal clears pressed, which lets the click go on to the zones button in the same place.
  pressed = actions().short_freeze_press();
  if (pressed) update_icon();
}

// ---- Zones freeze ----

tdrawitem_freeze_interface::tdrawitem_freeze_interface(trobot_map_view* owner)
    : freeze_block_button(owner, kWide, 130, 98) {
  // After this, only an accepted click refreshes zones_frozen_shown; draw does not compare it.
  // Code that switches the zones' freeze by another way has to set the field and call update_icon
  // itself.
  zones_frozen_shown = gparams().zones_frozen;
  set_source(zones_frozen_shown ? map_picture::unfreeze_zones : map_picture::freeze_zones);
}

void tdrawitem_freeze_interface::update_icon() {
  set_source(zones_frozen_shown ? map_picture::unfreeze_zones : map_picture::freeze_zones);
  request_map_repaint();
}

void tdrawitem_freeze_interface::draw(map_canvas& canvas, int draw_mode) {
  if (!owner()) return;
  const map_freeze_facts f = actions().freeze_facts();
  if (f.device_list && !f.submap_selected) tdrawitem_sprite::draw(canvas, draw_mode);
}

void tdrawitem_freeze_interface::hover(int x, int y, uint32_t, bool& handled) {
  if (!owner() || !contains(x, y) || actions().freeze_facts().submap_selected) return;
  show_hint("Freeze zones: lock the service zones and robot paths against accidental edits; click again to unlock.\r\n",
            21);
  handled = true;
}

void tdrawitem_freeze_interface::click(bool& pressed, int, int) {
  if (!pressed || !owner()) return;
  pressed = actions().zones_freeze_press();
  if (!pressed) return;  // a selected submap: the press goes on to the next item
  // Read back from the window instead of flipping the local flag, so the picture cannot drift from
  // the real state.
  zones_frozen_shown = actions().freeze_facts().zones_frozen;
  update_icon();
}

// ---- Measurement update ----

freeze_flip_button::freeze_flip_button(trobot_map_view* owner, int32_t anchor_x, int32_t anchor_y, map_picture first)
    : freeze_block_button(owner, kNarrow, anchor_x, anchor_y) {
  // state_ starts true and draw changes the picture only on a flip, so first must be the picture
  // that belongs to true; the derived buttons pass their grey ones.
  set_source(first);
}

void freeze_flip_button::draw(map_canvas& canvas, int draw_mode) {
  if (!owner()) return;
  const map_freeze_facts f = actions().freeze_facts();
  if (!f.device_list) return;
  if (const bool s = state_of(f); s != state_) {
    // Stored before update_icon, which picks the picture from state_. The flipped() hook runs only
    // on a change, so the apply button does not send the router parameters on every frame.
    state_ = s;
    update_icon();
    flipped();
  }
  tdrawitem_sprite::draw(canvas, draw_mode);
}

tdrawitem_submap_manual_update_request::tdrawitem_submap_manual_update_request(trobot_map_view* owner)
    : freeze_flip_button(owner, 130, 164, map_picture::update_grey) {}

void tdrawitem_submap_manual_update_request::update_icon() {
  set_source(state_ ? map_picture::update_grey : map_picture::update);
  request_map_repaint();
}

void tdrawitem_submap_manual_update_request::hover(int x, int y, uint32_t, bool& handled) {
  if (!owner() || !contains(x, y)) return;
  show_hint("Update: measure the distances of the active submap once.\r\n"
            "Works in the Manual build mode on an unfrozen submap.",
            23);
  handled = true;
}

void tdrawitem_submap_manual_update_request::click(bool& pressed, int, int) {
  if (!pressed || !owner()) return;
  actions().update_press();
  // Only a repaint is asked for: if the press made the update unavailable, the next draw sees the
  // flip and greys the button.
  request_map_repaint();
}

// ---- Build mode ----

tdrawitem_submap_build_mode::tdrawitem_submap_build_mode(trobot_map_view* owner)
    : freeze_flip_button(owner, 130, 131, map_picture::build_auto_grey) {}

void tdrawitem_submap_build_mode::update_icon() {
  if (!owner()) return;
  const map_freeze_facts f = actions().freeze_facts();
  // Manual is shown only for a selected submap that is built manually; with no selection the auto
  // picture stands. state_ merely chooses between the grey and the live version.
  if (f.submap_selected && f.manual_build)
    set_source(state_ ? map_picture::build_manual_grey : map_picture::build_manual);
  else
    set_source(state_ ? map_picture::build_auto_grey : map_picture::build_auto);
  request_map_repaint();
}

void tdrawitem_submap_build_mode::hover(int x, int y, uint32_t, bool& handled) {
  if (!owner() || !contains(x, y)) return;
  const map_freeze_facts f = actions().freeze_facts();
  // Without a selection handled stays false, so the hover is not claimed and no hint is shown
  // here.
  if (!f.submap_selected) return;
  std::string text = "Submap build mode - click to switch (the submap must be unfrozen):\r\n";
  text += "  1) Auto - the submap is rebuilt from every measurement";
  if (!f.manual_build) text += "  <- current";
  text += "\r\n  2) Manual - distances are measured only when you press Update";
  if (f.manual_build) text += "  <- current";
  show_hint(text, 24);
  handled = true;
}

void tdrawitem_submap_build_mode::click(bool& pressed, int, int) {
  if (!pressed || !owner()) return;
  actions().build_mode_press();
  // Needed here because draw watches only whether the mode can be changed; a switch from auto to
  // manual that leaves this as it was would not renew the picture.
  update_icon();
}

// ---- Apply ----

tdrawitem_submaps_apply::tdrawitem_submaps_apply(trobot_map_view* owner)
    : freeze_flip_button(owner, 64, 131, map_picture::apply_grey) {}

void tdrawitem_submaps_apply::update_icon() {
  set_source(state_ ? map_picture::apply_grey : map_picture::apply);
  request_map_repaint();
}

void tdrawitem_submaps_apply::hover(int x, int y, uint32_t, bool& handled) {
  if (!owner() || !contains(x, y)) return;
  const map_freeze_facts f = actions().freeze_facts();
  if (!f.submap_selected) return;
  show_hint(std::string("Apply: send the pending map changes (moved or edited beacons) to the modem.\r\n") +
                (f.nothing_to_apply ? "Gray now - nothing is waiting to be applied."
                                    : "Changes are waiting - click to apply them."),
            26);
  handled = true;
}

void tdrawitem_submaps_apply::click(bool& pressed, int, int) {
  if (!pressed || !owner()) return;
  // The picture is not touched here: it turns grey in a later draw, once nothing_to_apply has
  // become true.
  actions().apply_press();
}

}  // namespace vz
