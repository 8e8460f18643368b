// What the device code asks of the live data: whether a data stream or a log playback
// holds the link, the position log and its records from the modem's stream log, and the
// reset tracker of the stream processing.
#pragma once

#include <cstdint>
#include <string>

#include "base/state/stand_ins.h"
#include "tessaro.h"

namespace vz {

class trobot_vodudoduz_parameters;
class trobot_vodudoduz_parameters_ext_usb;

class live_link {
 public:
  virtual ~live_link() = default;

  // A data stream or a log playback holds the link (device polling waits).
  virtual bool stream_or_playback_active() = 0;
  // The high-resolution mode of the running stream (millimetre coordinates).
  virtual bool stream_high_resolution() = 0;
  // A log is played back.
  virtual bool log_player_active() = 0;
  // An empty record into the position log (device 0 did not answer).
  virtual void log_empty_record() = 0;
  // The stream-log blocks of one pass; a block not read has no entries.
  virtual void log_stream_records_pump(const stream_log* blocks, int count) = 0;
  // A reset was sent to a device and its restart is awaited: address, display name,
  // whether it is a unit on a USB port of its own.
  virtual void reset_tracker_register(int32_t address, const std::string& name, bool ext_usb) = 0;
  // Every block of the device is being read again: a found-again re-read that waits for it
  // is covered by this one.
  virtual void all_blocks_read(int32_t address) = 0;
  // A device record became inactive: the real-time players forget the track of its key.
  virtual void reset_player_streams(int32_t key) = 0;
  // The operator switched the register log off: "debug_regs.log" is closed.
  virtual void debug_regs_log_close() = 0;
  // The selected device's debug registers were read while its register log is on: they
  // go to "debug_regs.log" with its address.
  virtual void debug_regs_log_write(const debug_regs& r, int32_t address) = 0;
  // The modem on the port reports the system's update rate (Hz) for the main window.
  virtual void system_rate(double hz) = 0;
  // A beacon's state data for the data outputs: its supply (mV) and signal level (dBm).
  virtual void output_telemetry(int32_t address, int32_t supply_mv, int32_t rssi_dbm) = 0;
  // The modem's stream as the RHU hears it: 0 silent, 1 hears nothing, 2 hears, 3 paused
  // for the oscilloscope, 4 listening, 5 no awake mobile beacon, 6 paused for a firmware
  // update; and the level it last heard, dBm.
  virtual int32_t modem_stream_state(int32_t& last_level) = 0;
  // The n-th freshest level (at most 5 s old, by peer address) the device heard of a peer.
  virtual bool radio_level(int32_t device, int32_t n, int32_t& peer, int32_t& dbm) = 0;
  // The mobile beacon's own stream gave a fix (a usable one when asked) within ms.
  virtual bool rovik_heard_within(int32_t address, bool usable_fix, int32_t ms) = 0;
  // The streams of the units on ports of their own follow the selection: the selected unit
  // pauses its stream so that its requests get the port (an RHU keeps streaming while the
  // setting asks for it); every other unit reads again.
  virtual void follow_selected_port_unit(const trobot_vodudoduz_parameters* selected) = 0;
  // A unit on a USB port of its own entered the list: its port gets a stream processor.
  virtual void port_unit_added(trobot_vodudoduz_parameters_ext_usb& unit) = 0;
  // The unit leaves the list: its processor stops reading and is let go before the unit.
  virtual void port_unit_dropped(trobot_vodudoduz_parameters_ext_usb& unit) = 0;
  // The units' ports are settled: every unit's processor registers its callbacks and reads.
  virtual void port_unit_streams_start() = 0;
};

class live_stand_in : public live_link, public stand_in {
 public:
  live_stand_in() : stand_in("devices -> live data (stream, position log, playback)") {}
  bool stream_or_playback_active() override { return false; }
  // Asked only while a stream holds the link, which the stand-in never reports.
  bool stream_high_resolution() override { return true; }
  bool log_player_active() override { return false; }
  void log_empty_record() override {}
  void log_stream_records_pump(const stream_log*, int) override {}
  void reset_tracker_register(int32_t, const std::string&, bool) override {}
  void all_blocks_read(int32_t) override {}
  void reset_player_streams(int32_t) override {}
  void debug_regs_log_close() override {}
  void debug_regs_log_write(const debug_regs&, int32_t) override {}
  void system_rate(double) override {}
  void output_telemetry(int32_t, int32_t, int32_t) override {}
  int32_t modem_stream_state(int32_t& last_level) override {
    last_level = 0;
    return 0;
  }
  bool radio_level(int32_t, int32_t, int32_t&, int32_t&) override { return false; }
  bool rovik_heard_within(int32_t, bool, int32_t) override { return false; }
  void follow_selected_port_unit(const trobot_vodudoduz_parameters*) override {}
  void port_unit_added(trobot_vodudoduz_parameters_ext_usb&) override {}
  void port_unit_dropped(trobot_vodudoduz_parameters_ext_usb&) override {}
  void port_unit_streams_start() override {}
};

}  // namespace vz
