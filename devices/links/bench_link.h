// What the device code asks of the test benches and the test database: whether a
// battery test runs (it stretches the time-out of a failing link), and the result of an
// interfaces self-test.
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
  // A device's identity changed: an open battery test reads it again after this delay.
  virtual void battery_test_reread_after(double seconds) { (void)seconds; }
};

class bench_stand_in : public bench_link, public stand_in {
 public:
  bench_stand_in() : stand_in("devices -> test benches and test database") {}
  bool battery_test_running() override { return false; }
  void interfaces_test_result(int32_t, uint8_t, uint8_t, trobot_vodudoduz_parameters*) override {}
  void refresh_test_benches(bool) override {}
};

}  // namespace vz
