// What the ultrasound amplifier self-calibration window needs of the rest of the program:
// the selected device and its self-calibration commands, and the beacon test bench that
// hears each run's outcome. The wiring plugs the real ones; the stand-ins keep the window
// working alone (no device selected, no bench).
#pragma once

#include <cstdint>

#include "base/state/stand_ins.h"

namespace vz {

// The device list's selected device as the window judges it.
struct selfcal_device {
  bool present = false;
  bool robot = false;
  bool beacon_or_rovik = false;  // a stationary or mobile beacon: it can calibrate
  int32_t address = 0;           // its radio address
};

class selfcal_devices {
 public:
  virtual ~selfcal_devices() = default;
  virtual selfcal_device selected() = 0;
  // To the selected device: command 1 start, 3 save, 4 erase, with the threshold and the
  // sensor mask. False, nothing sent, when the device cannot take a command now (old
  // firmware, asleep, port closed, modem version unknown, no beacon).
  virtual bool send_selfcal_command(uint8_t command, uint16_t threshold, uint8_t sensor_mask) = 0;
  // Sets the limit of one sensor combination (index 0 .. 30) on the selected device; the
  // same preconditions.
  virtual bool set_selfcal_limit(int32_t index, int32_t limit) = 0;
  // The selected device's stored state is to be read once more by the polling.
  virtual void read_state_again() = 0;
  // The selected device's amplifier-limit row follows the limit of its current sensors.
  virtual void sync_selfcal_sensor_mask() = 0;
};

class selfcal_devices_stand_in : public selfcal_devices, public stand_in {
 public:
  selfcal_devices_stand_in() : stand_in("self-calibration window -> device list (selection, commands)") {}
  selfcal_device selected() override { return {}; }
  bool send_selfcal_command(uint8_t, uint16_t, uint8_t) override { return false; }
  bool set_selfcal_limit(int32_t, int32_t) override { return false; }
  void read_state_again() override {}
  void sync_selfcal_sensor_mask() override {}
};

// The beacon test bench. It records a stage only while its window is shown and a test run
// is active; the window reports every close and leaves that judgement to the bench.
class selfcal_bench {
 public:
  virtual ~selfcal_bench() = default;
  // Stage 0 is the self-calibration: passed when it finished, result present when saved.
  virtual void stage_result(int32_t stage, bool passed, bool result_present) = 0;
};

class selfcal_bench_stand_in : public selfcal_bench, public stand_in {
 public:
  selfcal_bench_stand_in() : stand_in("self-calibration window -> beacon test bench (stage result)") {}
  void stage_result(int32_t, bool, bool) override {}
};

struct selfcal_link_set {
  selfcal_devices* devices = nullptr;
  selfcal_bench* bench = nullptr;
};
// The plugged links; each starts as its stand-in.
selfcal_link_set& selfcal_links();

}  // namespace vz
