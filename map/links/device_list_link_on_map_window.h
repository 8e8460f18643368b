// The device list's handling that the device code asks for: device 0's version read started
// again, a lost device, the IMU records of the position pack, the wake an address change
// gated by CPU id asks for, the panel's "Keep radio" box, the system check run now, the
// hold of the position packs, which is the map's, the radio devices forgotten around a map
// erase, the erase's completion that lets a map reload waiting on it go, and the
// radio-to-USB unit's refresh after its radio block was written. The list is looked up at
// every call.
#pragma once

#include "devices/links/device_list_link.h"

namespace vz {

class trobots_list;

class device_list_link_on_map_window final : public device_list_link {
 public:
  device_list_link_on_map_window(trobots_list* (*list)(), void (*run_system_check)())
      : list_(list), run_system_check_(run_system_check) {}
  void restart_modem_version_read() override;
  bool device_is_lost(const trobot_vodudoduz_parameters* device) override;
  void coordinates_pack_imu_answer(const imu_via_modem& imu) override;
  void cpu_gated_command_done(uint8_t address) override;
  // The packs' applier reads the same count.
  int32_t submap_countdown() override;
  void set_submap_countdown(int32_t checks) override;
  void lower_submap_countdown() override;
  bool keep_radio_option() override;
  void run_system_check() override;
  void reset_submap_state() override;
  void refresh_rhu_unit(trobot_vodudoduz_parameters& device) override;
  void map_erase_command_done(bool mode_one) override;
  // Device 0 keeps no submap-pending or erase-pending mark of its own: what waits on the
  // erase is the map reload, which map_erase_command_done lets go.
  void submap_pending_clear() override {}
  void map_erase_pending_clear() override {}

 private:
  trobots_list* (*list_)();
  void (*run_system_check_)();
};

}  // namespace vz
