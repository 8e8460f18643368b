// What the map view needs of the areas around it: the device list (which devices exist,
// their state and type), the map window (modifier keys, hints, notices, the background and
// its tint), the floors with their floor plans, the submap list, the modem on the port and
// the map window's pictures. Until the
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
  // What the position updates read of the device record.
  bool identified = true;   // its identification reads are done
  bool robot = false;       // the record is a robot's
  bool imu_sensor = false;  // an inertial sensor, never given track dots
  bool drives_robot = false;
  color_t marker_colour = 0xFF0000;
  int32_t location_mode = 0;  // 2: the device keeps its position itself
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

// The main submap list as the map's buttons and double click use it; submap numbers, -1
// for none.
class map_submaps {
 public:
  virtual ~map_submaps() = default;
  virtual bool exists() = 0;
  virtual int selected() = 0;
  virtual int count() = 0;
  virtual int first() = 0;
  virtual bool has(int number) = 0;
  // The whole map is frozen; a submap is locked.
  virtual bool frozen() = 0;
  virtual bool locked(int number) = 0;
  virtual bool mirror(int number) = 0;
  virtual void set_mirror(int number, bool on) = 0;
  virtual bool service_zone_mirror(int number) = 0;
  virtual void set_service_zone_mirror(int number, bool on) = 0;
  virtual bool beacons_on_top(int number) = 0;
  virtual void set_beacons_on_top(int number, bool on) = 0;
  // Two submaps are chosen for showing a position in two.
  virtual void fill_shown_pair() = 0;
  // Nothing when the list holds no submap of the number.
  virtual void select_submap(uint8_t number) = 0;
};

// The modem on the port (device 0) as the map's buttons change it, and the action log.
class map_modem {
 public:
  virtual ~map_modem() = default;
  virtual bool exists() = 0;
  virtual bool is_active_modem() = 0;
  virtual bool map_mirror() = 0;
  virtual void set_map_mirror(bool on) = 0;
  virtual void write_submap_params() = 0;
  virtual void write_router_params() = 0;
  virtual void send_submap_command(int command, int number) = 0;
  // A position is shown in two submaps.
  virtual bool two_submap_mode() = 0;
  virtual void set_two_submap_mode(bool on) = 0;
  virtual void action_log(const std::string& text, int number, bool value) = 0;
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
  // A notice over the map: text, seconds, colour word, font size.
  virtual void show_notice(const std::string& text, int seconds, color_t colour, int size) = 0;
  // Shows or withdraws (only its own) hint of an on-map item.
  virtual void show_map_hint(bool show, const std::string& text, int hint_id) = 0;
  virtual void cancel_map_hint() = 0;
  virtual bool left_button_down() = 0;
  // The floor-plan layer is made again at the next frame, for a wheel step.
  virtual void request_floor_plan_rebuild(int step) = 0;
};

// What the position updates of the device items and the polled coordinates ask of the
// device list, the modem (device 0) and the windows around the map.
class map_position_rules {
 public:
  virtual ~map_position_rules() = default;
  // The device's position hold time runs; once it has passed, the answer clears it.
  virtual bool position_hold(int32_t address) = 0;
  // The device's coordinates row, in millimetres.
  virtual void write_coordinates_row(int32_t address, int32_t x_mm, int32_t y_mm) = 0;
  // Device 0's tracking quality threshold (%) and its track show mode (0: orange dots for
  // low quality, else high quality dots only).
  virtual int32_t quality_threshold() = 0;
  virtual int32_t track_show_mode() = 0;
  // Device 0 is the modem whose inertial fixes are taken / the one with position outputs.
  virtual bool inertial_fixes_accepted() = 0;
  virtual bool position_outputs_modem() = 0;
  // The modem computes positions per submap.
  virtual bool submap_mode_on() = 0;
  // A pack must not be applied now: the map has a pending move, the submaps were written
  // less than 1 s ago, the inertial post-processing runs, or the modem never sends packs.
  virtual bool coordinates_pack_blocked() = 0;
  virtual bool map_build_assistant_visible() = 0;
  // The main window's "Ultrasound sand" menu item is checked: mobile beacons leave tracks.
  virtual bool ultrasound_sand() = 0;
  // The modem's position of the device may be used (-1: any device).
  virtual bool position_usable(int32_t address) = 0;
  virtual bool beacon_in_any_submap(int32_t address) = 0;
  // The modem's clock in Unix milliseconds, when it can be estimated.
  virtual bool modem_clock_ms(int64_t& out) = 0;
  // Which track layers the map hides: 0 none, 1 inertial, 2 ultrasound, 3 both.
  virtual int32_t track_mode() = 0;
  // The colour of a fix marked as a smoothed player position.
  virtual color_t smooth_track_colour() = 0;
  // Inertial tracks are coloured by the profile of the fix.
  virtual bool track_colour_by_profile() = 0;
};

