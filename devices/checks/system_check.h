// The periodic health check of the whole network (every 500 ms): it rebuilds the map
// window's two message lists, scans every device once into address lists by problem,
// turns them and the other findings into messages, and performs the few timed actions
// that must follow something else shortly (radio profile switch, time synchronisation,
// scheduled wake-up, EXT-USB rescan). Messages go into the slots made at start-up; posting
// the same text again only renews a message's lifetime, so a finding that ends vanishes
// by itself. GUI thread only; the "now" of a run is the message lists' clock.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/messages/messages_list.h"
#include "base/strings/string_ids.h"
#include "devices/checks/address_list.h"
#include "devices/checks/check_links.h"

namespace vz {

class trobots_list;
class trobot_vodudoduz_parameters;
class trobot_vodudoduz_parameters_robot;
class tport_units;
class tdevice_supported_versions;

// The colours of the checks' messages (0x00BBGGRR).
namespace check_colour {
constexpr tcolor red = 0x0000FF;
constexpr tcolor blue = 0xFF0000;
constexpr tcolor green = 0x008000;
constexpr tcolor orange = 0x0040FF;
constexpr tcolor amber = 0x0158DC;
constexpr tcolor brown = 0x1158B8;
constexpr tcolor yellow = 0x00FFFF;
}  // namespace check_colour

// The address lists one run fills, one per problem.
enum class problem : int {
  duplicated,
  too_close,
  fec_mismatch,
  map_not_uploaded,
  not_minus4,
  fusion,
  coordinates_undefined,
  discharged,
  charging_discharged,
  no_external_power,
  rssi_low,
  rssi_high,
  radio_invalid,
  // Submap numbers.
  not_frozen,
  sleeping_in_frozen,
  frozen_modified,
  distances_changed,
  heights_zero,
  tracking_2d,
  fixed_beacons,
  count
};

// What the device scan found for the later steps of the same run.
struct check_run_flags {
  bool modem = false;            // device 0 is a modem
  bool modem_type24 = false;
  bool rhu_modem = false;
  bool modem_fec = false;
  bool capture = false;          // stream capture is on
  bool modem_write_queued = false;   // router, control or radio-block write for device 0
  bool device_write_queued = false;  // ultrasound, control, IMU or radio write of a beacon or rovik
  bool misc_queued = false;          // a misc command of a beacon or rovik
  bool awake_rovik = false;
  bool modem_with_rovik = false;
  bool rovik_pairing = false;
  bool beacon_without_submaps = false;
  int32_t active_beacons_roviks = 0;
  bool awake_beacon_or_rovik = false;
  bool in_default = false;
  bool not_default = false;
  int32_t pending_writes = 0;
};

// fw_version_status: 0 supported, 1 type not in the table or no version, 2 older than the
// minimum, 3 newer than the program's set version. The key is type + 2000 * key_variant.
int32_t fw_version_status(const tdevice_supported_versions& table, uint8_t type_code, uint8_t hw_variant, uint8_t major, uint8_t minor, int32_t build,
                          int32_t key_variant);

// A device became the selected one: when the selected submap holds its request address
// nothing changes, else the first submap that holds it is selected.
void select_submap_of_device(check_map_data& map, const trobot_vodudoduz_parameters& d);

class tsystem_check {
 public:
  static constexpr int32_t kApiVersion = 67;

  explicit tsystem_check(trobots_list& list, check_links links = {}, tport_units* units = nullptr);

  // One run; the "System status polling" beat and the Architecture row call it.
  void run();

  // ---- Address lists and their messages ----
  address_list& list(problem p) { return lists_[size_t(p)]; }
  std::string list_text(problem p) const;  // "modem" for device 0 when it is one
  // Puts "<text of the id>: <list><suffix>" on the left list for 2 s, or removes the slot
  // from both lists when the list is empty.
  void post_address_list_warning(tmessages_list_item* slot, problem p, tmystrings_index id);
  void post_address_list_notice(tmessages_list_item* slot, problem p, tmystrings_index id, tcolor colour,
                                const std::string& suffix);

