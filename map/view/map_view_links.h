// What the map view needs of the areas around it: the device list (which devices exist,
// their state and type), the map window (modifier keys, hints, notices, the background and
// its tint), the floors with their floor plans, the submap list, the modem on the port and
// the map window's pictures. Until the
// wiring plugs the real ones, the stand-ins below answer that nothing exists: no device is
// shown, no window asks for anything, no floor plan is drawn.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/state/stand_ins.h"
#include "base/util/colors.h"
#include "base/util/vector_3d.h"
#include "map/engine/map_view_transform.h"
#include "map/view/drawitems_list.h"
#include "map/view/map_freeze_actions.h"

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

  // What the drawing of the device reads of its record.
  int32_t type_code = -1;       // the device-type code; -1 when unknown
  bool blinking = false;        // its blink-until time lies ahead, or it has no connection
  bool nailed_to_floorplan = false;
  bool nailed_to_ether = false;
  bool imu_state_ok = true;
  int32_t first_fail_level = 0;   // 0..3
  int32_t second_fail_level = 0;  // 0..3, mobile beacons
  // How far each fail state is into its last stretch before "lost": the icon and the labels
  // fade by it while the level is 2.
  float first_fail_fade = 0, second_fail_fade = 0;
  bool role_flag = false;
  color_t map_colour = 0x008000;     // the icon colour the record gives its kind
  color_t device_colour = 0xFF0000;  // the device's own colour (mobile beacons)
  bool controls_robot = false;
  color_t robot_colour = 0x00FF00;
  int32_t ext_ctrl_mode = 0;
  int32_t pairing_mode = 0;
  int32_t paired_address = -1;
  bool loc_against_center = false;
  int32_t rotation_deg = 360;  // "Rotation, degrees"; 360 or more: none
  bool imu_drawing = false;    // "Virtual pen drawing"
  int32_t imu_draw_mode = 0;
  int32_t imu_draw_rad_cm = 5, imu_erase_rad_cm = 5;
  std::string name;             // UTF-8
  int32_t channel_count = 1;
  // The device reports ultrasound channels: the item of channel k shows while bit k is set.
  bool channel_mask_capable = false;
  uint8_t channel_mask = 0xFF;
  bool selected = false;
  // The operator's "Show this on map" choice for the address.
  bool shown_on_map = true;
  // The telemetry rows: the signal level (dBm), the supply voltage (V) and the seconds since
  // the device's time row last changed (-1: never).
  bool rssi_known = false;
  int32_t rssi_dbm = 0;
  bool vcc_known = false;
  double vcc_v = 0;
  int32_t time_row_age_s = -1;
  bool coordinates_blue = false;  // the state-data flag after the two inertial ones
  int32_t tdma_slot = 0, tdma_slots = 0;
  bool helper_beacon = false;
  bool ctrl_rovik = false;  // a robot's row: it is driven through a mobile beacon
  // The receiver's amplitude, threshold and zero level (admin texts).
  int32_t rx_amplitude = 0, rx_threshold = 0, rx_zero = 0;

  // Pairs: the pair base (metres), the newer device family, and whether a tarnex modem
  // reported the device.
  double pair_base = 0;
  bool new_gen = false;
  bool tarnex_report = false;
  // Whether a mobile beacon may be drawn: its initialisation is confirmed, it is ready, it
  // has a connection and no answer is overdue.
  bool init_confirmed = true;
  bool ready = true;
  bool no_connection = false;
  bool answer_overdue = false;
  // The beacon is the reference of a cluster of the map-build assistant.
  bool reference_beacon = false;
  // Device 0's rows of the quality-dependent track dot size: on, the largest radius (cm),
  // the size and the colour coefficients.
  bool quality_dot_size = false;
  int32_t quality_dot_max_cm = 0;
  double quality_dot_size_coef = 0, quality_dot_colour_coef = 0;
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
  // A position pack's verdict on the device's two fail states (the second only for
  // beacons and mobile beacons, -1 otherwise): true is a good mark.
  virtual void set_fail_marks(int32_t address, bool first_good, int second_good) = 0;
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
  // The floors filter shows a height (millimetres).
  virtual bool z_range_visible(int32_t z_mm) = 0;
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
  // The submap's colour word; false when the list holds no submap of the number.
  virtual bool submap_colour(int number, color_t& out) = 0;
  // The mobile beacon a submap holding the beacon is attached to; 0 none.
  virtual int32_t attached_rovik_of(int32_t beacon) = 0;
  // The submap filter of the list lets the beacon show.
  virtual bool beacon_passes_filter(int32_t address) = 0;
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
  // The AI track-record window is shown and does not record: live fixes leave no dots.
  virtual bool ai_track_window_blocks() = 0;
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

