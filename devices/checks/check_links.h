// What the periodic checks of the device list need of the areas above the device model:
// the map window's two message lists and its overlays, the submaps of the map data, the
// live tracks and the time-synchronisation measurement, the robots' payloads and windows.
// The wiring plugs the program's parts in; until an area is built its stand-in answers
// neutrally (the window stand-in keeps two message lists of its own, so the checks run
// headless).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/messages/messages_list.h"
#include "base/state/stand_ins.h"
#include "devices/checks/demo_robot_context.h"

namespace vz {

// The map window: its two message lists (the left one chained to the right one), the
// information list, and the overlays the check keeps up to date.
class check_window {
 public:
  virtual ~check_window() = default;
  virtual tmessages_list& left() = 0;
  virtual tmessages_list& right() = 0;
  // The right list while messages_info_right is on, else the left one.
  virtual tmessages_list& info() = 0;
  // Both lists into their list boxes (at most 99 lines each).
  virtual void render_messages() = 0;
  virtual bool stream_capture_on() = 0;
  virtual bool usb_connection_missing() = 0;
  virtual void show_robot_panels(bool shown) = 0;
  // The two device counters, "awake roviks/other awake" and "active roviks/other active".
  virtual void device_counters(const std::string& awake, const std::string& active) = 0;
  virtual void show_notice(const std::string& text, int seconds, uint32_t colour, int size) = 0;
  // No device has been awake for a while: the map's tracks and device marks go.
  virtual void clear_tracks_and_marks() = 0;
  // When the map's view last moved (day-based date-time, 0 none); the modem's second router
  // block carries the view, and its write clears the time.
  virtual double view_change_time() = 0;
  virtual void clear_view_change_time() = 0;
};

// The two message lists kept while no map window holds them (the checks run headless):
// the left one chained to the right one, as the window's.
class headless_message_lists {
 public:
  headless_message_lists();
  headless_message_lists(const headless_message_lists&) = delete;
  headless_message_lists& operator=(const headless_message_lists&) = delete;
  tmessages_list& left() { return left_; }
  tmessages_list& right() { return right_; }
  // The right list while messages_info_right is on, else the left one.
  tmessages_list& info();

 private:
  tmessages_list left_{""};
  tmessages_list right_{""};
};

class check_window_stand_in : public check_window, public stand_in {
 public:
  check_window_stand_in();
  tmessages_list& left() override { return lists_.left(); }
  tmessages_list& right() override { return lists_.right(); }
  tmessages_list& info() override { return lists_.info(); }
  void render_messages() override {}
  bool stream_capture_on() override { return false; }
  bool usb_connection_missing() override { return false; }
  void show_robot_panels(bool) override {}
  void device_counters(const std::string&, const std::string&) override {}
  void show_notice(const std::string&, int, uint32_t, int) override {}
  void clear_tracks_and_marks() override {}
  double view_change_time() override { return 0; }
  void clear_view_change_time() override {}

 private:
  headless_message_lists lists_;
};

// One submap as the checks read it.
struct check_submap_member {
  int32_t address = 0;
  double height = 0;        // metres
  bool height_given = false;
};
struct check_submap {
  int32_t number = 0;  // 0 .. 254
  bool frozen = false;
  bool sleeping = false;
  bool used_for_tracking = true;
  bool measure_temperature = false;
  bool modified_mark = false;           // a frozen submap was changed
  bool distances_changed_mark = false;  // distances changed in a frozen submap
  bool has_sleeping_beacon = false;
  bool reference_distance_known = false;
  std::vector<check_submap_member> members;  // up to 4 beacons
};

// The map data: the system's submaps list and the map tools the check starts.
class check_map_data {
 public:
  virtual ~check_map_data() = default;
  // The submaps in list order (the view stays valid for the run).
  virtual const std::vector<check_submap>& submaps() = 0;
  virtual bool map_frozen() = 0;
  virtual bool all_frozen() = 0;
  // The count the submaps list remembers; negative when none.
  virtual int32_t remembered_count() = 0;
  virtual bool creating_first_submap() = 0;
  virtual void create_first_submap() = 0;
  // The two submap numbers used for M2 (255 none).
  virtual int32_t m2_submap(int index) = 0;
  // Beacon settings of a loaded map still to be applied to devices that appeared.
  virtual void apply_pending_beacon_settings() = 0;
  // A map file asked to be loaded after a map erase is loaded once no submap waits to be read.
  virtual void perform_requested_map_load() = 0;
  // The submaps list flagged a refresh of its submaps.
  virtual void refresh_if_flagged() = 0;
  // A submap that holds the address becomes the selected one (see select_submap_of_device).
  virtual int32_t selected_submap() = 0;  // -1 none
  virtual void select_submap(int32_t number) = 0;
};

class check_map_data_stand_in : public check_map_data, public stand_in {
 public:
  check_map_data_stand_in() : stand_in("device checks -> submaps list") {}
  const std::vector<check_submap>& submaps() override { return none_; }
  bool map_frozen() override { return false; }
  bool all_frozen() override { return false; }
  int32_t remembered_count() override { return -1; }
  bool creating_first_submap() override { return false; }
  void create_first_submap() override {}
  int32_t m2_submap(int) override { return 255; }
  void apply_pending_beacon_settings() override {}
  void perform_requested_map_load() override {}
  void refresh_if_flagged() override {}
  int32_t selected_submap() override { return -1; }
  void select_submap(int32_t) override {}

