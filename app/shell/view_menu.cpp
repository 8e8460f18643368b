/*
 * Turns a menu tag into a change of the map window or of the global parameters. view_item_click
 * picks the rule for a tag and hands plain parts to set_view_item. That method and view_item_shown
 * split the tags alike: 2 .. 4 go to the map's panels, 20 .. 23 to one shared number, the others
 * to a bool found by setting_of. No state is kept here, so the shown state is read afresh at each
 * call, and the map link must be in place before a panel tag is used.
 */
#include "app/shell/view_menu.h"

#include "base/settings/global_params.h"
#include "app/shell/main_window_links.h"

namespace vz {

namespace {

constexpr view_item_row kItems[] = {
    {"Default view", 1, ""},
    {"Select none (only the map)", 18, ""},
    {"Select all (everything shown)", 19, ""},
    {"-", 0, ""},
    {"Top panel (messages)", 2, ""},
    {"Right panel (device settings)", 3, ""},
    {"Bottom panel (device buttons, maps)", 4, ""},
    {"Map buttons: left columns (all)", 5, ""},
    {"Map buttons: right icons (fit, zoom, mirror, M1)", 6, ""},
    {"Map buttons: map build (Put map to sleep, Update, Auto, Apply, Freeze)", 7, ""},
    {"-", 0, ""},
    {"Submap buttons", 8, ""},
    {"Distance table", 9, ""},
    {"Mini map", 10, ""},
    {"X-Y axes button", 11, ""},
    {"-", 0, ""},
    {"Left column: screen (Stream, Clear map, T=, Shot, FPS, Dot, Freeze)", 12, ""},
    {"Left column: visibility (zones, floorplan, beacons, grid, axes, views, WP, clock)", 13, ""},
    {"Left column: sound, RT player, log, Track", 14, ""},
    {"Left column: curves (Short, Mid, Long, IMU S, M, L, V)", 15, ""},
    {"Left column: recorder (Start rec, Rec, state)", 16, ""},
    {"Left column: player", 17, ""},
    {"Speed at the nose", 24, "The speed of each prediction curve at its nose, m/s with 0.1 steps (map and player)"},
    {"-", 0, ""},
    {"Post-proc track: colour by mode", 26, "The Post-proc track coloured by the post-processing mode (development view only)."},
    {"-", 0, ""},
    {"Advanced view", 25, "The development view (curves, recorder). Ctrl + click switches it."},
};

// The settings behind tags 5 .. 17.
bool global_params::* setting_of(int tag) {
  // A pointer to member lets view_item_shown and set_view_item share this one table, so a tag
  // cannot be read from one field and written to another. Tags 24 .. 26 are answered too; null
  // means that no bool stands behind the tag.
  switch (tag) {
    case 5: return &global_params::view_left_all;
    case 6: return &global_params::view_right_column;
    case 7: return &global_params::view_map_buttons;
    case 8: return &global_params::view_submap_buttons;
    case 9: return &global_params::view_dist_table;
    case 10: return &global_params::view_minimap;
    case 11: return &global_params::view_xy_axes;
    case 12: return &global_params::view_left_screen;
    case 13: return &global_params::view_left_visibility;
    case 14: return &global_params::view_left_track;
    case 15: return &global_params::view_left_curves;
    case 16: return &global_params::imurec_indicator_visible;
    case 17: return &global_params::view_left_player;
    case 24: return &global_params::cp_show_speed;
    case kViewAdvanced: return &global_params::view_advanced;
    case kViewPostGearColour: return &global_params::post_gear_colour;
    default: return nullptr;
  }
}

bool is_map_panel(int tag) { return tag >= 2 && tag <= 4; }

void set_advanced(bool on) {
  // Written before the refresh, so that whatever reads the setting during the refresh finds the
  // new value.
  gparams().view_advanced = on;
  if (!on) window_links().map->refresh_curve_buttons();
}

}  // namespace

std::span<const view_item_row> view_menu_items() { return kItems; }

bool view_item_shown(int tag) {
  if (is_map_panel(tag)) {
    // Panels count from 0: tag 2 is panel 0 and tag 4 is panel 2.
    return window_links().map->panel_shown(tag - 2);
  }
  if (tag >= 20 && tag <= 23) return gparams().sel_frame_color == tag - 20;
  if (bool global_params::*field = setting_of(tag)) return gparams().*field;
  // Tags without a state, such as 1, 18 and 19, read as shown.
  return true;
}

void set_view_item(int tag, bool on) {
  if (is_map_panel(tag)) {
    window_links().map->set_panel_shown(tag - 2, on);
    return;
  }
  if (tag >= 20 && tag <= 23) {
    // One number holds the choice: tag 22 stores 2 and thereby replaces the earlier one. Switching
    // off is ignored, as it would not say which choice comes next.
    if (on) gparams().sel_frame_color = tag - 20;
    return;
  }
  if (tag == kViewAdvanced) {
    set_advanced(on);
    return;
  }
  if (bool global_params::*field = setting_of(tag)) gparams().*field = on;
}

void show_all_view_parts(bool on) {
  // Both ends are included. The settings at 24 .. 26 lie outside the range and keep their values
  // here.
  for (int t = kViewFirstPart; t <= kViewLastPart; ++t) set_view_item(t, on);
}

void view_item_click(int tag, bool ctrl) {
  auto& p = gparams();
  const auto& links = window_links();
  if (tag == 1) {
    // More than "Select all": the default also leaves the advanced view and resets the track and
    // curve settings. The left buttons are recalculated last, when these fields have their final
    // values.
    show_all_view_parts(true);
    set_advanced(false);
    p.post_track = 1;
    p.post_gear_colour = false;
    p.map_track_mode = 3;
    p.rovik_look = 0;
    p.us_curves_show_short = false;
    p.us_curves_show_mid = false;
    p.us_curves_show_long = false;
    p.us_curves_show_ref = false;
    links.map->recalc_left_buttons();
  } else if (tag == 19 || tag == 18) {
    show_all_view_parts(tag == 19);
  } else if (tag == kViewAdvanced) {
    // Switching the development view on takes Ctrl; off takes a plain click.
    if (p.view_advanced) {
      set_advanced(false);
    } else if (ctrl) {
      set_advanced(true);
    }
    links.map->recalc_left_buttons();
    links.devices->update_selected_applicability();
  } else if (tag == kViewPostGearColour) {
    if (p.view_advanced) p.post_gear_colour = !p.post_gear_colour;
  } else if (tag == 24 || tag < 20) {
    // Toggles from the state read now. Tags 1, 18 and 19 were taken above; a separator's 0 would
    // read as shown and then set nothing.
    set_view_item(tag, !view_item_shown(tag));
  } else if (tag <= 23) {
    // Only 20 .. 23 get here. They are choices, so a second click keeps the choice instead of
    // toggling it.
    set_view_item(tag, true);
  }
}

std::string view_parts_report() {
  std::string out;
  for (int t = kViewFirstPart; t <= kViewLastPart; ++t)
    out += std::to_string(t) + "=" + (view_item_shown(t) ? "1" : "0") + " ";
  return out;
}

}  // namespace vz
