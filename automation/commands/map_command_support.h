// What the map commands share: the submap a command works on, a device's live position in
// metres, the carry between a submap's own frame and the map frame, and the map view's
// scale and centre. The map view and its window belong to an area the automation does not
// link; the program's wiring plugs the hooks below, and an unplugged hook answers as if
// there were no map window.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/util/vector_3d.h"

namespace vz {

class trobot_vodudoduz_parameters;
class tsubmap;
class tsubmaps_list;

// The map view's pixel sizes and its state.
struct map_view_size {
  int width = 0, height = 0;
};

struct map_view_hooks {
  // The map view and the map window both exist.
  std::function<bool()> ready;
  // The client size of the map window's map panel.
  std::function<map_view_size()> panel_client;
  // What of the map image lies inside the window (visible_map_area before its fallback).
  std::function<map_view_size()> image_inside_window;
  // Sets the scale and the pixel offset; with settle, a running pan or zoom stops and the
  // map window repaints.
  std::function<void(double scale, double offset_x, double offset_y, bool settle)> apply;
  // The view back to its default (after the map was erased).
  std::function<void()> reset_view;
  // A press and a release of the left (or right) button on the map image at the pixel, as
  // the operator's click; false without a map window.
  std::function<bool(int x, int y, bool right)> click;
  // The geometry of the map window and its controls, one line each; empty without one.
  std::function<std::vector<std::string>()> geometry_report;
  // The parameter panel: "uidock" docks or floats it, "uictrl" switches its Ctrl emulation
  // (arg "on" or "off"; anything else changes nothing); the answer's text after "OK <word>
  // <arg>: ", none without a panel.
  std::function<std::optional<std::string>(const std::string& word, const std::string& arg)> ui_panel;
};
map_view_hooks& map_view_command_hooks();

// The selected submap, else the current one (made the selected one with select).
tsubmap* working_submap(bool select);

// The x and y of the device's coordinates row in metres; false without the row.
bool device_position(const trobot_vodudoduz_parameters& d, double& x, double& y);
// Within 1000 m on both axes.
bool position_live(double x, double y);
// Both below 0.0001 m: never placed.
bool position_unplaced(double x, double y);

// A point of the submap's own frame on the map, and back (the submap's height shift as z).
tvector_3d submap_to_map(tsubmap& s, double x, double y);
tvector_3d map_to_submap(tsubmap& s, double x, double y);

// The visible part of the map image (700 x 700 without a map window).
map_view_size visible_map_area();
// The offset that centres the map point in a w x h pixel area at the scale.
void centre_offset(double scale, double x, double y, int w, int h, double& offset_x, double& offset_y);
// Scale clamped to 1..12800, the point centred in the visible area, animations stopped and
// a repaint asked for; nothing without a map view.
void set_view(double scale, double cx, double cy);

// Frames the working submap's service zone in the map view; false with the reason.
bool frame_service_zone(std::string& text);

}  // namespace vz
