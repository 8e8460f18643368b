// What the map-build assistant window needs of the rest of the program besides what its
// model asks (assistant_links.h): the map window's notices and redraw, the map view's
// items and dotted paths, the device list's records, the walking checks that take every
// sample, the instruction steps that speak to the operator, the located track that the
// build publishes, and the GUI thread that runs the pacing thread's calls. The wiring plugs
// the program's own; the stand-ins answer as an empty map and network would.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/state/stand_ins.h"
#include "base/util/vector_3d.h"

namespace vz {

class tsimulate_map_logic;
struct tsimulate_record_track_item;

// The map window and its view as the assistant window reaches them.
class abm_window_map {
 public:
  virtual ~abm_window_map() = default;
  // A one- or two-line notice at the bottom of the map.
  virtual void show_notice(const std::string& line1, const std::string& line2, double seconds, int32_t colour,
                           int32_t font_size) = 0;
  // A line in the assistant's own slot of the map window's messages panel.
  virtual void post_message(const std::string& text, double seconds, int32_t colour) = 0;
  // A notice whose text changed at its last showing still has a second or more to run.
  virtual bool fresh_notice_running() = 0;
  // A running notice with less time left runs on for the seconds; no notice stays off.
  virtual void extend_notice(int32_t seconds) = 0;
  virtual void request_redraw() = 0;
  virtual bool view_animating() = 0;
  virtual bool map_frozen() = 0;
  // Where the address's item stands on the screen against the map area (the map panel less
  // the shown progress panel): false without an item; at_edge within a twentieth of the
  // area's width or height from a border, or outside.
  virtual bool item_at_edge(int32_t address, bool& at_edge) = 0;
  // Every device item of the view with an address 1..255 and its mobile flag.
  virtual std::vector<std::pair<int32_t, bool>> device_items() = 0;
  // The item keeps x and y and takes the height, as position and map position.
  virtual void set_item_height(int32_t address, double z) = 0;
  // A built beacon stands at p: position and map position, shown as placed, no glide, no
  // label. False when the view has no item of the address.
  virtual bool place_built_beacon(int32_t address, const tvector_3d& p) = 0;
  // A demonstration beacon's item (made when missing) stands at p as a placed stationary beacon.
  virtual void place_demo_beacon(int32_t address, const tvector_3d& p) = 0;
  virtual void remove_device_item(int32_t address) = 0;
  // The clusters' track dots leave the map.
  virtual void clear_cluster_track() = 0;
};

class abm_window_map_stand_in : public abm_window_map, public stand_in {
 public:
  abm_window_map_stand_in() : stand_in("map-build assistant window -> map window and view") {}
  void show_notice(const std::string&, const std::string&, double, int32_t, int32_t) override {}
  void post_message(const std::string&, double, int32_t) override {}
  bool fresh_notice_running() override { return false; }
  void extend_notice(int32_t) override {}
  void request_redraw() override {}
  bool view_animating() override { return false; }
  bool map_frozen() override { return false; }
  bool item_at_edge(int32_t, bool&) override { return false; }
  std::vector<std::pair<int32_t, bool>> device_items() override { return {}; }
  void set_item_height(int32_t, double) override {}
  bool place_built_beacon(int32_t, const tvector_3d&) override { return false; }
  void place_demo_beacon(int32_t, const tvector_3d&) override {}
  void remove_device_item(int32_t) override {}
  void clear_cluster_track() override {}
};

// The device list's records as the assistant window changes them.
class abm_window_devices {
 public:
  virtual ~abm_window_devices() = default;
  // Device 0 exists and is active.
  virtual bool modem_active() = 0;
  // The first active mobile beacon of the list, in list order, becomes the selected device.
  virtual void select_first_active_rovik() = 0;
  // The selected device's parameter rows are re-checked for what applies.
  virtual void refresh_selected_device() = 0;
  // Device 0 is a modem whose automatic-map-build row is off: the row goes on and the
  // router parameters are written.
  virtual void enable_modem_auto_build() = 0;
  // The list has a device at the address and it is inactive.
  virtual bool device_inactive(int32_t address) = 0;
  // The record at the address becomes an active, identified demonstration beacon (firmware
  // 9.20); nothing without a record.
  virtual void make_demo_beacon(int32_t address) = 0;
  // The record at the address is made absent.
  virtual void set_absent(int32_t address) = 0;
  // Mobile beacons of the list that are active and awake.
  virtual int32_t awake_rovik_count() = 0;
};

class abm_window_devices_stand_in : public abm_window_devices, public stand_in {
 public:
  abm_window_devices_stand_in() : stand_in("map-build assistant window -> device list") {}
  bool modem_active() override { return false; }
  void select_first_active_rovik() override {}
  void refresh_selected_device() override {}
  void enable_modem_auto_build() override {}
  bool device_inactive(int32_t) override { return false; }
  void make_demo_beacon(int32_t) override {}
  void set_absent(int32_t) override {}
  int32_t awake_rovik_count() override { return 0; }
};

// The walking checks: every distance sample after the recording took it, the mobile
// beacon's orientation, and their state at a build's start.
class abm_walking_checks {
 public:
  virtual ~abm_walking_checks() = default;
  // The sample as recorded; index -1 when the recording did not take it.
  virtual void take_sample(tsimulate_map_logic& form, tsimulate_record_track_item& record, int32_t index,
                           bool not_recording) = 0;
  virtual void track_heading(tsimulate_map_logic& form, int32_t mobile_address, const tquaternion& q) = 0;
  // The samples processed so far count as seen by the instructions.
  virtual void consume_samples(tsimulate_map_logic& form) = 0;
  // Heading tracking and heading walk start over.
  virtual void reset(tsimulate_map_logic& form) = 0;
};

class abm_walking_checks_stand_in : public abm_walking_checks, public stand_in {
 public:
  abm_walking_checks_stand_in() : stand_in("map-build assistant window -> walking checks") {}
  void take_sample(tsimulate_map_logic&, tsimulate_record_track_item&, int32_t, bool) override {}
  void track_heading(tsimulate_map_logic&, int32_t, const tquaternion&) override {}
  void consume_samples(tsimulate_map_logic&) override {}
  void reset(tsimulate_map_logic&) override {}
};

// The instruction steps: one run per instruction tick, under the step lock. They decide the
// step and hand their lines to the window's notice channel (show_instruction) and show a
// pending notice (show_pending_notice) when they allow it.
class abm_instruction_steps {
 public:
  virtual ~abm_instruction_steps() = default;
  virtual void instruction_tick(tsimulate_map_logic& form) = 0;
};

class abm_instruction_steps_stand_in : public abm_instruction_steps, public stand_in {
 public:
  abm_instruction_steps_stand_in() : stand_in("map-build assistant window -> instruction steps") {}
  void instruction_tick(tsimulate_map_logic&) override {}
};

// The located track: what the pacing thread publishes after each solver step.
class abm_located_track {
 public:
  virtual ~abm_located_track() = default;
  // A solved cluster's best is applied to the map.
  virtual void apply_solution(tsimulate_map_logic& form) = 0;
  // The newly recorded samples are located and drawn.
  virtual void update_located_track(tsimulate_map_logic& form) = 0;
};

class abm_located_track_stand_in : public abm_located_track, public stand_in {
 public:
  abm_located_track_stand_in() : stand_in("map-build assistant window -> located track") {}
  void apply_solution(tsimulate_map_logic&) override {}
  void update_located_track(tsimulate_map_logic&) override {}
};

// The GUI thread's event loop: the pacing thread hands it calls to run, one at a time.
class abm_gui_thread {
 public:
  virtual ~abm_gui_thread() = default;
  // Runs the call on the GUI thread later; may be dropped when the GUI is gone.
  virtual void post(std::function<void()> call) = 0;
};

// Without an event loop nothing runs: a pacing thread waits until it is stopped.
class abm_gui_thread_stand_in : public abm_gui_thread, public stand_in {
 public:
  abm_gui_thread_stand_in() : stand_in("map-build assistant window -> GUI thread") {}
  void post(std::function<void()>) override {}
};

class abm_form_links {
 public:
  abm_window_map* map = &shared_stand_in<abm_window_map_stand_in>();
  abm_window_devices* devices = &shared_stand_in<abm_window_devices_stand_in>();
  abm_walking_checks* checks = &shared_stand_in<abm_walking_checks_stand_in>();
  abm_instruction_steps* steps = &shared_stand_in<abm_instruction_steps_stand_in>();
  abm_located_track* located = &shared_stand_in<abm_located_track_stand_in>();
  abm_gui_thread* gui = &shared_stand_in<abm_gui_thread_stand_in>();
};

}  // namespace vz
