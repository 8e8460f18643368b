// What the receive oscilloscope window needs of the rest of the program: the device list
// (its selection, device 0, a unit by its radio address), the neighbouring windows (the
// self-test window it must not run beside, the map window's stream capture that it
// releases before a settings change), the settings file, and the production benches
// that open it in bench mode. Each link holds a named stand-in until the wiring plugs
// the program's own; of the benches only the beacon bench is built so far.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/state/stand_ins.h"

namespace vz {

class trobot_vodudoduz_parameters;

class rxosc_devices {
 public:
  virtual ~rxosc_devices() = default;
  // The unit the window works with: the device list's selection (for a robot, the unit
  // it carries), or none.
  virtual trobot_vodudoduz_parameters* selected_device() = 0;
  virtual trobot_vodudoduz_parameters* device0() = 0;
  // The device whose request address is a, or none.
  virtual trobot_vodudoduz_parameters* find_device_by_address(int32_t a) = 0;
  // The awake stationary and mobile beacons, in the list's order of addresses.
  virtual std::vector<trobot_vodudoduz_parameters*> awake_beacons_and_roviks() = 0;
  // The device becomes the list's selected one (the window follows the selection).
  virtual void select_device(trobot_vodudoduz_parameters& device) = 0;
};

class rxosc_devices_stand_in : public rxosc_devices, public stand_in {
 public:
  rxosc_devices_stand_in() : stand_in("receive oscilloscope -> device list") {}
  trobot_vodudoduz_parameters* selected_device() override { return nullptr; }
  trobot_vodudoduz_parameters* device0() override { return nullptr; }
  trobot_vodudoduz_parameters* find_device_by_address(int32_t) override { return nullptr; }
  std::vector<trobot_vodudoduz_parameters*> awake_beacons_and_roviks() override { return {}; }
  void select_device(trobot_vodudoduz_parameters&) override {}
};

class rxosc_neighbours {
 public:
  virtual ~rxosc_neighbours() = default;
  // Only one ultrasound oscilloscope runs at a time.
  virtual bool selftest_visible() = 0;
  virtual void close_selftest() = 0;
  // The map window's stream capture holds the modem: it is switched off for `seconds`.
  virtual void release_stream_capture(double seconds) = 0;
  virtual bool stream_capture_on() = 0;
};

class rxosc_neighbours_stand_in : public rxosc_neighbours, public stand_in {
 public:
  rxosc_neighbours_stand_in() : stand_in("receive oscilloscope -> self-test and map windows") {}
  bool selftest_visible() override { return false; }
  void close_selftest() override {}
  void release_stream_capture(double) override {}
  bool stream_capture_on() override { return false; }
};

// The settings file: the automatic amplifier box is saved at once.
class rxosc_settings_file {
 public:
  virtual ~rxosc_settings_file() = default;
  virtual void save() = 0;
};

class rxosc_settings_file_stand_in : public rxosc_settings_file, public stand_in {
 public:
  rxosc_settings_file_stand_in() : stand_in("receive oscilloscope -> settings file") {}
  void save() override {}
};

// The device and robot benches that open the window in bench mode and take its stage
// result when it closes.
class rxosc_benches {
 public:
  virtual ~rxosc_benches() = default;
  virtual bool device_bench_visible() = 0;
  virtual bool robot_bench_visible() = 0;
  virtual void stage_result(int32_t test_kind, bool passed, bool finished) = 0;
  // The device bench configures the two units of a pair the operator left alone.
  virtual void configure_test_devices(trobot_vodudoduz_parameters& device, trobot_vodudoduz_parameters* beacon) = 0;
  // Each visible bench notes that the test of this kind is done.
  virtual void mark_test_done(int32_t test_kind) = 0;
  // The folder of the running bench test's results (the device bench's session, else the
  // robot bench's tests folder), or empty outside a bench test.
  virtual std::string result_folder() = 0;
};

class rxosc_benches_stand_in : public rxosc_benches, public stand_in {
 public:
  rxosc_benches_stand_in() : stand_in("receive oscilloscope -> production benches") {}
  bool device_bench_visible() override { return false; }
  bool robot_bench_visible() override { return false; }
  void stage_result(int32_t, bool, bool) override {}
  void configure_test_devices(trobot_vodudoduz_parameters&, trobot_vodudoduz_parameters*) override {}
  void mark_test_done(int32_t) override {}
  std::string result_folder() override { return {}; }
};

// Where the recording oscilloscope tells the operator about its AI log: the map window's
// information list and its left list, one message slot each.
class rxosc_ai_messages {
 public:
  virtual ~rxosc_ai_messages() = default;
  virtual void info_message(const std::string& text, double seconds, uint32_t colour) = 0;
  virtual void left_message(const std::string& text, double seconds, uint32_t colour) = 0;
};

class rxosc_ai_messages_stand_in : public rxosc_ai_messages, public stand_in {
 public:
  rxosc_ai_messages_stand_in() : stand_in("recording oscilloscope -> map window messages") {}
  void info_message(const std::string&, double, uint32_t) override {}
  void left_message(const std::string&, double, uint32_t) override {}
};

struct rxosc_link_set {
  rxosc_devices* devices = &shared_stand_in<rxosc_devices_stand_in>();
  rxosc_neighbours* neighbours = &shared_stand_in<rxosc_neighbours_stand_in>();
  rxosc_settings_file* settings = &shared_stand_in<rxosc_settings_file_stand_in>();
  rxosc_benches* benches = &shared_stand_in<rxosc_benches_stand_in>();
  rxosc_ai_messages* ai_messages = &shared_stand_in<rxosc_ai_messages_stand_in>();
};
rxosc_link_set& rxosc_links();
// Every link back to its stand-in (tests).
void reset_rxosc_links();

}  // namespace vz
