// The forced beacon search window takes the beacons a modem reports found, the AI track
// recording its track frames, the recording oscilloscope the chunks of its signals. Each
// window is looked up at every call: none before start-up made it.
#pragma once

#include <cstdint>

#include "live/live_links.h"

namespace vz {

class live_pack_windows_on_program_windows final : public live_pack_windows {
 public:
  void beacon_found(int32_t address, int32_t rssi) override;
  void ai_track_frame(const uint8_t* payload, int32_t length) override;
  void ai_oscill_frame(const uint8_t* payload, int32_t length) override;
};

}  // namespace vz