// What the device drawing asks beyond the device record: the kind of modem, the modes of
// the map window and the main menu.
class map_draw_rules {
 public:
  virtual ~map_draw_rules() = default;
  // Device 0 is a tarnex modem.
  virtual bool tarnex_system() = 0;
  // Coordinates with 3 decimals instead of 2.
  virtual bool highres_mode() = 0;
  // The main menu's "Cases of triples coordinates".
  virtual bool triple_cases_on() = 0;
  // The map window hides the address.
  virtual bool hidden_by_window(int32_t address) = 0;
  // An active RHU unit is in the device list.
  virtual bool rhu_active() = 0;
  // The map window shows sleeping mobile beacons.
  virtual bool show_sleeping_roviks() = 0;
  // A serial stream is active.
  virtual bool serial_stream_active() = 0;
  // How much of a robot the map shows (the device list's robot display level): from 2 a
  // device that drives a robot shows no labels, from 3 nothing at all.
  virtual int32_t robot_display_level() = 0;
};

// A two-beacon submap as its link on the map reads it.
struct map_submap_link {
  uint8_t number = 0;
  std::string name;
  int32_t from = -1, to = -1;  // the link's two ends
  std::vector<int32_t> members;
  // Stationary beacons among the members: awake ones, and all of them.
  int32_t awake_beacons = 0, beacon_units = 0;
  bool in_use = true, hidden = false, mirrored = false;
  uint8_t line_style = 0;  // the submap's draw state as a line style
  int32_t emphasis = 1;    // line width: 2 for the selected submap
  // A one-beacon submap's line: direction in hundredths of a degree, length in metres.
  int32_t direction = 0;
  double line_length = 0;
};

class map_submap_links {
 public:
  virtual ~map_submap_links() = default;
  virtual int32_t link_count() = 0;
  // False for an index past the list.
  virtual bool link(int32_t index, map_submap_link& out) = 0;
  // The stored position of the submap's *to* end.
  virtual void store_to_position(uint8_t number, const tvector_3d& p) = 0;
  virtual tvector_3d to_position(uint8_t number) = 0;
  virtual void set_label_anchor(uint8_t number, float x, float y) = 0;
};

// A picture stretched between two paired mobile beacons, rendered into a grid of colour
// words at an angle (from the asking beacon towards its partner) and a length in pixels, in
// a view turned by its plane angle.
struct rovik_picture_grid {
  int32_t left = 0, top = 0;  // the grid's offset from the placing point, pixels
  int32_t width = 0, height = 0;
  std::vector<color_t> cells;  // row by row
};

class map_rovik_picture {
 public:
  virtual ~map_rovik_picture() = default;
  // Pixels between the two anchor pixels times the percent / 100; -1 when unset.
  virtual double anchor_length() = 0;
  virtual color_t transparent_colour() = 0;
  // 0: opaque; else the percentage blended with the pixel beneath.
  virtual int32_t opacity() = 0;
  virtual void render(double angle_deg, double length_px, double plane_angle_deg, rovik_picture_grid& out) = 0;
};

