// Replaces the program's monotonic clock for one test, so that time-outs and back-offs
// are stepped instead of slept.
#pragma once

#include "base/util/mono_clock.h"

namespace testsupport {

class fake_clock {
 public:
  explicit fake_clock(double start = 1000.0) : now_(start) {
    vz::mono_clock_hook() = [this] { return now_; };
  }
  ~fake_clock() { vz::mono_clock_hook() = {}; }
  fake_clock(const fake_clock&) = delete;
  fake_clock& operator=(const fake_clock&) = delete;

  double now() const { return now_; }
  void advance(double seconds) { now_ += seconds; }

 private:
  double now_;
};

}  // namespace testsupport
