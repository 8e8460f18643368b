// The stream's oscilloscope and listener packets go to the received frames.
#pragma once

#include "live/live_links.h"

namespace vz {

class live_oscilloscope_on_received_frames final : public live_oscilloscope {
 public:
  void oscilloscope_frame(const oscill_1chan& packet) override;
  void listener_frames(const oscill_2chan& packet) override;
};

}  // namespace vz