// What a press on a device item starts in the map window and the device list.
class map_device_actions {
 public:
  virtual ~map_device_actions() = default;
  // The map tools' drag of a beacon (mode 0) or of a per-submap position (mode 1).
  virtual void start_beacon_drag(int32_t address, int32_t mode, int32_t submap_index) = 0;
  // The map window remembers the pressed item and the time.
  virtual void remember_pressed(int32_t address) = 0;
  virtual void set_clicked(int32_t address) = 0;
  virtual bool map_move_pending() = 0;
  // A pending map move, a device-list edit flag or the edit window open.
  virtual bool map_edit_state() = 0;
  virtual void set_edit_address(int32_t address) = 0;
  virtual void note_device_press(int32_t address) = 0;
  virtual void select_device(int32_t address) = 0;
  // Pixel of the map panel.
  virtual void open_device_popup(int32_t address, int32_t x, int32_t y) = 0;
  // The robot record of the address; false when none.
  virtual bool robot_of(int32_t address) = 0;
  // Robot path points are edited and Shift or Alt is held: robots are not selected.
  virtual bool robot_selection_blocked() = 0;
  // Selects the robot, shows its button, clears the submap and zone selections and turns
  // to robot path editing.
  virtual void select_robot(int32_t robot_address) = 0;
  virtual void open_robot_popup(int32_t robot_address, int32_t x, int32_t y) = 0;
  // The map window's beacon pick: 0 idle, 1..3 waiting for the first..third beacon.
  virtual int32_t beacon_pick_state() = 0;
  virtual void beacon_pick(int32_t radio_address) = 0;
  // The robot short-info popup: held open by the operator; shown for a robot's record.
  virtual bool robot_short_info_held() = 0;
  virtual void show_robot_short_info(int32_t address, int32_t x, int32_t y) = 0;
  // ---- drags of beacons and submaps, as the device items draw them ----
  // The item is the beacon being dragged: it is drawn green at its drag position.
  virtual bool dragged_item(int32_t address, int32_t key) = 0;
  // Where a device moved by a pending drag or turn of submaps shows (screen pixels);
  // false when it does not move.
  virtual bool pending_screen_point(int32_t address, const tvector_3d& map_point, double& x, double& y) = 0;
};

