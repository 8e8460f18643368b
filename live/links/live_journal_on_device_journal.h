// The live data's journal lines go to the event journal the device code keeps.
#pragma once

#include <string>

#include "live/live_links.h"

namespace vz {

class live_journal_on_device_journal final : public live_journal {
 public:
  void journal(const std::string& text) override;
};

}  // namespace vz
