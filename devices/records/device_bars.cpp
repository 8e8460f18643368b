// The device bar and the robot bar: one button per record, laid out in pages of two rows
// (the device bar) or one column (the robot bar); device 0 keeps the modem slot, which a
// unit on a USB port of its own may take over while device 0 is no plain modem.
#include <algorithm>

#include "base/device_helpers/device_type_helpers.h"
#include "base/settings/global_params.h"
#include "base/util/mono_clock.h"
#include "devices/links/device_links.h"
#include "devices/params/number_rows.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_state.h"
#include "devices/records/radio_change_journal.h"
#include "devices/records/robots_list.h"
#include "tessaro.h"

namespace vz {

namespace {

// Places the records' buttons in cells of two bars and turns mouse events on them into selection,
// hints and wake requests. A layout call first clamps the scroll offset, settles who holds the
// modem slot (device bar only), then runs a pass that sets position, visibility and visible_row,
// and runs it again if the offset lay past the end. Scrolling and hit tests work from what the
// last pass left in the buttons. The list owns the buttons while records hold plain pointers, so
// the slot swap only exchanges pointers and must be undone through the saved ones.
constexpr int32_t kButtonWidth = 66;
constexpr int32_t kButtonHeight = 18;
constexpr int32_t kColumnPitch = 73;
constexpr int32_t kRowPitch = 25;
constexpr int32_t kVisibleRows = 2;
// Off-page device buttons are parked at these tops; scroll_into_view reads them to tell which way
// to scroll, so -100 must stay negative and 1000 must stay at or above its 900 limit.
constexpr int32_t kAboveTop = -100;
constexpr int32_t kBelowTop = 1000;
constexpr int32_t kSpareGroup = 4351;
constexpr double kIdentifyingSeconds = 10.0;

// Needs a finished layout pass, since it reads the button's position and visible_row. The passes
// hide the boxes first and this shows again those whose button ended on the page.
void place_use_box(trobot_vodudoduz_parameters& d) {
  if (!d.use_checkbox || !d.button) return;
  d.use_checkbox->visible = d.button->visible && d.visible_row >= 0;
  d.use_checkbox->left = d.button->left + 2;
  d.use_checkbox->top = d.visible_row == 1 ? 33 : 6;
}

void hide_with_box(trobot_vodudoduz_parameters& d) {
  if (d.button) d.button->visible = false;
  if (d.use_checkbox) d.use_checkbox->visible = false;
}

// A port unit whose model is not known yet and that came less than 10 s ago.
bool still_identifying(const trobot_vodudoduz_parameters& d) {
  // Type codes 0 and 255 both count as unknown. A unit with created_at 0 has no start to count
  // from and is never held back; after 10 s an unknown unit gets its cell anyway.
  return is_ext_unit(&d) && (d.type_code == 0 || d.type_code == 255) && d.created_at != 0 &&
         mono_now() - d.created_at < kIdentifyingSeconds;
}

bool may_wake_from_bar(trobots_list& list) {
  const trobot_vodudoduz_parameters* d0 = list.device0();
  return device_links().port->port_opened() && get_modem_version_available() && d0 &&
         device_type_is_modem(d0->type_code);
}

}  // namespace

// Only the new pointer is set: the record that held the button before still points at it until the
// caller gives it another. Setting bound undoes what dress_empty_slot did.
void trobots_list::set_button_owner(trobot_vodudoduz_parameters& d, tbar_button* b) {
  d.button = b;
  if (b) b->bound = true;
}

tbar_button* trobots_list::new_bar_button(int32_t group) {
  // Each button has its own heap allocation, so the raw pointers kept by records and by the slot
  // swap stay valid when the vector grows.
  buttons_.push_back(std::make_unique<tbar_button>());
  tbar_button* b = buttons_.back().get();
  b->group = group;
  b->width = kButtonWidth;
  b->height = kButtonHeight;
  return b;
}

// Group numbers are index + 1 on both bars, so address 0 gets group 1 and a robot may share its
// number with a device. The spare button starts hidden and without a record; modem_slot_update
// lends it to device 0.
void trobots_list::create_buttons() {
  auto make = [&](int32_t group) { return new_bar_button(group); };
  for (size_t a = 0; a < devices_.size(); ++a) set_button_owner(*devices_[a], make(int32_t(a) + 1));
  spare_button_ = make(kSpareGroup);
  spare_button_->visible = false;
  for (size_t i = 0; i < robots_.size(); ++i) set_button_owner(*robots_[i], make(int32_t(i) + 1));
  for_each_device([](trobot_vodudoduz_parameters& d) {
    d.button->enabled = d.active;
    d.update_button();
  });
  for (auto& r : robots_) r->button->enabled = r->active;
}

// Only the current supermap modem takes a cell; the others are hidden. Column and row come in by
// reference, so device_layout_pass goes on from the cell after it.
void trobots_list::supermap_layout_pass(int32_t columns, int32_t& column, int32_t& row) {
  const int32_t current = device_links().map_data->supermap_current_modem();
  for (int32_t i = 0; i < supermap_device_count(); ++i) {
    trobot_vodudoduz_parameters& d = *supermap_modems_[size_t(i)];
    if (d.use_checkbox) d.use_checkbox->visible = false;
    if (!d.button) continue;
    if (i != current) {
      d.button->visible = false;
      d.visible_row = -1;
      continue;
    }
    const bool on_page = row >= device_bar_offset && row < device_bar_offset + kVisibleRows;
    d.button->visible = on_page;
    d.visible_row = on_page ? row - device_bar_offset : -1;
    // Column 2, row 3 with the bar scrolled by 2 rows gives x = 2 * 73 + 4 = 150 and y = 1 * 25 +
    // 7 = 32.
    if (on_page) d.button->place(column * kColumnPitch + 4, (row - device_bar_offset) * kRowPitch + 7);
    d.update_button();
    // The cell advances for off-page buttons too, so a record's row does not depend on the scroll
    // offset.
    if (++column == columns) column = 0, ++row;
  }
}

// Builds the order first: device 0 if it was moved off the modem slot, then the port units, then
// addresses from 1 up. Whoever stands in the slot is left out, as its button has a fixed place
// there.
void trobots_list::device_layout_pass(int32_t columns) {
  std::vector<trobot_vodudoduz_parameters*> order;
  if (modem_slot_swapped && modem_slot_device) order.push_back(modem_slot_device);
  for (auto& u : units_) {
    if (u.get() == modem_slot_unit || u.get() == modem_slot_device) continue;
    // A unit still being identified takes no cell, so the buttons after it close up.
    if (still_identifying(*u)) {
      hide_with_box(*u);
      continue;
    }
    order.push_back(u.get());
  }
  for (size_t a = 1; a < devices_.size(); ++a) {
    trobot_vodudoduz_parameters* d = devices_[a].get();
    if (d != modem_slot_unit && d != modem_slot_device) order.push_back(d);
  }
  int32_t column = 0, row = 0;
  supermap_layout_pass(columns, column, row);
  for (trobot_vodudoduz_parameters* d : order) {
    tbar_button* b = d->button;
    if (!b) continue;
    if (row >= device_bar_offset && row < device_bar_offset + kVisibleRows) {
      const int32_t x = column * kColumnPitch + 4, y = (row - device_bar_offset) * kRowPitch + 7;
      if (b->left != x || b->top != y) b->place(x, y);
      b->visible = true;
      if (d->use_checkbox) d->use_checkbox->visible = false;
      d->visible_row = row - device_bar_offset;
    } else {
      b->visible = false;
      // The parked top records whether the row lies before or after the page; visibility alone
      // would not tell scroll_into_view the direction.
      b->top = row < device_bar_offset ? kAboveTop : kBelowTop;
      if (d->use_checkbox) d->use_checkbox->visible = false;
      d->visible_row = -1;
    }
    if (++column == columns) column = 0, ++row;
  }
  // The row the next button would take. With 10 columns, 15 buttons give 1, while 20 give 2, one
  // past the last filled row.
  last_device_row_ = row;
}

void trobots_list::layout_device_buttons(int32_t delta, bool refresh_map) {
  device_panel.visible = true;
  for_each_device([](trobot_vodudoduz_parameters& d) {
    if (d.button && (d.button->width != kButtonWidth || d.button->height != kButtonHeight))
      d.button->width = kButtonWidth, d.button->height = kButtonHeight;
  });
  // A panel 800 wide with a page control of 200 leaves 600 / 73 = 8 columns. At least 1 is needed,
  // since the wrap test compares a column already incremented and would never match 0.
  const int32_t columns = std::max(1, (device_panel.width - device_panel.page_control_width) / kColumnPitch);
  device_bar_offset = std::max(0, device_bar_offset + delta);
  // Must come before the pass, which reads the swap state to decide who gets a cell.
  modem_slot_update();
  device_layout_pass(columns);
  // Scrolled past the end: the row count is known only after a pass, so the offset is pulled back
  // and the pass repeated.
  if (last_device_row_ < device_bar_offset) {
    device_bar_offset = last_device_row_;
    device_layout_pass(columns);
  }
  for_each_device([](trobot_vodudoduz_parameters& d) { place_use_box(d); });
  if (refresh_map) ++device_panel.repaints;
  bars_changed();
}

// The delta is in rows. With fewer than two robots the panel is shown but nothing is laid out,
// because robots_[1] supplies the button size.
void trobots_list::layout_robot_buttons(int32_t delta, bool refresh_map) {
  robot_panel.visible = true;
  if (robots_.size() < 2) return;
  const tbar_button& pattern = *robots_[1]->button;
  const int32_t pitch_x = pattern.width + 2, pitch_y = pattern.height + 2;
  robot_bar_offset = std::max(0, robot_bar_offset + delta);
  auto pass = [&]() {
    int32_t row = 0;
    for (auto& r : robots_) {
      tbar_button& b = *r->button;
      if (row < robot_bar_offset) {
        hide_with_box(*r);
        b.top = std::min(b.top, kAboveTop);
        r->visible_row = -1;
      } else {
        // Buttons 18 high give a pitch of 20, so the first rows on the page stand at 8, 28 and 48.
        b.place(6, (row - robot_bar_offset) * pitch_y + 8);
        r->visible_row = row - robot_bar_offset;
        // A robot below the panel's usable height is hidden but keeps its true top and a
        // visible_row of 0 or more; scroll_into_view needs that top to judge the distance. At
        // height 300 the limit is 248, which fits 12 rows.
        const bool fits = b.bottom() <= robot_panel.height - 52;
        b.visible = fits;
        if (r->use_checkbox) r->use_checkbox->visible = fits;
      }
      ++row;
    }
    (void)pitch_x;
    return row;
  };
  int32_t row = pass();
  if (row < robot_bar_offset) {
    robot_bar_offset = row;
    pass();
  }
  int32_t bottom = 0;
  for (auto& r : robots_)
    if (r->button->visible) bottom = std::max(bottom, r->button->bottom());
  // Stays 0 when no robot button is visible.
  robot_panel.page_control_top = bottom;
  for (auto& r : robots_)
    if (r->use_checkbox) r->use_checkbox->left = r->button->left + 2, r->use_checkbox->top = r->button->top + 3;
  if (refresh_map) ++robot_panel.repaints;
  bars_changed();
}

void trobots_list::scroll_into_view(trobot_vodudoduz_parameters* record) {
  if (!record || !record->button) return;
  const bool robot = !record->is_radio_device();
  bool scrolled = false;
  // The step limit ends the search for a record no scrolling can bring into view, such as one
  // whose button stays hidden.
  for (int step = 0; step < (robot ? 250 : 60); ++step) {
    const int32_t t = record->button->top;
    const bool in_view = robot ? t >= 0 && t < robot_panel.height - robot_panel.page_control_height - 50
                               : t >= 0 && t < 900 && record->button->visible;
    if (in_view) break;
    int32_t delta = t < 0 ? -1 : 1;
    // Far-off robots are approached in larger jumps: a top of 1508 gives 50 rows, which at a pitch
    // of 20 brings it to 508; single rows do the rest.
    if (robot && (t < -300 || t > 1000)) delta = t / 30;
    scrolled = true;
    if (robot) layout_robot_buttons(delta, false);
    else layout_device_buttons(delta, false);
  }
  // The steps above lay out without a repaint; this last layout with delta 0 moves nothing and
  // counts one repaint for the whole scroll.
  if (scrolled) {
    if (robot) layout_robot_buttons(0, true);
    else layout_device_buttons(0, true);
  }
}

void trobots_list::dress_empty_slot(tbar_button& b) {
  b.bound = false;
  b.down = false;
  b.caption = "Device0";
  b.font_colour = 0x808080;
  b.face = color_to_rgb(kSysColourBtnFace);
  b.enabled = false;
  b.hint = "Device0 - the modem slot. The modem is always device zero. No modem connected now.";
  b.visible = true;
}

// Undoes the swap, and does nothing if there is none. The unit goes back to its own button before
// device 0 reclaims the slot's, so the two records do not end up sharing one. Clearing the saved
// pointers lets the next swap start afresh.
void trobots_list::restore_modem_slot() {
  if (!modem_slot_swapped) return;
  trobot_vodudoduz_parameters* d0 = modem_slot_device;
  if (d0 && d0->button == spare_button_) spare_button_->visible = false;
  if (modem_slot_unit) {
    set_button_owner(*modem_slot_unit, modem_slot_unit_button);
    modem_slot_unit->update_button();
  }
  if (d0) {
    set_button_owner(*d0, modem_slot_saved_button);
    d0->button->enabled = true;
    d0->button->visible = true;
    d0->update_button();
  }
  modem_slot_swapped = false;
  modem_slot_device = nullptr;
  modem_slot_saved_button = nullptr;
  modem_slot_unit = nullptr;
  modem_slot_unit_button = nullptr;
}

void trobots_list::modem_slot_update() {
  // A member modem standing in as device 0 leaves the slot to the main-port unit it keeps.
  if (modem_slot_busy || devices_.empty() || retranslator_mode_active()) return;
  // Keeps a nested call from changing the swap halfway; the guard clears the flag on every return
  // below.
  modem_slot_busy = true;
  struct release {
    bool& b;
    ~release() { b = false; }
  } guard{modem_slot_busy};

  trobot_vodudoduz_parameters* d0 = devices_[0].get();
  // set_active(false) resets the type to 255, so when device 0 is lost the slot stays as it was
  // until a known type is read again.
  if (d0->type_code == 0 || d0->type_code == 255) return;
  if (device_is_plain_modem(*d0)) {
    restore_modem_slot();
    return;
  }
  const bool usb_in_slot = gparams().usb_beacon_in_modem_slot;
  auto on_bar = [&](trobot_vodudoduz_parameters& u) { return is_ext_usb_unit(&u) && u.button; };
  trobot_vodudoduz_parameters* modem_unit = nullptr;
  trobot_vodudoduz_parameters* beacon_unit = nullptr;
  for (auto& u : units_) {
    if (!on_bar(*u)) continue;
    if (!modem_unit && device_is_plain_modem(*u)) modem_unit = u.get();
    // The first beacon found is taken, but the one already in the slot overrides it, so the slot
    // does not jump between units when several are connected.
    if (device_type_is_beacon_or_rovik(u->type_code) && (!beacon_unit || u.get() == modem_slot_unit))
      beacon_unit = u.get();
  }
  // With the setting on, a beacon on the main port keeps the slot itself, unless a plain modem is
  // connected as a unit and takes precedence.
  if (usb_in_slot && device_type_is_beacon_or_rovik(d0->type_code) && !modem_unit) {
    restore_modem_slot();
    return;
  }
  // Done once per device 0 record; later calls find the swap in place. The old button has to be
  // saved before set_button_owner overwrites the pointer, and after any earlier swap is undone.
  if (!(modem_slot_swapped && modem_slot_device == d0)) {
    restore_modem_slot();
    modem_slot_saved_button = d0->button;
    set_button_owner(*d0, spare_button_);
    spare_button_->visible = true;
    spare_button_->enabled = d0->active;
    modem_slot_device = d0;
    modem_slot_swapped = true;
    dress_empty_slot(*modem_slot_saved_button);
    d0->update_button();
  }
  // A plain modem unit comes first, then a beacon unit if the setting allows it, otherwise the
  // slot is left empty.
  trobot_vodudoduz_parameters* shown = modem_unit ? modem_unit : usb_in_slot ? beacon_unit : nullptr;
  if (shown == modem_slot_unit) return;
  if (modem_slot_unit) {
    set_button_owner(*modem_slot_unit, modem_slot_unit_button);
    modem_slot_unit->button->enabled = true;
    modem_slot_unit->update_button();
    // The slot is made empty here because no new unit may follow.
    dress_empty_slot(*modem_slot_saved_button);
    modem_slot_unit = nullptr;
    modem_slot_unit_button = nullptr;
  }
  if (shown) {
    modem_slot_unit_button = shown->button;
    // Has to precede the change of owner: it hides whatever button the record points at, which
    // must be the unit's own and not the slot's.
    hide_with_box(*shown);
    set_button_owner(*shown, modem_slot_saved_button);
    modem_slot_saved_button->enabled = true;
    modem_slot_saved_button->visible = true;
    modem_slot_unit = shown;
    shown->update_button();
  }
}

// Device 0 and the port units are never found here. The bounds are exclusive, so a button at left
// 4 and width 66 is hit from x = 5 to 69.
trobot_vodudoduz_parameters* trobots_list::device_at_bar_point(int32_t x, int32_t y) const {
  for (const auto& m : supermap_modems_)
    if (m->button && m->button->visible && m->button->contains(x, y)) return m.get();
  for (size_t a = 1; a < devices_.size(); ++a) {
    trobot_vodudoduz_parameters& d = *devices_[a];
    if (!is_ext_unit(&d) && d.button && d.button->visible && d.button->contains(x, y)) return &d;
  }
  return nullptr;
}

void trobots_list::device_bar_hover(int32_t x, int32_t y) {
  trobot_vodudoduz_parameters* hit = device_at_bar_point(x, y);
  if (hit == hovered_device_) return;
  // Storing null when the pointer leaves lets the hint appear again on the next entry; moving
  // within one button gives no second hint.
  hovered_device_ = hit;
  if (hit) hit->hover_hint();
}

void trobots_list::device_bar_mouse_down(int32_t x, int32_t y, bool double_click) {
  trobot_vodudoduz_parameters* hit = device_at_bar_point(x, y);
  if (!hit) return;
  if (!double_click) {
    last_clicked = hit;
    set_selected_device(hit, false, false);
    bars_changed();
    return;
  }
  if (!may_wake_from_bar(*this)) return;
  // The box is ticked before use_box_click, which sends the router parameters and submap mask. The
  // flag is up only during that call.
  if (hit->use_checkbox && !hit->use_checkbox->checked) {
    hit->use_checkbox->checked = true;
    hit->use_set_by_double_click = true;
    hit->use_box_click(false);
    hit->use_set_by_double_click = false;
  }
  device_links().map_view->stream_capture_off();
  if (!hit->sleep_wake(2, false)) return;
  // A countdown already running for this device is kept. Other ticked devices still counting start
  // over, and those at 0 stay there.
  if (hit->wake_countdown == 0) hit->wake_countdown = uint16_t(wake_countdown_start(this));
  for_each_device([&](trobot_vodudoduz_parameters& d) {
    if (&d != hit && d.use_checkbox && d.use_checkbox->checked && d.wake_countdown > 0)
      d.wake_countdown = uint16_t(wake_countdown_start(this));
  });
}

// Single clicks do nothing here. The robot button only leads to the device record at its radio
// address, which is the one ticked and woken; robots_[0] is not tested.
void trobots_list::robot_bar_mouse_down(int32_t x, int32_t y, bool double_click) {
  if (!double_click || !may_wake_from_bar(*this)) return;
  trobot_vodudoduz_parameters_robot* hit = nullptr;
  for (size_t i = 1; i < robots_.size() && !hit; ++i)
    if (robots_[i]->button->visible && robots_[i]->button->contains(x, y)) hit = robots_[i].get();
  if (!hit) return;
  trobot_vodudoduz_parameters* d = device(hit->radio_address);
  if (!d) return;
  d->robot_bar_wake = true;
  if (d->use_checkbox && !d->use_checkbox->checked) {
    d->use_checkbox->checked = true;
    d->use_set_by_double_click = true;
    d->use_box_click(false);
    d->use_set_by_double_click = false;
  }
  // Set without use_box_click: any writes were already made through the device's box above.
  if (hit->use_checkbox) hit->use_checkbox->checked = true;
  device_links().map_view->stream_capture_off();
  if (!d->sleep_wake(2, false)) return;
  if (d->wake_countdown == 0) d->wake_countdown = uint16_t(wake_countdown_start(this));
  for (auto& r : robots_)
    if (r.get() != hit && r->use_checkbox && r->use_checkbox->checked && r->wake_countdown > 0)
      r->wake_countdown = uint16_t(wake_countdown_start(this));
}

bool trobots_list::waking_devices_pending() const {
  for (size_t a = 1; a < devices_.size(); ++a) {
    const trobot_vodudoduz_parameters& d = *devices_[a];
    // The button's enabled state follows activation, so this finds devices with a running wake
    // countdown that are not present yet.
    if (!is_ext_unit(&d) && d.button && !d.button->enabled && d.wake_countdown > 0) return true;
  }
  return false;
}

void trobots_list::collect_excluded_mask(address_mask& mask) const {
  for_each_device([&](const trobot_vodudoduz_parameters& d) {
    if (is_ext_unit(&d) || !d.use_checkbox || d.use_checkbox->checked) return;
    // One bit per address, 32 to a word: address 70 is bit 6 of word 2. Bits are only added, so
    // whatever the caller left in the mask stays.
    const uint32_t a = uint32_t(d.address_row_value()) & 0xFF;
    mask[a / 32] |= 1u << (a % 32);
  });
}

void trobots_list::apply_excluded_mask(const address_mask& mask) {
  for_each_device([&](trobot_vodudoduz_parameters& d) {
    if (is_ext_unit(&d) || !d.use_checkbox) return;
    const uint32_t a = uint32_t(d.address_row_value()) & 0xFF;
    // The reverse of collect_excluded_mask: a set bit unticks the box, a clear one ticks it.
    d.set_use_checked(!((mask[a / 32] >> (a % 32)) & 1u));
  });
}

}  // namespace vz
