// What the device code asks of the map: of the map view and the map window (what is
// shown, the device positions, robot control, the window's message lists), and of the
// map data (the distance matrix and its frozen distances, the submaps, the map upload
// and the super-map). Until the map exists its stand-ins show nothing, hold nothing and
// take what they are given without a trace.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/state/stand_ins.h"
#include "tessaro.h"

namespace vz {

class trobot_vodudoduz_parameters;

class map_view_link {
 public:
  virtual ~map_view_link() = default;

  virtual bool floor_plan_shown() = 0;
  // The number of the map's selected submap; -1 when none is selected.
  virtual int32_t selected_submap() = 0;
  bool submap_selected() { return selected_submap() >= 0; }
  // The program-wide show-on-map flag of an address.
  virtual void show_on_map_flag(int32_t address, bool shown) = 0;
  // The position pack of the network, for the devices' places on the map.
  virtual void apply_devices_coordinates_pack(const devices_coordinates_pack& pack) = 0;
  // The map window's stream capture is on.
  virtual bool stream_capture_on() = 0;
  // Switches the map window's stream capture off (an operator change or wake-up).
  virtual void stream_capture_off() = 0;
  // The map window's robot control, and its robot program state and pending time.
  virtual bool robot_control_on() = 0;
  virtual void set_robot_demo_state(int state) = 0;
  virtual void set_robot_demo_pending(double seconds) = 0;
  // The map window's information list and its left and right message panels: text,
  // seconds shown, colour (0x00BBGGRR).
  virtual void info_message(const std::string& text, int seconds, uint32_t colour) = 0;
  virtual void left_panel_message(const std::string& text, int seconds, uint32_t colour) = 0;
  virtual void right_panel_message(const std::string& text, int seconds, uint32_t colour) = 0;
  // A message put on either panel is taken off before it runs out.
  virtual void clear_panel_message(const std::string& text) = 0;
  // A stationary beacon finished identifying: the window holds beacons back until this
  // time (mono seconds).
  virtual void set_beacon_hold_off(double until) = 0;
  // The modem runs a robot program: the window shows its top panel only (unless the
  // operator keeps the robot demo panels).
  virtual void lock_side_panels() = 0;
  // Device 0 finished identifying with the stream capture setting on: the capture starts.
  virtual void start_stream_capture() = 0;
  // The device went inactive: its map item hides and forgets its track.
  virtual void hide_device_item(int32_t address) = 0;
  // The window's notice over the map (seconds, 0x00BBGGRR, font size); a frozen screen
  // thaws (the modem it showed went away). Without a map window nothing happens.
  virtual void show_notice(const std::string& text, int seconds, uint32_t colour, int size) = 0;
  virtual void unfreeze_screen() = 0;
  // The map window's current robot (its robot address, -1 for none) and the address whose
  // button or map item opened its device popup (-1 when no device opened it).
  virtual int32_t current_robot_number() = 0;
  virtual void set_current_robot_number(int32_t robot_address) = 0;
  virtual int32_t popup_device_address() = 0;
  // The device's item is drawn above the others (a newly selected device).
  virtual void bring_device_to_front(int32_t address) = 0;
  // What the map draws of the devices may have changed: it is drawn again at its next tick.
  virtual void request_redraw() = 0;
  // The selected device's accelerometer and gyroscope failure flags, as its state answer
  // reported them (the administrator's fail labels).
  virtual void imu_fail_flags(bool accelerometer, bool gyroscope) = 0;
  // The modem's router answer told the map's mirror and one-or-two-submaps modes: the
  // buttons that show them are brought up to date.
  virtual void modem_modes_read() = 0;
};

class map_data_link {
 public:
  virtual ~map_data_link() = default;

