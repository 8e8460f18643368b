// The map window as the areas below it ask it: the device code's messages, notices, stream
// capture, robot demo and device items; the periodic checks' message lists; the main
// window's panels, messages and robot control. The window and the view are looked up at
// every call: before the window exists (and once it is gone at exit) messages go nowhere,
// or to the checks' own lists, and questions answer "no".
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "app/shell/main_window_links.h"
#include "devices/checks/check_links.h"
#include "devices/links/map_links.h"
#include "live/live_map_messages.h"
#include "live/player/player_window.h"
#include "map/data/map_state_history.h"
#include "map/editors/polygon_points.h"

namespace vz {

class Tvodudoduz_graph_form;
class trobot_map_view;
class trobots_list;

using map_form_getter = Tvodudoduz_graph_form* (*)();
using map_view_getter = trobot_map_view* (*)();

// The left edge of the window's page control of the submap tabs or of the super-map's
// tiles (map image pixels); -1 without a window.
int map_window_page_left(Tvodudoduz_graph_form* form, bool maps);

// What the device code asks of the map window, every call answered here. The beacon
// hold-off is taken and holds nothing back (the wiring notes it as standing in).
class map_view_link_on_map_window final : public map_view_link {
 public:
  map_view_link_on_map_window(map_form_getter form, map_view_getter view) : form_(form), view_(view) {}
  void info_message(const std::string& text, int seconds, uint32_t colour) override;
  void left_panel_message(const std::string& text, int seconds, uint32_t colour) override;
  void right_panel_message(const std::string& text, int seconds, uint32_t colour) override;
  void clear_panel_message(const std::string& text) override;
  bool floor_plan_shown() override;
  // The map's submaps have one selected: its number.
  int32_t selected_submap() override;
  bool stream_capture_on() override;
  bool robot_control_on() override;
  void request_redraw() override;
  void imu_fail_flags(bool accelerometer, bool gyroscope) override;
  // The address's entry of the map's track visibility (the operator's own choice stays in
  // the device record, which the map reads too); the map is drawn again when it changes.
  void show_on_map_flag(int32_t address, bool shown) override;
  void set_robot_demo_state(int state) override;
  void set_robot_demo_pending(double seconds) override;
  void stream_capture_off() override;
  void apply_devices_coordinates_pack(const devices_coordinates_pack& pack) override;
  void lock_side_panels() override;
  void start_stream_capture() override;
  void show_notice(const std::string& text, int seconds, uint32_t colour, int size) override;
  void unfreeze_screen() override;
  int32_t current_robot_number() override;
  void set_current_robot_number(int32_t robot_address) override;
  int32_t popup_device_address() override;
  void bring_device_to_front(int32_t address) override;
  void hide_device_item(int32_t address) override;
  void modem_modes_read() override;
  void set_beacon_hold_off(double) override {}

 private:
  map_form_getter form_;
  map_view_getter view_;
  text_message_slots info_, left_, right_;
};

// The system check's view of the map window: its two message lists, its stream capture, its
// device counters, its robot path view and the clearing of the map's tracks and marks. Until
// the window exists lists of its own take the messages.
class check_window_on_map_window final : public check_window {
 public:
  explicit check_window_on_map_window(map_form_getter form) : form_(form) {}
  tmessages_list& left() override;
  tmessages_list& right() override;
  tmessages_list& info() override;
  void render_messages() override;
  bool stream_capture_on() override;
  void show_notice(const std::string& text, int seconds, uint32_t colour, int size) override;
  bool usb_connection_missing() override;
  void show_robot_panels(bool shown) override;
  void device_counters(const std::string& awake, const std::string& active) override;
  void clear_tracks_and_marks() override;
  double view_change_time() override;
  void clear_view_change_time() override;

 private:
  map_form_getter form_;
  headless_message_lists headless_;
};

// What the main window asks of the map window; the virtual pen is the device list's.
class map_window_view_on_map_window final : public map_window_view {
 public:
  map_window_view_on_map_window(map_form_getter form, map_view_getter view, trobots_list* (*list)())
      : form_(form), view_(view), list_(list) {}
  int32_t view_plane() override;
  void post_message(int slot, const std::string& text, double seconds, uint32_t colour) override;
  void show_notice(const std::string& line1, double seconds, uint32_t colour) override;
  void redraw() override;
  void stream_capture_off() override;
  void recalc_left_buttons() override;
  void refresh_curve_buttons() override;
  void prepare_robot_control() override;
  void virtual_pen_click() override;
  bool virtual_pen_checked() override;
  bool panel_shown(int panel) override;
  void set_panel_shown(int panel, bool shown) override;

 private:
  map_form_getter form_;
  map_view_getter view_;
  trobots_list* (*list_)();
};

// The zone editors' link to the map window: its keys, its notice, its background and the
// left messages list (one line per slot), the submap list's map freeze as the map view
// reads it, and the freeze of zones and path the map's freeze button keeps in the settings.
class zone_edit_links_on_map_window final : public zone_edit_links {
 public:
  zone_edit_links_on_map_window(map_form_getter form, map_view_getter view, trobots_list* (*list)())
      : form_(form), view_(view), list_(list) {}
  bool shift_pressed() override;
  bool ctrl_pressed() override;
  bool map_frozen() override;
  bool zones_frozen() override;
  bool active_robot_exists() override;
  void show_notice(const std::string& text, int seconds, color_t colour, int size) override;
  void post_message(int slot, const std::string& text, int seconds, color_t colour) override;
  // The vertex menu is the map window's popup on the pressed point.
  void open_vertex_popup(tdrawitem_polygon_points& editor, int index) override;
  void release_ctrl_emulation() override {}
  color_t background_colour() override;

 private:
  map_form_getter form_;
  map_view_getter view_;
  trobots_list* (*list_)();
  std::map<int, std::unique_ptr<tmessages_list_item>> slots_;
};

// What the state history brings back onto the map: the waypoint path of the map view (the
// robot window, which would show its program again, does not exist yet) and its message.
class map_state_view_on_map_window final : public map_state_view {
 public:
  map_state_view_on_map_window(map_form_getter form, map_view_getter view) : form_(form), view_(view) {}
  std::vector<tmove_program_item> waypoint_path() override;
  void set_waypoint_path(const std::vector<tmove_program_item>& points) override;
  void post_message(const std::string& text, double seconds) override;
  void repaint() override;

 private:
  map_form_getter form_;
  map_view_getter view_;
};

// The map window's picture for the player window's screenshots.
class player_map_window_on_map_window final : public player_map_window {
 public:
  explicit player_map_window_on_map_window(map_form_getter form) : form_(form) {}
  bool save_map_picture(const std::string& path) override;

 private:
  map_form_getter form_;
};

}  // namespace vz
