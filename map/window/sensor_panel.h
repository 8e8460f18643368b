// The ultrasound channel panel of the selected device, at the map's top right corner: one
// column per channel, a label column, a header row and two rows of channel switches, and
// below them the receiver-mode cell. This file holds its geometry and what a press on it
// does to the device's switches, without widgets; the window paints it and hands the
// changed switches to the device through sensor_panel_device.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/state/stand_ins.h"
#include "map/window/map_tables.h"

namespace vz {

// The selected device as the panel reads it.
struct sensor_device {
  bool exists = false;
  int32_t address = 0;
  bool robot = false;
  bool identified = false;   // identification read
  bool settings_read = false;  // ultrasound settings read
  bool active = false, sleeping = false;
  bool tx_only = false;      // a transmit-only unit
  bool rx_only = false;      // a model that can only receive
  bool new_gen = false;      // a newer-generation beacon
  bool role_switchable = false;
  bool basic_variant = false;
  bool multi_head = false;   // bit 1 of the hardware code
  bool five_channels = false;
  bool paired_own = false;   // mode 0 reads "Paired"
  int role = 0;              // 0 transmitter, 1 receiver
  bool toggle_row = false;   // "Toggle TX4/TX1,2,3,5"
  std::array<bool, 5> normal{}, frozen{};
  std::array<bool, 4> rx_channel{};
  int rx_mode = 0;
  uint8_t head_mask = 0;
  // Switches with a change waiting to be written.
  std::array<bool, 5> normal_wait{}, frozen_wait{};
  std::array<bool, 4> rx_wait{};
  bool mode_pending = false;
  bool busy = false;  // the program is busy: no "wait" texts
};

// The device works as a receiver: a newer beacon whose role cannot switch or is 1.
bool works_as_receiver(const sensor_device& d);
// The panel's channel columns: 5 for a five-channel transmitter, else 4.
int sensor_channels(const sensor_device& d);
// The receiver-mode cell's step: 0, 1, 5, 7, 2, 3, 4, 0 (6 goes to 0); without Ctrl 1, 2
// and 3 are passed over.
int next_rx_mode(int mode, bool ctrl);

struct panel_geometry {
  int width = 0;  // W: the map image's width
  int channels = 4;
  int panel_width() const { return channels * 30 + 60; }
  cell_rect cell(int column, int row) const;
  cell_rect mode_cell() const;
  cell_rect role_cell() const { return cell(channels, 3); }
};

// What a press on the panel did; the window applies it.
struct sensor_press_result {
  bool used = false;          // ends the map press
  bool click_taken = false;
  bool toggle_hide_sensors = false, toggle_hide_heads = false;  // store the settings too
  bool changed = false;       // the device's switches changed: write them
  int countdown_ticks = 0;    // the parameter panel's commit countdown (0: none)
  bool stamp_mode_change = false;  // mode-change time := now + 2 s
  bool toggle_row_changed = false;
  bool role_changed = false;
  bool refresh_rx_windows = false;
  bool heads_changed = false;
  std::string message;        // for the right messages list, 5 s
  enum class logged { none, tx_sensors, mic_sensors } log = logged::none;  // the actions log's line
  std::string log_text;
  sensor_device after;        // the switches after the press
};

struct sensor_press_input {
  int x = 0, y = 0;
  bool ctrl = false;
  int interface_mode = 0;     // 0 user, 1 advanced, 2 admin
  bool full_panel_drawn = false;
  bool hide_sensors = false, hide_heads = false;
};
sensor_press_result sensor_panel_press(const sensor_device& d, int map_width, const sensor_press_input& in);

// The texts of the actions log: one digit per channel ("1" on), a separator, one per channel
// of the frozen switches / the receiver channels followed by the mode in brackets.
std::string tx_sensors_text(const sensor_device& d, int channels);
std::string mic_sensors_text(const sensor_device& d);

// The selected device's switches, from and to the device list.
class sensor_panel_link {
 public:
  virtual ~sensor_panel_link() = default;
  // The selected device, when the panel may show for it (not a robot, and device 0 not of
  // the kinds that carry no ultrasound panel); exists is false otherwise.
  virtual sensor_device selected() = 0;
  // Stores the changed switches (their changed bytes set), the toggle row, the role and the
  // head mask, stamps the mode-change time and starts the parameter panel's countdown with
  // the result's ticks.
  virtual void apply(const sensor_press_result& r) = 0;
};

class sensor_panel_link_stand_in : public sensor_panel_link, public stand_in {
 public:
  sensor_panel_link_stand_in() : stand_in("sensor panel -> selected device") {}
  sensor_device selected() override { return {}; }
  void apply(const sensor_press_result&) override {}
};

}  // namespace vz
