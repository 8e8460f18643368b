// What the ultrasound self-test window needs of the rest of the program: the device under
// test, the receive oscilloscope it must not run beside, and the production bench that
// drives it in bench mode and reads its result. Each link holds a named stand-in until the
// wiring plugs the program's own.
#pragma once

#include <cstdint>
#include <string>

#include "base/state/stand_ins.h"

namespace vz {

class trobot_vodudoduz_parameters;

class selftest_devices {
 public:
  virtual ~selftest_devices() = default;
  // The device list's selected device (device 0 while nothing is selected and device 0 is
  // inactive), or none; whether it is a robot record, which the test cannot use.
  virtual trobot_vodudoduz_parameters* selected_device() = 0;
  virtual bool selected_is_robot() = 0;
  // The device answered a state-data read since the modem last reported an update for it:
  // a unit the modem has heard of but the program has not reached yet is not asked.
  virtual bool answered_since_update(const trobot_vodudoduz_parameters& device) = 0;
};

class selftest_devices_stand_in : public selftest_devices, public stand_in {
 public:
  selftest_devices_stand_in() : stand_in("self-test window -> device list (selection)") {}
  trobot_vodudoduz_parameters* selected_device() override { return nullptr; }
  bool selected_is_robot() override { return false; }
  bool answered_since_update(const trobot_vodudoduz_parameters&) override { return true; }
};

// Only one ultrasound oscilloscope runs at a time: opening the self-test closes the
// receive oscilloscope.
class selftest_receive_oscilloscope {
 public:
  virtual ~selftest_receive_oscilloscope() = default;
  virtual void close_receive_oscilloscope() = 0;
};

class selftest_receive_oscilloscope_stand_in : public selftest_receive_oscilloscope, public stand_in {
 public:
  selftest_receive_oscilloscope_stand_in() : stand_in("self-test window -> receive oscilloscope (close)") {}
  void close_receive_oscilloscope() override {}
};

// The beacon test bench: it opens the window in bench mode and records the outcome of the
// self-test stage (code 1) in its current test row, reading the window's picture name,
// median frequency and tolerance as it does.
class selftest_bench {
 public:
  virtual ~selftest_bench() = default;
  virtual void stage_result(int32_t stage, bool passed, bool result_present) = 0;
  // The folder of the current run's result files, with a trailing separator.
  virtual std::string session_folder() = 0;
  virtual bool test_mode_active() = 0;
  // The bench window is shown ("Save" is then left to the bench).
  virtual bool bench_visible() = 0;
};

class selftest_bench_stand_in : public selftest_bench, public stand_in {
 public:
  selftest_bench_stand_in() : stand_in("self-test window -> beacon test bench (stage result, folder)") {}
  void stage_result(int32_t, bool, bool) override {}
  std::string session_folder() override { return {}; }
  bool test_mode_active() override { return false; }
  bool bench_visible() override { return false; }
};

struct selftest_window_link_set {
  selftest_devices* devices = &shared_stand_in<selftest_devices_stand_in>();
  selftest_receive_oscilloscope* receive_oscilloscope = &shared_stand_in<selftest_receive_oscilloscope_stand_in>();
  selftest_bench* bench = &shared_stand_in<selftest_bench_stand_in>();
};
selftest_window_link_set& selftest_window_links();
// Every link back to its stand-in (tests).
void reset_selftest_window_links();

}  // namespace vz