 private:
  std::vector<check_submap> none_;
};

// Live data: the tracks of mobile beacons, the clock offset to the modem, the supervisors
// that share the check's tick.
class check_live {
 public:
  virtual ~check_live() = default;
  virtual bool map_view_exists() = 0;
  virtual bool gui_stalled_recently() = 0;
  // The newest fix of the address is still fresh.
  virtual bool track_fix_fresh(int32_t address) = 0;
  // The address's track in the map's track store, every ultrasound curve, its track-curve
  // channels and fix buffers.
  virtual void clear_track(int32_t address) = 0;
  virtual void restart_heading(int32_t address) = 0;
  // The modem-minus-workstation clock offset is measured (a sample less than 5 s old).
  virtual bool time_sync_valid() = 0;
  virtual double time_sync_offset_ms() = 0;
  virtual void time_sync_mark_clock_written() = 0;
  // The device-reset and RSSI-low monitor and the rovik stream-channel diagnosis.
  virtual void run_supervisors() = 0;
};

class check_live_stand_in : public check_live, public stand_in {
 public:
  check_live_stand_in() : stand_in("device checks -> live tracks and time sync") {}
  bool map_view_exists() override { return false; }
  bool gui_stalled_recently() override { return false; }
  bool track_fix_fresh(int32_t) override { return false; }
  void clear_track(int32_t) override {}
  void restart_heading(int32_t) override {}
  bool time_sync_valid() override { return false; }
  double time_sync_offset_ms() override { return 0; }
  void time_sync_mark_clock_written() override {}
  void run_supervisors() override {}
};

// What a robot's payload reports.
struct robot_payload_report {
  bool is_robot_payload = false;
  bool has_reboot_countdown = false;
  int32_t reboot_countdown = 0;
  std::string status_text;   // follows "Robot <address>"
  std::string message_text;
  bool path_loaded = false;
  int32_t path_current = 0;
  int32_t path_total = 0;
  bool tracking_interruption = false;
};

// The robots area: payloads, the robot window and the demonstration set-up.
class check_robots {
 public:
  virtual ~check_robots() = default;
  virtual robot_payload_report payload(int32_t beacon_address) = 0;
  virtual void payload_asleep(int32_t beacon_address) = 0;
  virtual void start_udp_link(int32_t robot_address) = 0;
  virtual void next_config_step(int32_t robot_address) = 0;
  virtual void send_pair_command(int32_t robot_address, bool on) = 0;
  virtual void publish_track_visibility(int32_t address, bool shown) = 0;
  virtual void active_robots(int32_t count) = 0;
  virtual std::string upload_counters() = 0;  // "sent/total" of the path upload
  // The demonstration set-up.
  virtual void set_controlled_robot(int32_t robot_address) = 0;
  virtual void press_freeze() = 0;
  virtual void load_demo_path() = 0;
  virtual void upload_program() = 0;
  virtual bool upload_done() = 0;
  virtual void center_map_view() = 0;
};

class check_robots_stand_in : public check_robots, public stand_in {
 public:
  check_robots_stand_in() : stand_in("device checks -> robot payloads and robot window") {}
  robot_payload_report payload(int32_t) override { return {}; }
  void payload_asleep(int32_t) override {}
  void start_udp_link(int32_t) override {}
  void next_config_step(int32_t) override {}
  void send_pair_command(int32_t, bool) override {}
  void publish_track_visibility(int32_t, bool) override {}
  void active_robots(int32_t) override {}
  std::string upload_counters() override { return "0/0"; }
  void set_controlled_robot(int32_t) override {}
  void press_freeze() override {}
  void load_demo_path() override {}
  void upload_program() override {}
  bool upload_done() override { return false; }
  void center_map_view() override {}
};

// Which windows are shown, and what the build and the map tools say.
class check_environment {
 public:
  virtual ~check_environment() = default;
  virtual bool battery_test_shown() = 0;
  virtual bool map_build_assistant_visible() = 0;
  // The device test database window exists and is hidden (exists_hidden) / is shown.
  virtual bool test_database_shown() = 0;
  virtual bool test_database_exists_hidden() = 0;
  virtual bool factory_test_profile() = 0;
  virtual bool freeze_reminder() = 0;
  virtual bool imu_log_or_player_shown() = 0;
  virtual void duplicate_address_supervisor() = 0;
  // The one demonstration context, the map window's.
  virtual tdemo_robot_context& demo_context() = 0;
};

class check_environment_stand_in : public check_environment, public stand_in {
 public:
  check_environment_stand_in() : stand_in("device checks -> windows and build profile") {}
  bool battery_test_shown() override { return false; }
  bool map_build_assistant_visible() override { return false; }
  bool test_database_shown() override { return false; }
  bool test_database_exists_hidden() override { return false; }
  bool factory_test_profile() override { return false; }
  bool freeze_reminder() override { return false; }
  bool imu_log_or_player_shown() override { return false; }
  void duplicate_address_supervisor() override {}
  tdemo_robot_context& demo_context() override { return context_; }

 private:
  tdemo_robot_context context_;
};

struct check_links {
  check_window* window = &shared_stand_in<check_window_stand_in>();
  check_map_data* map_data = &shared_stand_in<check_map_data_stand_in>();
  check_live* live = &shared_stand_in<check_live_stand_in>();
  check_robots* robots = &shared_stand_in<check_robots_stand_in>();
  check_environment* environment = &shared_stand_in<check_environment_stand_in>();
};

}  // namespace vz
