// The radio windows' side of the device list: the selected unit (when it is no robot),
// device 0, the radio band profiles, and the commands the windows send.
#pragma once

#include "diagnostics/radio/radio_links.h"

namespace vz {

class device_list_radio final : public radio_devices {
 public:
  bool list_exists() override;
  bool has_target() override;
  uint8_t target_address() override;
  std::optional<radio_band> target_band() override;
  bool device0_active() override;
  bool device0_is_hubrex() override;
  bool device0_identification_pending() override;
  bool send_test_emission(const test_emission& emission) override;
  bool send_radio_scan(float frequency_mhz, uint8_t mode) override;
  std::vector<std::string> device0_profile_captions() override;
  void choose_device0_profile(int32_t entry) override;
  bool device0_default_settings() override;
};

}  // namespace vz
