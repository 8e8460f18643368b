// What the device code asks of the live data (devices/links/live_link.h), served by the
// stream processors and the loggers.
#pragma once

#include "devices/links/live_link.h"

namespace vz {

class live_service : public live_link {
 public:
  // The main port's stream reads.
  bool stream_or_playback_active() override;
  // The main port's last coordinates packets came in the 32-bit (millimetre) formats.
  bool stream_high_resolution() override;
  // A position log played back, or the map still drawing from the player.
  bool log_player_active() override;
  void log_empty_record() override;
  void log_stream_records_pump(const stream_log* blocks, int count) override;
  void reset_tracker_register(int32_t address, const std::string& name, bool ext_usb) override;
  void reset_player_streams(int32_t key) override;
  // Takes the device off the waiting found-again re-reads (journalled when it waited).
  void all_blocks_read(int32_t address) override;
  void debug_regs_log_close() override;
  void debug_regs_log_write(const debug_regs& r, int32_t address) override;
  void output_telemetry(int32_t address, int32_t supply_mv, int32_t rssi_dbm) override;
  void system_rate(double hz) override;
  int32_t modem_stream_state(int32_t& last_level) override;
  bool radio_level(int32_t device, int32_t n, int32_t& peer, int32_t& dbm) override;
  bool rovik_heard_within(int32_t address, bool usable_fix, int32_t ms) override;
  void follow_selected_port_unit(const trobot_vodudoduz_parameters* selected) override;
  void port_unit_added(trobot_vodudoduz_parameters_ext_usb& unit) override;
  void port_unit_dropped(trobot_vodudoduz_parameters_ext_usb& unit) override;
  void port_unit_streams_start() override;
};

}  // namespace vz
