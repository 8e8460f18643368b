// The fusion parameters' episode settings of a device go to the live recorder.
#pragma once

#include <cstdint>

#include "devices/blocks/fusion_params.h"

namespace vz {

class fusion_recorder_link_on_recorder final : public fusion_recorder_link {
 public:
  void set_episode_params(int32_t address, double move_m, double quiet_s, double, double margin_s) override;
};

}  // namespace vz
