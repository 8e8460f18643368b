// What the radio test emission and spectrum scan windows need of the rest of the program:
// the device list (the selected unit they address, device 0 that reports the RSSI and
// runs the network, the radio band profile of the selected unit) and the program (its
// build edition, the parameter panel's default-settings action). The device list's side
// is built in this folder over the device records (device_list_radio.h); the program's
// wiring plugs both. Until it does, and in tests, each link is a named stand-in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/state/stand_ins.h"

namespace vz {

class trobot_vodudoduz_parameters;

// The frequency range (MHz, single precision) of a radio band profile.
struct radio_band {
  float freq_min = 0;
  float freq_max = 0;
  bool operator==(const radio_band&) const = default;
};

// One test emission as the unit takes it (see test_emission.h for the bytes).
struct test_emission {
  double frequency_mhz = 0;
  bool modulated = false;
  uint8_t profile_id = 0;
  int32_t tx_power_dbm = 0;
  int32_t carrier_sense_dbm = 0;  // 0: none
  uint8_t hopping = 0;
  int32_t tx_time_ms = 0;
};

class radio_devices {
 public:
  virtual ~radio_devices() = default;
  virtual bool list_exists() = 0;
  // A selected unit that is no robot: the windows address their commands to it.
  virtual bool has_target() = 0;
  virtual uint8_t target_address() = 0;
  // The band profile that the target's band row selects; none without one.
  virtual std::optional<radio_band> target_band() = 0;
  virtual bool device0_active() = 0;
  virtual bool device0_is_hubrex() = 0;
  // Device 0 still waits for a block that is read once at identification.
  virtual bool device0_identification_pending() = 0;
  // The commands to the target; false when nothing was queued.
  virtual bool send_test_emission(const test_emission& emission) = 0;
  virtual bool send_radio_scan(float frequency_mhz, uint8_t mode) = 0;
  // Device 0's radio profile row: the captions of its entries, and choosing one as the
  // operator would, followed by the control block and the apply-profile command.
  virtual std::vector<std::string> device0_profile_captions() = 0;
  virtual void choose_device0_profile(int32_t entry) = 0;
  // The parameter panel's default settings for device 0; false when they did not run.
  virtual bool device0_default_settings() = 0;
};

class radio_program {
 public:
  virtual ~radio_program() = default;
  // The program runs as the radio test edition.
  virtual bool radio_test_build() = 0;
  // The parameter panel's Default action on the device; false without a panel.
  virtual bool default_settings(trobot_vodudoduz_parameters& device) = 0;
};

class radio_devices_stand_in : public radio_devices, public stand_in {
 public:
  radio_devices_stand_in() : stand_in("radio windows -> device list") {}
  bool list_exists() override { return false; }
  bool has_target() override { return false; }
  uint8_t target_address() override { return 0; }
  std::optional<radio_band> target_band() override { return std::nullopt; }
  bool device0_active() override { return false; }
  bool device0_is_hubrex() override { return false; }
  bool device0_identification_pending() override { return true; }
  bool send_test_emission(const test_emission&) override { return false; }
  bool send_radio_scan(float, uint8_t) override { return false; }
  std::vector<std::string> device0_profile_captions() override { return {}; }
  void choose_device0_profile(int32_t) override {}
  bool device0_default_settings() override { return false; }
};

class radio_program_stand_in : public radio_program, public stand_in {
 public:
  radio_program_stand_in() : stand_in("radio windows -> build edition and parameter panel") {}
  bool radio_test_build() override { return false; }
  bool default_settings(trobot_vodudoduz_parameters&) override { return false; }
};

struct radio_link_set {
  radio_devices* devices;
  radio_program* program;
};

radio_link_set& radio_links();
// Every link back to its stand-in.
void reset_radio_links();

}  // namespace vz
