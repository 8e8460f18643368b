// The radio windows' needs of the program: whether this is the radio test edition, and the
// parameter panel's Default for a device.
#pragma once

#include "diagnostics/radio/radio_links.h"

namespace vz {

class radio_program_on_build_profile final : public radio_program {
 public:
  // The panel's Default action; false without a panel.
  using default_action = bool (*)(trobot_vodudoduz_parameters& device);
  explicit radio_program_on_build_profile(default_action action) : action_(action) {}
  bool radio_test_build() override;
  bool default_settings(trobot_vodudoduz_parameters& device) override { return action_(device); }

 private:
  default_action action_;
};

}  // namespace vz
