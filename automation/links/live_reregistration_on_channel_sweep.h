// The devices the modem's stream reports registered again end the command files' radio
// searches that wait for them.
#pragma once

#include <cstdint>

#include "live/live_links.h"

namespace vz {

class live_reregistration_on_channel_sweep final : public live_reregistration {
 public:
  void device_reregistered(int32_t address) override;
};

}  // namespace vz