class map_device_list_stand_in : public map_device_list, public stand_in {
 public:
  map_device_list_stand_in() : stand_in("map view -> device list") {}
  bool exists() override { return false; }
  bool device_state(int32_t, map_device_state&) override { return false; }
  bool selected_is_modem() override { return false; }
  void device_left_map(int32_t) override {}
  void set_fail_marks(int32_t, bool, int) override {}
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
  bool z_range_visible(int32_t) override { return true; }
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
  bool submap_colour(int, color_t&) override { return false; }
  int32_t attached_rovik_of(int32_t) override { return 0; }
  bool beacon_passes_filter(int32_t) override { return true; }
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
  // For an implementation that serves some of the rules: the name says which still stand in.
  explicit map_position_rules_stand_in(std::string name) : stand_in(std::move(name)) {}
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
  bool ai_track_window_blocks() override { return false; }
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

class map_draw_rules_stand_in : public map_draw_rules, public stand_in {
 public:
  map_draw_rules_stand_in() : stand_in("map view -> drawing modes of the modem and the map window") {}
  bool tarnex_system() override { return false; }
  bool highres_mode() override { return false; }
  bool triple_cases_on() override { return false; }
  bool hidden_by_window(int32_t) override { return false; }
  bool rhu_active() override { return false; }
  bool show_sleeping_roviks() override { return true; }
  bool serial_stream_active() override { return false; }
  int32_t robot_display_level() override { return 0; }
};

class map_submap_links_stand_in : public map_submap_links, public stand_in {
 public:
  map_submap_links_stand_in() : stand_in("map view -> submap links") {}
  int32_t link_count() override { return 0; }
  bool link(int32_t, map_submap_link&) override { return false; }
  void store_to_position(uint8_t, const tvector_3d&) override {}
  tvector_3d to_position(uint8_t) override { return {}; }
  void set_label_anchor(uint8_t, float, float) override {}
};

class map_device_actions_stand_in : public map_device_actions, public stand_in {
 public:
  map_device_actions_stand_in() : stand_in("map view -> device presses: drags, popups, selection, beacon pick") {}
  void start_beacon_drag(int32_t, int32_t, int32_t) override {}
  void remember_pressed(int32_t) override {}
  void set_clicked(int32_t) override {}
  bool map_move_pending() override { return false; }
  bool map_edit_state() override { return false; }
  void set_edit_address(int32_t) override {}
  void note_device_press(int32_t) override {}
  void select_device(int32_t) override {}
  void open_device_popup(int32_t, int32_t, int32_t) override {}
  bool robot_of(int32_t) override { return false; }
  bool robot_selection_blocked() override { return false; }
  void select_robot(int32_t) override {}
  void open_robot_popup(int32_t, int32_t, int32_t) override {}
  int32_t beacon_pick_state() override { return 0; }
  void beacon_pick(int32_t) override {}
  bool robot_short_info_held() override { return false; }
  void show_robot_short_info(int32_t, int32_t, int32_t) override {}
  bool dragged_item(int32_t, int32_t) override { return false; }
  bool pending_screen_point(int32_t, const tvector_3d&, double&, double&) override { return false; }
};

// The pictures of mobile beacons: none until the map data plugs them.
class map_rovik_pictures {
 public:
  virtual ~map_rovik_pictures() = default;
  virtual map_rovik_picture* picture_of(int32_t address) = 0;
};

class map_rovik_pictures_stand_in : public map_rovik_pictures, public stand_in {
 public:
  map_rovik_pictures_stand_in() : stand_in("map view -> pictures of mobile beacons") {}
  map_rovik_picture* picture_of(int32_t) override { return nullptr; }
};

// What the map's wake and search buttons start in the map window.
class map_control_actions {
 public:
  virtual ~map_control_actions() = default;
  // Device 0 exists and is a modem: only then are the buttons drawn.
  virtual bool modem_on_port() = 0;
  // The map's wake state for this frame (0 asleep .. 4 silent; -1 none) with the name of
  // the first silent device and their count, and the running transition (0 none, 1
  // waking, 2 going to sleep), which ends here when its goal is seen.
  virtual int wake_frame(int& transition, std::string& silent_name, int& silent_count) = 0;
  virtual void wake_press() = 0;
  virtual void search_press() = 0;
};

class map_control_actions_stand_in : public map_control_actions, public stand_in {
 public:
  map_control_actions_stand_in() : stand_in("map view -> map window: wake and beacon search") {}
  bool modem_on_port() override { return false; }
  int wake_frame(int& transition, std::string&, int&) override {
    transition = 0;
    return -1;
  }
  void wake_press() override {}
  void search_press() override {}
};

// Where every fix offered to a device item is counted, and where a fresh ultrasound fix of a
// mobile beacon feeds the on-device recorder's motion measure.
class map_position_feed {
 public:
  virtual ~map_position_feed() = default;
  // mobile: the item is a mobile beacon; ultrasound: a stream fix; status_bit3: bit 3 of
  // its status byte; special: its special colour index (0 none).
  virtual void count(bool mobile, bool ultrasound, bool inertial, bool status_bit3, bool not_current,
                     int special) = 0;
  virtual void motion_check(int32_t address, double x, double y) = 0;
  // A map file is being loaded: its fixes feed no motion measure.
  virtual bool map_file_loading() = 0;
};

class map_position_feed_stand_in : public map_position_feed, public stand_in {
 public:
  map_position_feed_stand_in() : stand_in("map view -> curve feed counters and recorder motion") {}
  void count(bool, bool, bool, bool, bool, int) override {}
  void motion_check(int32_t, double, double) override {}
  bool map_file_loading() override { return false; }
};

// What the track dots read of the live tracks: their fixes, the curve pick and the log
// player that interrupt the live drawing, and the inertial post-processing. Ticks are the
// live data's millisecond ticks, fix times the modem clock's milliseconds.
class map_track_facts {
 public:
  virtual ~map_track_facts() = default;
  virtual uint64_t tick_ms() = 0;
  virtual bool curve_pick_active() = 0;
  virtual bool log_player_active() = 0;
  // The newest track fix of the address: its modem time (0 unknown) and arrival tick.
  virtual bool last_track_fix(int32_t address, int64_t& device_time, uint64_t& arrival_tick) = 0;
  virtual bool track_fix_fresh(int32_t address) = 0;
  virtual bool post_processing_enabled() = 0;
  // The address has post-processed samples; the newest fix time among them.
  virtual bool post_processed_track(int32_t address, uint64_t& newest_fix) = 0;
  virtual bool fix_buffer_covers(int32_t address, uint64_t fix_time) = 0;
};

class map_track_facts_stand_in : public map_track_facts, public stand_in {
 public:
  map_track_facts_stand_in() : stand_in("map view -> live tracks for the track dots") {}
  uint64_t tick_ms() override;
  bool curve_pick_active() override { return false; }
  bool log_player_active() override { return false; }
  bool last_track_fix(int32_t, int64_t&, uint64_t&) override { return false; }
  bool track_fix_fresh(int32_t) override { return false; }
  bool post_processing_enabled() override { return false; }
  bool post_processed_track(int32_t, uint64_t&) override { return false; }
  bool fix_buffer_covers(int32_t, uint64_t) override { return false; }
};

// The main stream processor's last heading payload: a device address, the heading of the
// pair it leads (degrees) and one status byte for each of the next two addresses (bit 0:
// the left half of its microphones valid, bit 1 the right half).
struct map_heading_payload {
  int32_t address = -1;
  double heading_deg = 0;
  std::array<uint8_t, 2> next_states{};
};

class map_heading_source {
 public:
  virtual ~map_heading_source() = default;
  // False unless the processor received its heading payload within the last 5 s.
  virtual bool heading_payload(map_heading_payload& out) = 0;
};

class map_heading_source_stand_in : public map_heading_source, public stand_in {
 public:
  map_heading_source_stand_in() : stand_in("map view -> main stream processor's heading payload") {}
  bool heading_payload(map_heading_payload&) override { return false; }
};

// The robot a pair of mobile beacons carries, as its payload handler reports it.
struct map_robot_body {
  // The model's body lies centred on the pair's base line (the beacons sit in its middle).
  bool centred_on_base = false;
  double left_speed = 0, right_speed = 0;  // m/s
};

// One range sensor of a robot: where it sits on the body (world metres), the way it looks
// (degrees from the body's heading; kRangeSensorLooksDown for a sensor that looks at the
// floor), its reading and whether it has one, and whether it is the obstacle sensor.
inline constexpr double kRangeSensorLooksDown = 1000;
struct map_range_sensor {
  tvector_3d place;
  double direction_deg = 0;
  double reading_mm = 0;
  bool no_reading = false;
  bool marked = false;
};

class map_robot_payloads {
 public:
  virtual ~map_robot_payloads() = default;
  // The robot payload handler of the device; false when it has none.
  virtual bool robot_body(int32_t address, map_robot_body& out) = 0;
  // The range sensors about the body whose corners C1 to C4 (world metres) are given: C4
  // to C3 the front edge, C1 to C2 the rear edge.
  virtual void range_sensors(int32_t address, const std::array<tvector_3d, 4>& corners,
                             std::vector<map_range_sensor>& out) = 0;
};

class map_robot_payloads_stand_in : public map_robot_payloads, public stand_in {
 public:
  map_robot_payloads_stand_in() : stand_in("map view -> robot payloads: bodies, wheel speeds, range sensors") {}
  bool robot_body(int32_t, map_robot_body&) override { return false; }
  void range_sensors(int32_t, const std::array<tvector_3d, 4>&, std::vector<map_range_sensor>& out) override {
    out.clear();
  }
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
  map_draw_rules* draw_rules = &shared_stand_in<map_draw_rules_stand_in>();
  map_submap_links* submap_links = &shared_stand_in<map_submap_links_stand_in>();
  map_device_actions* actions = &shared_stand_in<map_device_actions_stand_in>();
  map_rovik_pictures* rovik_pictures = &shared_stand_in<map_rovik_pictures_stand_in>();
  map_control_actions* controls = &shared_stand_in<map_control_actions_stand_in>();
  map_position_feed* feed = &shared_stand_in<map_position_feed_stand_in>();
  map_track_facts* track_facts = &shared_stand_in<map_track_facts_stand_in>();
  map_freeze_actions* freeze = &shared_stand_in<map_freeze_actions_stand_in>();
  map_heading_source* heading = &shared_stand_in<map_heading_source_stand_in>();
  map_robot_payloads* robot_payloads = &shared_stand_in<map_robot_payloads_stand_in>();
};

}  // namespace vz