  // ---- The steps (public for the tests that step one part alone) ----
  void device_scan();
  void device_list_messages();
  void coordinates_and_upload_messages();
  void fusion_messages();
  void advanced_nia_message();
  void radio_profile_switch_step();
  void time_sync_step();
  void track_keep_clear_step();
  void wakeup_sync_notice();
  void firmware_version_check(trobot_vodudoduz_parameters& d);
  void single_messages();
  void mf_nia_check();
  void architecture_firmware_check();
  void readout_per_cycle_check();
  void uwb_presence_check();
  void submap_scan();
  void map_upload_progress();
  void submap_messages();
  void map_not_frozen_message();
  void same_frequency_check();
  bool m2_submap_check(int32_t number);
  void frozen_map_messages();
  void robots_check();
  void demo_robot_check();
  // A device became the selected one: the submap that holds it is selected.
  void select_submap_of_device(const trobot_vodudoduz_parameters& d);

  // The supported firmware versions the version check judges by; null: the program's
  // table once the defaults have started (no table, no version warnings).
  const tdevice_supported_versions* versions = nullptr;

  // ---- State kept between runs ----
  const check_run_flags& flags() const { return flags_; }
  double now() const { return now_; }
  int32_t beacons_target = -1;  // radio profile switch: -1 nothing pending
  int32_t modem_target = -1;
  // Asks for a switch of the whole network to a radio profile (beacons first).
  void request_profile_switch(int32_t profile) { beacons_target = modem_target = profile; }
  double last_time_write = 0;   // day-based
  double last_track_kept_line = 0;
  double coordinates_hold = 0;
  int32_t duplicated_count = 0;  // published for the map window's re-address action
  std::array<int32_t, 4> duplicated_addresses{};
  // The published duplicated addresses, in the message's order.
  std::vector<int32_t> duplicated_list() const;
  double mf_nia_refusal_until = 0;
  bool map_upload_shown = false;
  bool blink_phase = false;
  int32_t previous_awake = 0;
  double no_devices_time = 0;
  int32_t active_robot_count = 0;
  // The demonstration set-up.
  int32_t demo_readiness_count = 0;
  int32_t demo_upload_count = 0;
  int32_t demo_upload_failures = 0;
  double demo_upload_timer = 0;
  bool demo_centre_once = true;
  double demo_interruption_time = 0;

  // Device 0's state data: the wake-up synchronisation byte (bit 7 set: none).
  uint8_t wakeup_sync_byte = 0;
  // Device 0's state data reports the advanced NIA mode active.
  bool advanced_nia_reported_active = false;
  // The modem's map-upload state (device 0's state data).
  bool map_upload_in_progress = false;
  int32_t map_upload_address = 0;

 private:
  tmessages_list& left() { return links_.window->left(); }
  tmessages_list& right() { return links_.window->right(); }
  tmessages_list& info() { return links_.window->info(); }
  trobot_vodudoduz_parameters* device0() const;
  bool device0_modem() const;
  void scan_device(trobot_vodudoduz_parameters& d, int32_t index);
  void battery_check(trobot_vodudoduz_parameters& d, uint8_t a);
  bool in_submap(int32_t address) const;
  void rssi_check(trobot_vodudoduz_parameters& d, uint8_t a);
  void device_counters();
  void default_mix_message();
  void scheduled_wake();
  void ext_usb_rescan();
  // The map's view moved more than 10 s ago: device 0's second router block takes it.
  void second_router_block();
  void post_version_warning(const trobot_vodudoduz_parameters& d, const std::string& text);
  void profile_journal_row(trobot_vodudoduz_parameters& d, const std::string& kind, uint8_t previous, int32_t target);
  void demo_beacon_not_ready(int index);

  trobots_list& list_;
  check_links links_;
  tport_units* units_;
  std::array<address_list, size_t(problem::count)> lists_{};
  check_run_flags flags_;
  double now_ = 0;
  int32_t submap_count_change_ = 0;
  std::array<bool, 256> submap_members_{};
  std::array<bool, 256> robot_status_shown_{};  // by robot address  // addresses some submap holds, this run
  bool mf_just_chosen_ = false;
  bool mf_modified_at_start_ = false;
  bool mf_previous_chosen_ = false;
};

}  // namespace vz