// Where a fix goes besides the map: the position outputs and the user payload monitor.
class map_position_outputs {
 public:
  virtual ~map_position_outputs() = default;
  virtual void rovik_position(int32_t address, float x, float y, float z, uint32_t status, uint32_t angle) = 0;
  // Address in the low byte, quality in the high one.
  virtual void quality(uint16_t word) = 0;
  virtual void beacon_position(int32_t address, float x, float y, float z, uint32_t status) = 0;
  // A pack's user payload; at most 127 bytes.
  virtual void user_payload(const uint8_t* data, int32_t length) = 0;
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

class map_view_window_stand_in : public map_window_link, public stand_in {
 public:
  map_view_window_stand_in() : stand_in("map view -> map window") {}
  bool exists() override { return false; }
  bool shift_pressed() override { return false; }
  bool ctrl_pressed() override { return false; }
  bool panning() override { return false; }
  color_t background_colour() override { return 0xFFFFFF; }
  void set_view_plane_tint(color_t) override {}
  void view_plane_notice(const std::string&) override {}
  void show_map_hint(bool, const std::string&, int) override {}
  void show_notice(const std::string&, int, color_t, int) override {}
  void cancel_map_hint() override {}
  bool left_button_down() override { return false; }
  void request_floor_plan_rebuild(int) override {}
};

class map_submaps_stand_in : public map_submaps, public stand_in {
 public:
  map_submaps_stand_in() : stand_in("map view -> submap list") {}
  bool exists() override { return false; }
  int selected() override { return -1; }
  int count() override { return 0; }
  int first() override { return -1; }
  bool has(int) override { return false; }
  bool frozen() override { return false; }
  bool locked(int) override { return false; }
  bool mirror(int) override { return false; }
  void set_mirror(int, bool) override {}
  bool service_zone_mirror(int) override { return false; }
  void set_service_zone_mirror(int, bool) override {}
  bool beacons_on_top(int) override { return true; }
  void set_beacons_on_top(int, bool) override {}
  void fill_shown_pair() override {}
  void select_submap(uint8_t) override {}
};

class map_modem_stand_in : public map_modem, public stand_in {
 public:
  map_modem_stand_in() : stand_in("map view -> modem on the port, action log") {}
  bool exists() override { return false; }
  bool is_active_modem() override { return false; }
  bool map_mirror() override { return false; }
  void set_map_mirror(bool) override {}
  void write_submap_params() override {}
  void write_router_params() override {}
  void send_submap_command(int, int) override {}
  bool two_submap_mode() override { return false; }
  void set_two_submap_mode(bool) override {}
  void action_log(const std::string&, int, bool) override {}
};

class map_position_rules_stand_in : public map_position_rules, public stand_in {
 public:
  map_position_rules_stand_in() : stand_in("map view -> position rules of the device list and modem") {}
  bool position_hold(int32_t) override { return false; }
  void write_coordinates_row(int32_t, int32_t, int32_t) override {}
  int32_t quality_threshold() override { return 0; }
  int32_t track_show_mode() override { return 0; }
  bool inertial_fixes_accepted() override { return false; }
  bool position_outputs_modem() override { return false; }
  bool submap_mode_on() override { return false; }
  bool coordinates_pack_blocked() override { return false; }
  bool map_build_assistant_visible() override { return false; }
  bool ultrasound_sand() override { return true; }
  bool position_usable(int32_t) override { return true; }
  bool beacon_in_any_submap(int32_t) override { return true; }
  bool modem_clock_ms(int64_t&) override { return false; }
  int32_t track_mode() override { return 0; }
  color_t smooth_track_colour() override { return 0x808080; }
  bool track_colour_by_profile() override { return false; }
};

class map_position_outputs_stand_in : public map_position_outputs, public stand_in {
 public:
  map_position_outputs_stand_in() : stand_in("map view -> position outputs and payload monitor") {}
  void rovik_position(int32_t, float, float, float, uint32_t, uint32_t) override {}
  void quality(uint16_t) override {}
  void beacon_position(int32_t, float, float, float, uint32_t) override {}
  void user_payload(const uint8_t*, int32_t) override {}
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
  map_window_link* window = &shared_stand_in<map_view_window_stand_in>();
  map_picture_source* pictures = &shared_stand_in<map_picture_stand_in>();
  map_submaps* submaps = &shared_stand_in<map_submaps_stand_in>();
  map_modem* modem = &shared_stand_in<map_modem_stand_in>();
  map_position_rules* positions = &shared_stand_in<map_position_rules_stand_in>();
  map_position_outputs* outputs = &shared_stand_in<map_position_outputs_stand_in>();
};

}  // namespace vz
