// The map window's commands carried out on the device list: the popup's facts and item
// commands, the file transfers, the robot movement and the map's wake and sleep, each
// queued through the device's own request (the library's queue takes it from there).
#pragma once

#include <functional>

#include "map/control/robot_search.h"
#include "map/view/map_view.h"
#include "map/window/manual_motion.h"
#include "map/window/map_commands_links.h"

namespace vz {

class trobots_list;
class trobot_vodudoduz_parameters;

class map_device_commands_on_device_list : public map_device_commands,
                          public manual_motion_link,
                          public robot_search_radio,
                          public robot_search_device0 {
 public:
  // positions answers whether a beacon belongs to a submap (the wake of the map).
  explicit map_device_commands_on_device_list(map_position_rules& positions) : positions_(positions) {}

  // ---- map_device_commands ----
  bool device_list_exists() override;
  bool popup_facts(int32_t address, device_popup_facts& out) override;
  void popup_command(int32_t address, popup_item item) override;
  bool set_map_origin(int32_t view_plane, double x, double y, double z) override;
  bool start_file_read(int32_t address, uint16_t file) override;
  std::string upload_configuration(int32_t address, const std::vector<uint8_t>& image) override;
  std::string upload_parts(int32_t address, uint16_t file, const std::vector<filet_item>& parts) override;
  bool log_player_exists() override;
  bool load_log_to_play(const std::string& path, std::vector<uint8_t>& records) override;
  bool is_tarnex(int32_t address) override;
  bool robot_movement_command(int32_t controlled, robot_movement mode, int32_t a, int32_t b) override;
  std::vector<wake_device_facts> wake_devices() override;
  bool sleep_map_broadcast() override;
  int wake_map_devices() override;
  bool search_beacons() override;
  void journal(const std::string& text) override;
  // The device list raises the default-settings mix notification no more.
  void lock_non_default_notification() override;
  std::vector<duplicate_address_group> duplicate_address_groups() override;
  void change_duplicate_address(int32_t group, int32_t unit) override;
  // The system check's duplicated addresses (up to four); none until the wiring plugs it.
  std::function<std::vector<int32_t>()> duplicated_addresses;
  // The popup's "Setup icon" opens the picture editor for the device and the beacon's
  // parameter mismatch its window; each window looks for the record itself. Nothing until
  // the wiring plugs them.
  std::function<void(int32_t address)> open_picture_editor, open_mismatch_window;
  bool robot_demo_ready() override;
  bool device_colour(int32_t address, bool robot, uint32_t& colour, uint32_t& default_colour) override;
  stored_colour set_device_colour(int32_t address, bool robot, uint32_t colour, bool use_default) override;
  std::string device_name(int32_t address) override;
  void set_device_name(int32_t address, const std::string& name) override;
  bool erase_map() override;
  void select_device(int32_t address) override;
  bool robot_of(int32_t address) override;
  robot_device_facts robot_device(int32_t address) override;
  void make_current_robot(int32_t address) override;
  int32_t first_active_robot() override;
  // The device's own row only: the robot payload's share is the robots area's.
  void set_robot_power(int32_t address, int32_t power) override;
  void reset_robot(int32_t controlled, int32_t power, bool lidars) override;
  bool upload_distance_correction(int32_t address, const std::string& path) override;
  bool submap_write_waiting() override;
  bool report_pressed_beacon(int32_t address) override;
  void toggle_device_sleep(int32_t address) override;

  // ---- manual_motion_link ----
  bool foreground() override;
  bool target(int32_t address, int direction, int32_t manual_power, motion_target& out) override;
  bool manual_box() override { return manual_box_ticked; }
  bool send(int32_t address, const movement_control_command& c) override;
  void end_manual_preview() override {}
  bool manual_box_ticked = false;  // the robot window's "Manual" box, until that window is here

  // ---- robot_search_radio: the system profiles and device 0's rows ----
  bool system_profile(int32_t number, int32_t band, std::string& name,
                      std::vector<std::pair<int32_t, std::string>>& channels) override;
  bool radio_profile_name(int32_t number, std::string& name) override;
  std::string modem_profile_text() override;
  std::string modem_radio_profile_text() override;
  // Device 0's channel row is not read yet: the channel always counts as to be set.
  int32_t modem_channel_index() override { return -1; }

  // ---- robot_search_device0 ----
  bool apply_system_profile(const std::string& name, int32_t band) override;
  bool apply_radio_profile(const std::string& name) override;
  // Device 0's channel row is not reached from here yet: the step only clears its flag.
  bool apply_radio_channel(const std::string&) override { return false; }
  void use_and_wake(int32_t address) override;

 private:
  // The popup's member and extra-beacon items: the submap changes and goes to the modem.
  void submap_member_command(int32_t address, popup_item item);
  trobot_vodudoduz_parameters* record(int32_t address);
  map_position_rules& positions_;

 protected:
  // The controlled address 255 names the unit on the port (a robot's odometry board
  // connected directly), not the record at index 255.
  static constexpr int32_t kControlledPortUnit = 255;
  // The record a controlled address names: device 0 for 255, else the device there.
  static trobot_vodudoduz_parameters* controlled_record(int32_t address);
  // The record a held control drives: device 0 only when it is an odometry board, any
  // other only while it is awake.
  static trobot_vodudoduz_parameters* motion_record(int32_t address);
};

}  // namespace vz
