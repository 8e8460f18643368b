// What the device code asks of the live data: whether a data stream or a log playback
// holds the link, the position log and its records from the modem's stream log, and the
// reset tracker of the stream processing.
#pragma once

#include <cstdint>
#include <string>

#include "base/state/stand_ins.h"
#include "tessaro.h"

namespace vz {

class live_link {
 public:
  virtual ~live_link() = default;

  // A data stream or a log playback holds the link (device polling waits).
  virtual bool stream_or_playback_active() = 0;
  // A log is played back.
  virtual bool log_player_active() = 0;
  // An empty record into the position log (device 0 did not answer).
  virtual void log_empty_record() = 0;
  // The stream-log blocks of one pass; a block not read has no entries.
  virtual void log_stream_records_pump(const stream_log* blocks, int count) = 0;
  // A reset was sent to a device and its restart is awaited: address, display name,
  // whether it is a unit on a USB port of its own.
  virtual void reset_tracker_register(int32_t address, const std::string& name, bool ext_usb) = 0;
  // A device record became inactive: the real-time players forget the track of its key.
  virtual void reset_player_streams(int32_t key) = 0;
};

class live_stand_in : public live_link, public stand_in {
 public:
  live_stand_in() : stand_in("devices -> live data (stream, position log, playback)") {}
  bool stream_or_playback_active() override { return false; }
  bool log_player_active() override { return false; }
  void log_empty_record() override {}
  void log_stream_records_pump(const stream_log*, int) override {}
  void reset_tracker_register(int32_t, const std::string&, bool) override {}
  void reset_player_streams(int32_t) override {}
};

}  // namespace vz
