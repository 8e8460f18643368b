// What the request items and the device record ask of the parts of the device model
// that are not built yet: the device list's own handling (its submap state, the modem
// re-check, device 0's map-erase marks, the system profiles' keep-radio flag, the
// default-settings files), and the record's parameter rows, caption and operator
// actions. Their stand-ins answer as a list with nothing pending would.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/state/stand_ins.h"
#include "devices/requests/defaults_portions.h"
#include "tessaro.h"

namespace vz {

class trobot_vodudoduz_parameters;
struct tradio_settings_set;

class device_list_link {
 public:
  virtual ~device_list_link() = default;

  // Device 0's version read starts again (a failed exchange with another device re-checks
  // the modem).
  virtual void restart_modem_version_read() = 0;
  // A submap change awaits the modem while this is above 0: the position packs are not
  // applied. Map edits set it; every system check lowers it by one.
  virtual int32_t submap_countdown() = 0;
  virtual void set_submap_countdown(int32_t checks) = 0;
  virtual void lower_submap_countdown() = 0;
  virtual void reset_submap_state() = 0;
  // The IMU record that came with a position pack.
  virtual void coordinates_pack_imu_answer(const imu_via_modem& imu) = 0;
  virtual bool device_is_lost(const trobot_vodudoduz_parameters* device) = 0;
  // A radio-to-USB unit is refreshed and the device buttons laid out again.
  virtual void refresh_rhu_unit(trobot_vodudoduz_parameters& device) = 0;
  virtual void cpu_gated_command_done(uint8_t value) = 0;
  // The system profiles' keep-radio flag: the defaults keep the radio settings.
  virtual bool keep_radio_option() = 0;
  // Device 0's map-erase marks: the submap-pending mark is cleared; the erase command
  // ended (mode_one: its data byte was 1, a pending erase request becomes a done one,
  // else the map-erase mark is cleared); the erase-pending mark is cleared.
  virtual void submap_pending_clear() = 0;
  virtual void map_erase_command_done(bool mode_one) = 0;
  virtual void map_erase_pending_clear() = 0;
  // The periodic system check runs at once (the operator has just chosen MF NIA and the
  // architecture row waits for the check's verdict before it is painted).
  virtual void run_system_check() = 0;
};

class record_rows_link {
 public:
  virtual ~record_rows_link() = default;

  // The name journal lines and messages give a device.
  virtual std::string display_name(const trobot_vodudoduz_parameters& device) = 0;
  virtual void refresh_caption(trobot_vodudoduz_parameters& device) = 0;
  // A radio register block came back: its rows take the values.
  virtual void apply_radio_regs(trobot_vodudoduz_parameters& device, const tradio_settings_set& set) = 0;
  // Writes the device's radio register block back as it is.
  virtual void write_radio_block(trobot_vodudoduz_parameters& device) = 0;
  virtual void write_routed_device_params(trobot_vodudoduz_parameters& device, bool force,
                                          bool ignore_sleeping) = 0;
  // The colour picked in the colour dialog while that dialog edits the given record.
  virtual std::optional<uint32_t> colour_dialog_pick(const trobot_vodudoduz_parameters* device) = 0;
  virtual void report_yaw_setup(trobot_vodudoduz_parameters& device, bool ok) = 0;
};

class device_list_stand_in : public device_list_link, public stand_in {
 public:
  device_list_stand_in()
      : stand_in("devices -> device list handling (submaps, modem re-check, map-erase marks)") {}
  void restart_modem_version_read() override {}
  int32_t submap_countdown() override { return 0; }
  void set_submap_countdown(int32_t) override {}
  void lower_submap_countdown() override {}
  void reset_submap_state() override {}
  void coordinates_pack_imu_answer(const imu_via_modem&) override {}
  bool device_is_lost(const trobot_vodudoduz_parameters*) override { return false; }
  void refresh_rhu_unit(trobot_vodudoduz_parameters&) override {}
  void cpu_gated_command_done(uint8_t) override {}
  bool keep_radio_option() override { return false; }
  void submap_pending_clear() override {}
  void map_erase_command_done(bool) override {}
  void map_erase_pending_clear() override {}
  void run_system_check() override {}
};

// The name is the device's address until the identity texts exist.
class record_rows_stand_in : public record_rows_link, public stand_in {
 public:
  record_rows_stand_in() : stand_in("devices -> parameter rows, captions and record actions") {}
  std::string display_name(const trobot_vodudoduz_parameters& device) override;
  void refresh_caption(trobot_vodudoduz_parameters&) override {}
  void apply_radio_regs(trobot_vodudoduz_parameters&, const tradio_settings_set&) override {}
  void write_radio_block(trobot_vodudoduz_parameters&) override {}
  void write_routed_device_params(trobot_vodudoduz_parameters&, bool, bool) override {}
  std::optional<uint32_t> colour_dialog_pick(const trobot_vodudoduz_parameters*) override {
    return std::nullopt;
  }
  void report_yaw_setup(trobot_vodudoduz_parameters&, bool) override {}
};

// No default-settings files are loaded: every portion is "not provided".
class defaults_stand_in : public defaults_portions, public stand_in {
 public:
  defaults_stand_in() : stand_in("devices -> default-settings files") {}
};

}  // namespace vz
