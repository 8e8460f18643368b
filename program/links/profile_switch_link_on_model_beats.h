// A command file's switch of the whole network to a radio profile is carried out by the
// device model's system check, once its beats run.
#pragma once

#include "automation/commands/radio_channel.h"

namespace vz {

class profile_switch_link_on_model_beats final : public profile_switch_link {
 public:
  bool arm_profile_switch(int profile_id) override;
};

}  // namespace vz
