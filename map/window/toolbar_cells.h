// The map's toolbar cells: a grid of small coloured cells in the lower left corner of the
// map that stand in for the hidden left panel's controls. This file holds what needs no
// widget: the two layouts and their rows, which cell shows and can be pressed, the order a
// press is tested in, the cells' texts and fills, their hints and the small switches the
// cells step. The window (map_window.cpp) paints the cells and runs their actions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vz {

enum class toolbar_cell : uint8_t {
  clear_map,
  dots_timeout,
  shot,
  service_zones,
  floor_plan,
  beacons,
  grid,
  axes,
  angle,
  robots_view,
  heading_look,
  beacons_view,
  curve_us0,
  curve_us1,
  curve_us2,
  curve_imu0,
  curve_imu1,
  curve_imu2,
  curve_rt0,
  curve_rt1,
  curve_rt2,
  refresh_rate,
  dot_size,
  freeze,
  waypoints,
  clock,
  robots_sound,
  stream,
  recorder_start,
  recorder_switch,
  recorder_tall,
  realtime_player,
  new_log,
  track_mode,
  transport_row,
  player,
  post_processing,
  handover,
  count
};
constexpr int kToolbarCells = int(toolbar_cell::count);

// The switch that shows a group of cells.
enum class cell_group : uint8_t { screen, visibility, track, curves, player, recorder, always, handover };

// The visibility switches as the settings hold them.
struct toolbar_switches {
  bool view_advanced = false;  // layout A
  bool all = true, screen = true, visibility = true, track = true, curves = true, player = true;
  bool recorder = true;
  bool handover_active = false;  // the hand-over with the companion viewer runs
};

constexpr int kCellWidth = 66, kCellHeight = 18, kRowPitch = 25, kColumnPitch = 73;
constexpr int kTallCellHeight = 68;

// Where the cells lie for one map height and one set of switches.
class toolbar_layout {
 public:
  toolbar_layout(int map_height, const toolbar_switches& s);
  // Layout A: the advanced view.
  bool advanced() const { return sw_.view_advanced; }
  int base() const { return base_; }
  // The cell exists in this layout (not absent, not collapsed).
  bool present(toolbar_cell c) const;
  // Present, and its group and the "all" switch are on.
  bool visible(toolbar_cell c) const;
  int left(toolbar_cell c) const;
  int top(toolbar_cell c) const;
  int height(toolbar_cell c) const;
  // The press area: the cell's inside, borders excluded.
  bool hit(toolbar_cell c, int x, int y) const;
  // The first visible cell whose press area holds the point, in the press order; the
  // transport row is one cell here (its buttons are the player's).
  std::optional<toolbar_cell> press_at(int x, int y) const;
  // The row of the location-update switch (no cell is drawn on it).
  int location_row() const { return base_ + (advanced() ? 0 : -25); }
  // A press on the location-update switch: only while the location update is by request
  // (mode 1) or triggered (mode 2).
  bool location_press(int mode, int x, int y) const;
  const toolbar_switches& switches() const { return sw_; }

 private:
  toolbar_switches sw_;
  int base_;
};

// Layout bases for a map height: A = H - 503, at least 4; B = H - 353, at least 29.
int toolbar_base(int map_height, bool advanced);

// ---- The cells' contents ----

// Track dots shown on the map: 0 both, 1 ultrasound, 2 IMU, 3 none. The right button steps
// back, any other forward.
int next_track_mode(int mode, bool right_button);
// The dot-size list's next selection (n items); none for an empty list. An index outside
// the list counts as item 0's predecessor-less start, so a forward step gives item 0.
std::optional<int> next_dot_size_index(int index, int n, bool right_button);
// The dot-size cell's text: the caption with its first letter upper-cased, "Dot 5 px" with
// no valid item.
std::string dot_size_text(const std::vector<std::string>& items, int index);

// The first active robot's sound switches, as the sound cell reads them.
struct robot_sound_facts {
  bool active_robot = false;
  bool sound_group_on = false, alarm_on = false, beep_on = false, motors_power_on = false;
};
int robots_sound_mode(const robot_sound_facts& r);

std::string roviks_view_text(int mode);
std::string paired_mics_text(int mode);
std::string location_update_mode_text(bool modem_active, int mode);

// A cell's look: text and fill (#RRGGBB); a fill of kBackgroundFill means the map background.
// Named apart from the parameter grid's cell look: two types of one name in the namespace
// give the program one of their inline destructors for both.
constexpr uint32_t kBackgroundFill = 0xFFFFFFFFu;
struct toolbar_look {
  std::string text;
  uint32_t fill = kBackgroundFill;
};
// White text on fills whose red + green + blue is below 384.
bool text_on_dark(uint32_t rgb);

// Everything the cells show, gathered by the window each paint.
struct toolbar_facts {
  int dots_timeout = 5, refresh_rate = 10;
  std::vector<std::string> dot_items;
  int dot_index = -1;
  bool frozen = false;
  bool device_list = false;
  bool service_zones_on = false, beacons_on = false, grid_on = false, axes_on = false, angle_on = false;
  bool floors_exist = false, floor_plan_shown = false;
  int robots_view = 0, beacons_view = 0;
  int rovik_look = 0;
  std::array<bool, 3> rt_curve_on{};
  std::array<int, 3> rt_curve_back{2, 3, 3}, rt_curve_forward{2, 2, 3};
  bool waypoints_visible = false, clock_shown = true;
  robot_sound_facts sound;
  bool stream_on = false, realtime_player = false;
  int track_mode = 3;
  bool player_mode = false, post_track = false;
  std::string handover_caption;
  int handover_state = 0;
  int64_t now_ms = 0;  // the millisecond clock, for the hand-over cell's blink
};
// A cell's text and fill; none for a cell that draws nothing now (the floor plan without
// its lists, the waypoints without the device list, the tall recorder cell and the transport
// row, which draw themselves).
std::optional<toolbar_look> toolbar_cell_look(toolbar_cell c, const toolbar_facts& f);

// The hint of a cell and its id; none for a cell without one.
struct cell_hint {
  int id = 0;
  std::string text;
};
struct hint_facts {
  std::vector<std::string> dot_items;
  int dot_index = -1;
  int rovik_look = 0, track_mode = 3, beacons_view = 0, robots_view = 0;
  robot_sound_facts sound;
  bool us_fallback_line = false;  // layers_us_fallback and us_fallback_stamp both on
  double us_fallback_delay_s = 0;
  std::array<int, 3> rt_curve_back{2, 3, 3}, rt_curve_forward{2, 2, 3};
  std::array<int, 3> imu_curve_smooth_ms{40, 120, 360};
  std::string handover_hint, no_track_hint;
};
std::optional<cell_hint> toolbar_cell_hint(toolbar_cell c, const hint_facts& f);

// The order the cells are painted in (the recorder cells and the transport row are drawn by
// the player's and recorder's own code at their places in it).
const std::array<toolbar_cell, kToolbarCells>& toolbar_paint_order();

}  // namespace vz
