// The modem stream state: what the status bar, the device rows and the command files say
// of the stream of a modem whose radio receiver (an RHU) reports its health. The RHU's
// telemetry tells whether it hears a mobile beacon; the oscilloscope hold, a firmware
// update and the idle supervisor pause or qualify that. GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "base/state/stand_ins.h"
#include "tessaro.h"

namespace vz {

enum class modem_stream_hearing : int32_t {
  silent = 0,        // no RHU telemetry within the telemetry window
  hears_nothing = 1, // telemetry, but no mobile beacon heard
  hears = 2,         // a mobile beacon is heard
  paused = 3,        // the oscilloscope hold is on
  listening = 4,     // just after a mobile beacon became awake
  idle = 5,          // no awake mobile beacon
  firmware = 6,      // paused for a firmware update
};

// What the state asks of the diagnostics, the firmware update and the supervisors.
class stream_state_inputs {
 public:
  virtual ~stream_state_inputs() = default;
  // The live data's link to the oscilloscope hold, whoever supplies the other inputs.
  virtual bool oscilloscope_hold();
  virtual bool fw_update_busy() = 0;
  virtual bool fw_port_hold_active() = 0;
  virtual int32_t fw_flash_indicator_state() = 0;
  // The port the firmware update holds belongs to a mobile beacon or a modem.
  virtual bool fw_held_port_is_rovik_or_modem() = 0;
  // Since when a mobile beacon has been awake while the modem port is open (0 = none).
  virtual double idle_mark() = 0;
};

class stream_state_inputs_stand_in : public stream_state_inputs, public stand_in {
 public:
  explicit stream_state_inputs_stand_in(std::string name = "live data -> firmware update, idle supervisor")
      : stand_in(std::move(name)) {}
  bool fw_update_busy() override { return false; }
  bool fw_port_hold_active() override { return false; }
  int32_t fw_flash_indicator_state() override { return 0; }
  bool fw_held_port_is_rovik_or_modem() override { return false; }
  double idle_mark() override { return 0; }
};

class modem_stream_status {
 public:
  // The RHU's telemetry (supply, uptime, RSSI register, hears byte, status bytes).
  void take_rhu_telemetry(const rhu_telemetry& r);
  // A relayed fused record arrived: the RHU hears a mobile beacon.
  void note_rhu_hears();

  double telemetry_window_ms() const;
  bool rhu_tele_heard() const;
  bool fw_stream_pause();
  modem_stream_hearing modem_stream_state();

  stream_state_inputs* inputs = &shared_stand_in<stream_state_inputs_stand_in>();

  // The last RHU status, for the command files.
  bool hears_flag = false;
  int32_t last_hears_byte = 0;
  // The RSSI in dBm of the last status; stays 0 until the radio chip's conversion of the
  // RSSI register is built.
  int32_t last_rssi_dbm = 0;
  std::array<int32_t, 3> last_status{};
  bool extra_valid = false;
  std::array<int32_t, 6> extra{};
  uint8_t settings_default_byte = 0;

  // Date-times, 0 = never.
  double telemetry_time = 0;
  double first_hear_time = 0;
  double hears_time = 0;
  double fw_pause_mark = 0;
  double fw_restart_mark = 0;
};

modem_stream_status& stream_status();

// "TR cycle 50 ms": the TR cycle from the mobile beacons' own fixes while that grid is fresh
// (4 intervals or more, updated within 2 s), else from the frame intervals of the time sync
// (more than 3); empty without a valid sync unless the own-fix grid is fresh.
std::string tr_cycle_text();

// The mobile beacons' frame rate (Hz) while a mobile beacon is heard and the frame grid was
// measured from 8 intervals or more; else 0.
double rovik_stream_rate_hz();

// Rovik positions came in within the stream's silence limit (rhu_silence_ms): the mobile
// beacons stream, whether or not their own fixes or a modem clock come with them.
bool rovik_positions_streaming();

}  // namespace vz
