// The two tables painted over the map's top left corner and what a press on them does,
// without widgets: the distance table of the current submap (the ultrasound distances
// between its beacons, in pages of ten mobile-beacon rows) and the no-service table (which
// submap serves which mobile beacon). The map data they show lives elsewhere and is reached
// through map_tables_data; until it exists the stand-in has no submap and no table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/state/stand_ins.h"

namespace vz {

// ---- Distance-table page mode ----
// 0..25: page 1..26 of ten mobile-beacon rows; 1000: mobile beacons hidden; 1001: the table
// collapsed to its corner cell.
constexpr int kDistanceHideMobile = 1000, kDistanceCollapsed = 1001;
int distance_page_count(int rows);
// The corner press: next page, from the last page to 1000, then 1001, then page 0.
int next_distance_mode(int mode, int rows);
// The distance table's page menu (a right press on its corner cell): the page items shown
// (at most 26) and which item is checked.
struct distance_page_menu {
  int pages = 0;
  int checked_page = -1;  // -1: no page item checked
  bool hide_mobile = false, hide_all = false;
};
distance_page_menu distance_page_menu_for(int mode, int rows);
// A mobile-beacon row numbered k (1-based) is on page p when 10p < k <= 10p + 10.
bool on_distance_page(int k, int page);
// The corner cell's text: "HMOB" while mobile beacons are hidden, else "P" and the page in
// two digits.
std::string distance_corner_text(int mode);

// ---- Cell geometry (panel pixels; presses are strictly inside) ----
struct cell_rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool holds(int x, int y) const { return x > left && x < right && y > top && y < bottom; }
};
// The distance table's cell of column c and row r; compact: device 0's compact-table row.
cell_rect distance_cell_rect(int c, int r, bool compact);
bool in_distance_corner(int x, int y, bool compact);
// The no-service table's cell; list_exists: the device list exists (else the pitch is 1).
cell_rect noservice_cell_rect(int c, int r, bool list_exists);
bool in_noservice_corner(int x, int y);

// ---- Which rows and columns the distance table draws ----
// One row of the distance-table store (its rows and columns are the same devices).
struct distance_table_row {
  int32_t address = 0;
  bool exists = false;      // the device record exists
  bool shown = true;        // the row's show flag
  bool mobile = false;      // a mobile beacon
  bool member = false;      // a stationary beacon of the current submap
  bool sleeping = false;
  bool receiver_only = false;
};
// Submap notice states: 0 none, 1 all distances complete, 2 incomplete, 3 one member beacon,
// 4 no member beacon, 5 sleeping members.
struct distance_plan {
  int n = 0;                       // table size, header included
  bool shown = false;
  int notice_state = 0;
  std::string sleeping_members;    // their addresses joined by ", "
  int mobile_rows = 0;             // mobile beacons in the table (the pages count them)
  int awake_rovik_rows = 0;
  std::vector<int> rows, columns;  // drawn table indexes; entry 0 is the header (index 0)
};
// mobile_columns: device 0 has reported positions in the stream.
distance_plan plan_distance_table(const std::vector<distance_table_row>& rows, int mode, bool mobile_columns);

// ---- What the tables read and change of the map data ----
struct distance_pair_state {
  bool frozen = false, excluded = false, cleared = false;
};
// One data cell as the distance-table store gives it (colours 0x00BBGGRR).
struct distance_cell_info {
  uint32_t colour = 0xFFFFFF;
  std::string text;
  double metres = 0;  // 0: no distance
  bool has_distance = false, excluded = false, foreign = false;  // foreign: different, not neighbouring submaps
  bool stale = false;   // no time stamp or older than 10 s
  bool old_data = false;  // either awake device's distances are over 40 s old: the text blinks
  bool no_text = false;   // the column device is a robot or hides its distances
};
constexpr uint32_t kDistanceRed = 0x0000FF;
enum class no_service_flag { unknown, served, not_served };
enum class distance_op { freeze, freeze_average, unfreeze, toggle_use, freeze_all, unfreeze_all, toggle_clear };
struct noservice_cell_info {
  no_service_flag flag = no_service_flag::unknown;
  bool waiting = false;  // a change waits to be written
};
class map_tables_data {
 public:
  virtual ~map_tables_data() = default;
  virtual bool current_submap() = 0;
  virtual bool current_submap_frozen() = 0;
  // The device at a radio address exists / is a mobile beacon.
  virtual bool device_exists(int32_t address) = 0;
  virtual bool is_mobile_beacon(int32_t address) = 0;
  // Selects the pair for the operations below and reads its state.
  virtual distance_pair_state select_pair(int32_t row_address, int32_t column_address) = 0;
  // Every row and column of the distance table is evaluated again at the next paint.
  virtual void show_all() = 0;
  // The no-service flag of a mobile beacon (column device) for a submap: toggled, copied
  // into the device's pending set and queued for writing. False when the device has no set.
  virtual bool toggle_no_service(int32_t device_address, int submap) = 0;

