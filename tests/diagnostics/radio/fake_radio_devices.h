// The radio windows' device side without a device list: a target that can be taken away,
// device 0's facts as set, and every command caught.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "diagnostics/radio/radio_links.h"

namespace testsupport {

class fake_radio_devices : public vz::radio_devices_stand_in {
 public:
  bool list_exists() override { return true; }
  bool has_target() override { return target; }
  uint8_t target_address() override { return 3; }
  std::optional<vz::radio_band> target_band() override { return band; }
  bool device0_active() override { return true; }
  bool device0_is_hubrex() override { return hubrex; }
  bool device0_identification_pending() override { return pending; }
  bool send_test_emission(const vz::test_emission& e) override {
    emissions.push_back(e);
    return true;
  }
  bool send_radio_scan(float frequency_mhz, uint8_t mode) override {
    EXPECT_EQ(mode, 10);
    if (!accept) return false;
    scans.push_back(frequency_mhz);
    return true;
  }
  std::vector<std::string> device0_profile_captions() override { return {"38.4 kbps", "100 kbps", "400 kbps"}; }
  void choose_device0_profile(int32_t entry) override { chosen.push_back(entry); }
  bool device0_default_settings() override {
    ++defaults_runs;
    return true;
  }

  bool target = true;
  bool accept = true;  // the device takes a scan command now
  bool hubrex = true;
  bool pending = true;
  std::optional<vz::radio_band> band;
  std::vector<vz::test_emission> emissions;
  std::vector<float> scans;
  std::vector<int32_t> chosen;
  int defaults_runs = 0;
};

}  // namespace testsupport
