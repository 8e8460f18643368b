// What the map view needs of the areas around it: the device list (which devices exist,
// their state and type), the map window (modifier keys, hints, notices, the background and
// its tint), the floors with their floor plans, the submap list and the map window's
// pictures. Until the
// wiring plugs the real ones, the stand-ins below answer that nothing exists: no device is
// shown, no window asks for anything, no floor plan is drawn.
#pragma once

#include <cstdint>
#include <string>

#include "base/state/stand_ins.h"
#include "base/util/colors.h"
#include "map/view/drawitems_list.h"

namespace vz {

// The state of one device as the map looks at it.
struct map_device_state {
  bool active = false;
  bool sleeping = false;
  bool beacon = false;  // a stationary beacon
  bool rovik = false;   // a mobile beacon
  bool modem = false;
};

class map_device_list {
 public:
  virtual ~map_device_list() = default;
  // The device list has been created.
  virtual bool exists() = 0;
  // False when the list holds no device of the address.
  virtual bool device_state(int32_t address, map_device_state& out) = 0;
  // The selected device is a modem.
  virtual bool selected_is_modem() = 0;
  // The device's item left the map: the device counts as inactive and its button is hidden.
  virtual void device_left_map(int32_t address) = 0;
  // The device list's map rows.
  virtual bool grid_visible() = 0;
  virtual bool axes_visible() = 0;
};

// A floor plan's picture on the map, below everything else.
class map_floor_plan {
 public:
  virtual ~map_floor_plan() = default;
  virtual bool visible() = 0;
  virtual void draw(map_canvas& canvas) = 0;
  // The screen rectangle of the picture's corner pixels.
  virtual void screen_rect(const taffine_transform_map_view& t, int& left, int& top, int& right, int& bottom) = 0;
};

class map_floors {
 public:
  virtual ~map_floors() = default;
  // The floors model exists: until then nothing is drawn.
  virtual bool exists() = 0;
  // The topmost floor plan with a picture, or none.
  virtual map_floor_plan* top_floor_plan() = 0;
  // The floor plans are scaled to the view again.
  virtual void request_rescale() = 0;
};

// The main submap list, as far as the map view selects in it.
class map_submaps {
 public:
  virtual ~map_submaps() = default;
  // Selects the submap of the number; nothing when the list holds none of it.
  virtual void select_submap(uint8_t number) = 0;
};

class map_window_link {
 public:
  virtual ~map_window_link() = default;
  virtual bool exists() = 0;
  virtual bool shift_pressed() = 0;
  virtual bool ctrl_pressed() = 0;
  // The map is being dragged.
  virtual bool panning() = 0;
  // Colour word (0x00BBGGRR).
  virtual color_t background_colour() = 0;
  virtual void set_view_plane_tint(color_t tint) = 0;
  // The view-plane line of the right messages list, for 30 s; cleared with an empty text.
  virtual void view_plane_notice(const std::string& text) = 0;
  // Shows or withdraws (only its own) hint of an on-map item.
  virtual void show_map_hint(bool show, const std::string& text, int hint_id) = 0;
  virtual void cancel_map_hint() = 0;
  virtual bool left_button_down() = 0;
  // The floor-plan layer is made again at the next frame, for a wheel step.
  virtual void request_floor_plan_rebuild(int step) = 0;
};

class map_device_list_stand_in : public map_device_list, public stand_in {
 public:
  map_device_list_stand_in() : stand_in("map view -> device list") {}
  bool exists() override { return false; }
  bool device_state(int32_t, map_device_state&) override { return false; }
  bool selected_is_modem() override { return false; }
  void device_left_map(int32_t) override {}
  bool grid_visible() override { return false; }
  bool axes_visible() override { return false; }
};

class map_floors_stand_in : public map_floors, public stand_in {
 public:
  // The map draws without floors until the floors model is plugged.
  map_floors_stand_in() : stand_in("map view -> floors and floor plans") {}
  bool exists() override { return true; }
  map_floor_plan* top_floor_plan() override { return nullptr; }
  void request_rescale() override {}
};

class map_window_stand_in : public map_window_link, public stand_in {
 public:
  map_window_stand_in() : stand_in("map view -> map window") {}
  bool exists() override { return false; }
  bool shift_pressed() override { return false; }
  bool ctrl_pressed() override { return false; }
  bool panning() override { return false; }
  color_t background_colour() override { return 0xFFFFFF; }
  void set_view_plane_tint(color_t) override {}
  void view_plane_notice(const std::string&) override {}
  void show_map_hint(bool, const std::string&, int) override {}
  void cancel_map_hint() override {}
  bool left_button_down() override { return false; }
  void request_floor_plan_rebuild(int) override {}
};

class map_submaps_stand_in : public map_submaps, public stand_in {
 public:
  map_submaps_stand_in() : stand_in("map view -> submap list") {}
  void select_submap(uint8_t) override {}
};

class map_picture_stand_in : public map_picture_source, public stand_in {
 public:
  map_picture_stand_in() : stand_in("map view -> map window pictures") {}
  const QImage* picture(map_picture) override { return nullptr; }
};

// The map view's links; each holds its stand-in until the wiring plugs the real one.
struct map_view_links {
  map_device_list* devices = &shared_stand_in<map_device_list_stand_in>();
  map_floors* floors = &shared_stand_in<map_floors_stand_in>();
  map_window_link* window = &shared_stand_in<map_window_stand_in>();
  map_picture_source* pictures = &shared_stand_in<map_picture_stand_in>();
  map_submaps* submaps = &shared_stand_in<map_submaps_stand_in>();
};

}  // namespace vz