  // The distance table may show: switched on, outside player mode, the device list there,
  // device 0 a modem and the map-build assistant closed.
  virtual bool distance_table_enabled() = 0;
  virtual bool compact_table() = 0;
  virtual bool device0_streams_positions() = 0;
  // The store's rows (table index 1 onwards) and one data cell.
  virtual std::vector<distance_table_row> distance_rows() = 0;
  virtual distance_cell_info distance_cell(int32_t row_address, int32_t column_address) = 0;
  // The no-service table may show (device 0 a modem, no submap selected, its view on).
  virtual bool noservice_enabled() = 0;
  virtual std::vector<int32_t> noservice_devices() = 0;  // mobile beacons, own-port units left out
  virtual std::vector<int> submaps() = 0;                // the main list's submap numbers
  virtual noservice_cell_info noservice_cell(int32_t device_address, int submap) = 0;
  // The program is busy: "wait" texts are left out.
  virtual bool busy() = 0;
  // The distance popup's operations on the selected pair (freezing goes through the modem).
  virtual void pair_operation(distance_op op) = 0;
  virtual void set_pair_distance(double metres) = 0;
};

class map_tables_data_stand_in : public map_tables_data, public stand_in {
 public:
  map_tables_data_stand_in() : stand_in("map tables -> map data") {}
  bool current_submap() override { return false; }
  bool current_submap_frozen() override { return false; }
  bool device_exists(int32_t) override { return false; }
  bool is_mobile_beacon(int32_t) override { return false; }
  distance_pair_state select_pair(int32_t, int32_t) override { return {}; }
  void show_all() override {}
  bool toggle_no_service(int32_t, int) override { return false; }
  bool distance_table_enabled() override { return false; }
  bool compact_table() override { return false; }
  bool device0_streams_positions() override { return false; }
  std::vector<distance_table_row> distance_rows() override { return {}; }
  distance_cell_info distance_cell(int32_t, int32_t) override { return {}; }
  bool noservice_enabled() override { return false; }
  std::vector<int32_t> noservice_devices() override { return {}; }
  std::vector<int> submaps() override { return {}; }
  noservice_cell_info noservice_cell(int32_t, int) override { return {}; }
  bool busy() override { return false; }
  void pair_operation(distance_op) override {}
  void set_pair_distance(double) override {}
};

// What the painters left of the last paint: which tables show and who sits in their rows and
// columns.
struct map_tables_state {
  // Distance table.
  bool distance_shown = false;
  int distance_mode = 0;
  int distance_rows = 0;                 // the table's rows (for the page count)
  int distance_size = 0;                 // N: drawn rows and columns, headers included
  std::vector<int32_t> row_address;      // by drawn row (entry 0 the header)
  std::vector<int32_t> column_address;   // by drawn column
  bool compact = false;
  int notice_state = 0;             // the submap notice (see distance_plan)
  std::string sleeping_members;
  int awake_rovik_rows = 0;
  // No-service table.
  bool noservice_shown = false, noservice_expanded = false;
  bool device_list = true;
  int noservice_columns = 0, noservice_rows = 0;
  std::vector<int32_t> noservice_device;  // by column (-1: none)
  std::vector<int> noservice_submap;      // by row (-1: none)
};

enum class press_button { left, right, middle };

// What a press on the tables did.
struct table_press_result {
  bool used = false;           // click_taken and tables_on_top
  bool corner_mark = false;    // the no-service corner toggled (not used)
  bool settings_changed = false;  // the page mode changed: store it and write the settings
  bool commit_countdown = false;  // a no-service flag changed: the panel's countdown, 10 ticks
  // The distance popup for this pair, at the press point.
  std::optional<std::pair<int32_t, int32_t>> popup_pair;
};
// The tables' part of a map press. plain_right: the right button with no modifier key.
table_press_result table_press(map_tables_state& s, map_tables_data& data, int x, int y, press_button button,
                               bool plain_right);

// The distance popup's items for a pair.
struct distance_popup_items {
  std::string use_caption, clear_caption;
  bool freeze_visible = false, freeze_average_visible = false, unfreeze_visible = false, use_visible = false;
  bool set_distance_enabled = false;
};
distance_popup_items prepare_distance_popup(map_tables_data& data, int32_t row_address, int32_t column_address);

// The question of the "enter distance" item.
std::string enter_distance_prompt(int32_t row_address, int32_t column_address);

}  // namespace vz
