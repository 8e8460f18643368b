// What the device code asks of the live data (devices/links/live_link.h), served by the
// stream processors and the loggers.
#pragma once

#include "devices/links/live_link.h"

namespace vz {

class live_service : public live_link {
 public:
  // The main port's stream reads.
  bool stream_or_playback_active() override;
  // The log player is not part of the live data yet: nothing is ever played back.
  bool log_player_active() override { return false; }
  void log_empty_record() override;
  void log_stream_records_pump(const stream_log* blocks, int count) override;
  void reset_tracker_register(int32_t address, const std::string& name, bool ext_usb) override;
  void reset_player_streams(int32_t key) override;
};

}  // namespace vz
