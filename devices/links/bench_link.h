// What the device code asks of the test benches and the test database: whether a
// battery test runs (it stretches the time-out of a failing link), which group and mode it
// tests (the modem's router block carries them), the voltages it takes, and the result of
// an interfaces self-test.
#pragma once

#include <cstdint>

#include "base/state/stand_ins.h"

namespace vz {

class trobot_vodudoduz_parameters;

class bench_link {
 public:
  virtual ~bench_link() = default;

  virtual bool battery_test_running() = 0;
  // The test database window: test number, result byte, ok byte, device.
  virtual void interfaces_test_result(int32_t test, uint8_t result, uint8_t ok,
                                      trobot_vodudoduz_parameters* device) = 0;
  // The selection changed: the open benches read the selected device's test row again
  // (all false: only the benches that follow the selection).
  virtual void refresh_test_benches(bool all) = 0;

  // The battery test's group (1..11, 0 none) and mode, asked only while it runs.
  virtual int32_t battery_test_group() { return 0; }
  virtual bool battery_test_discharge() { return true; }
  // A state answer's supply voltage of a device that is no modem, while the test runs.
  virtual void battery_sample(int32_t radio_address, int32_t millivolts) {
    (void)radio_address;
    (void)millivolts;
  }
  // The modem took a router block (with the test's byte).
  virtual void battery_modem_settings_written() {}
  // A version answer changed a device's firmware, hardware, type, variant or sleep: the
  // test, while its window shows, holds its sampling while the device settles.
  virtual void battery_device_changed() {}
  // A state answer set the device's sensor and clock flags.
  virtual void device_state_answer(trobot_vodudoduz_parameters& device) { (void)device; }
  // The first 36 bytes of a state-data answer (the radio test's counters among them).
  virtual void state_data_block(trobot_vodudoduz_parameters& device, const uint8_t* block) {
    (void)device;
    (void)block;
  }
};

// A window's share of the link laid over the link plugged before it: the window overrides
// what it answers and passes the call on; everything else goes on unchanged.
class bench_pass_on : public bench_link {
 public:
  explicit bench_pass_on(bench_link& next) : next_(next) {}
  bool battery_test_running() override { return next_.battery_test_running(); }
  void interfaces_test_result(int32_t test, uint8_t result, uint8_t ok, trobot_vodudoduz_parameters* device) override {
    next_.interfaces_test_result(test, result, ok, device);
  }
  void refresh_test_benches(bool all) override { next_.refresh_test_benches(all); }
  int32_t battery_test_group() override { return next_.battery_test_group(); }
  bool battery_test_discharge() override { return next_.battery_test_discharge(); }
  void battery_sample(int32_t radio_address, int32_t millivolts) override {
    next_.battery_sample(radio_address, millivolts);
  }
  void battery_modem_settings_written() override { next_.battery_modem_settings_written(); }
  void battery_device_changed() override { next_.battery_device_changed(); }
  void device_state_answer(trobot_vodudoduz_parameters& device) override { next_.device_state_answer(device); }
  void state_data_block(trobot_vodudoduz_parameters& device, const uint8_t* block) override {
    next_.state_data_block(device, block);
  }

 protected:
  bench_link& next_;
};

class bench_stand_in : public bench_link, public stand_in {
 public:
  bench_stand_in() : stand_in("devices -> test benches and test database") {}
  bool battery_test_running() override { return false; }
  void interfaces_test_result(int32_t, uint8_t, uint8_t, trobot_vodudoduz_parameters*) override {}
  void refresh_test_benches(bool) override {}
};

}  // namespace vz