  // The distance matrix learns whether a channel of an address is in use.
  virtual void range_channel_in_use(int32_t address, int channel, bool in_use) = 0;
  // The frozen-distances queue has work / applies its next entry (false when none is left).
  virtual bool frozen_ranges_busy() = 0;
  virtual bool apply_next_frozen_range() = 0;
  // Measured distances for the matrix: a distances pack, or the last distances read
  // with a position pack (with the submaps' all-frozen state).
  virtual void store_pack_ranges(const pack_ultrasound_ranges& pack) = 0;
  virtual void store_coordinates_pack_ranges(const last_ultrasound_ranges& ranges, bool all_frozen) = 0;
  virtual bool submaps_all_frozen() = 0;
  // The map window's copy of the submaps list is made again; the list is emptied.
  virtual void refresh_submaps_copy() = 0;
  virtual void clear_submaps_list() = 0;
  virtual bool map_loader_busy() = 0;
  // The program-wide flag of the map state history that the position pack carries.
  virtual void set_map_state_flag(bool on) = 0;
  // The map upload's progress for a device: the step under way, the step done.
  virtual void map_load_progress_text(trobot_vodudoduz_parameters& device, const std::string& step) = 0;
  virtual void map_load_progress_step(trobot_vodudoduz_parameters& device, const std::string& step) = 0;
  virtual void supermap_command_completed(bool ok) = 0;
  // The map-build assistant is open; the submap-by-rovik window is shown.
  virtual bool map_build_assistant_open() = 0;
  virtual bool submap_by_rovik_shown() = 0;
  // A device taken out of the network leaves the open map-build assistant.
  virtual void drop_from_assistant(int32_t address) = 0;
  // Some submap holds the beacon (as a member, or as its helper beacon when asked).
  virtual bool beacon_in_any_submap(int32_t address, bool include_helper) = 0;
  // The beacon-pair distance table forgets every distance of the address.
  virtual void reset_address_distances(int32_t address) = 0;
  // The operator selected the device: the submaps follow it (nothing without submaps).
  virtual void select_submap_of_device(const trobot_vodudoduz_parameters&) = 0;
  // A newly selected device starts the limiting-zone editors on the list's first zone.
  virtual void select_first_zone() = 0;
  // The super-map: whether it holds member modems, the one its panel has current (-1
  // none), a member modem's record selected (the panel follows it), and the main-port
  // unit told to relay through a member (its index in the modem list).
  virtual bool supermap_has_modems() = 0;
  virtual int32_t supermap_current_modem() = 0;
  virtual void supermap_select_modem(int32_t) = 0;
  virtual void supermap_relay_through_modem(int32_t) = 0;
  // The map's mark of changes waiting to be applied (cleared when every device goes).
  virtual void set_map_changed(bool changed) = 0;
  // A device reported its range adjustment table (partner address and flags, 32 entries).
  virtual void device_range_pairs(int32_t, const uint8_t (&)[64]) = 0;
  // A map erase was sent: no pair of the distance table keeps a setting.
  virtual void reset_pair_settings() = 0;
  // The decimals of the distance table's cells.
  virtual void set_distance_decimals(int decimals) = 0;
  // The main unit answered a write or a read of the floors table.
  virtual void floors_written(bool ok) = 0;
  virtual void floors_read(bool ok, const floors& record) = 0;
  // A frozen-distance write ended and the freeze queue had nothing more to apply.
  virtual void frozen_range_written() = 0;
  // The modem's limiting zones are read back into the program's list, part by part; the
  // last part marks device 0's zones read. False when nothing reads them (they then count
  // as read).
  virtual bool read_zones_from_modem() = 0;
  // The selected submap's settings were written: the submaps sharing its members follow it.
  virtual void follow_selected_submap() = 0;
  // The absolute calibration file (device file 130) read back from the device at the
  // address, its parts joined; and the end of a write of it with the pairs it held.
  virtual void calibration_file_read(int32_t address, const std::vector<uint8_t>& content) = 0;
  virtual void calibration_file_written(bool ok, int pairs) = 0;
  // Every row and column of the distance table is looked at again at its next draw.
  virtual void range_matrix_show_all() = 0;
};

class map_view_stand_in : public map_view_link, public stand_in {
 public:
  map_view_stand_in() : stand_in("devices -> map view and map window") {}
  bool floor_plan_shown() override { return false; }
  int32_t selected_submap() override { return -1; }
  void show_on_map_flag(int32_t, bool) override {}
  void apply_devices_coordinates_pack(const devices_coordinates_pack&) override {}
  bool stream_capture_on() override { return false; }
  void stream_capture_off() override {}
  bool robot_control_on() override { return false; }
  void set_robot_demo_state(int) override {}
  void set_robot_demo_pending(double) override {}
  void info_message(const std::string&, int, uint32_t) override {}
  void left_panel_message(const std::string&, int, uint32_t) override {}
  void right_panel_message(const std::string&, int, uint32_t) override {}
  void set_beacon_hold_off(double) override {}
  void lock_side_panels() override {}
  void start_stream_capture() override {}
  void hide_device_item(int32_t) override {}
  void clear_panel_message(const std::string&) override {}
  void show_notice(const std::string&, int, uint32_t, int) override {}
  void unfreeze_screen() override {}
  int32_t current_robot_number() override { return -1; }
  void set_current_robot_number(int32_t) override {}
  int32_t popup_device_address() override { return -1; }
  void bring_device_to_front(int32_t) override {}
  void request_redraw() override {}
  void imu_fail_flags(bool, bool) override {}
  void modem_modes_read() override {}
};

class map_data_stand_in : public map_data_link, public stand_in {
 public:
  map_data_stand_in() : stand_in("devices -> map data (distances, submaps, map upload)") {}
  void range_channel_in_use(int32_t, int, bool) override {}
  bool frozen_ranges_busy() override { return false; }
  bool apply_next_frozen_range() override { return false; }
  void store_pack_ranges(const pack_ultrasound_ranges&) override {}
  void store_coordinates_pack_ranges(const last_ultrasound_ranges&, bool) override {}
  bool submaps_all_frozen() override { return false; }
  void refresh_submaps_copy() override {}
  void clear_submaps_list() override {}
  bool map_loader_busy() override { return false; }
  void set_map_state_flag(bool) override {}
  void map_load_progress_text(trobot_vodudoduz_parameters&, const std::string&) override {}
  void map_load_progress_step(trobot_vodudoduz_parameters&, const std::string&) override {}
  void supermap_command_completed(bool) override {}
  bool beacon_in_any_submap(int32_t, bool) override { return false; }
  void reset_address_distances(int32_t) override {}
  void set_map_changed(bool) override {}
  bool map_build_assistant_open() override { return false; }
  bool submap_by_rovik_shown() override { return false; }
  void drop_from_assistant(int32_t) override {}
  void select_submap_of_device(const trobot_vodudoduz_parameters&) override {}
  void select_first_zone() override {}
  bool supermap_has_modems() override { return false; }
  int32_t supermap_current_modem() override { return -1; }
  void supermap_select_modem(int32_t) override {}
  void supermap_relay_through_modem(int32_t) override {}
  void device_range_pairs(int32_t, const uint8_t (&)[64]) override {}
  void reset_pair_settings() override {}
  void set_distance_decimals(int) override {}
  void floors_written(bool) override {}
  void floors_read(bool, const floors&) override {}
  void frozen_range_written() override {}
  bool read_zones_from_modem() override { return false; }
  void follow_selected_submap() override {}
  void calibration_file_read(int32_t, const std::vector<uint8_t>&) override {}
  void calibration_file_written(bool, int) override {}
  void range_matrix_show_all() override {}
};

}  // namespace vz
