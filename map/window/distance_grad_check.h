// The distance gradient file of the config folder: read at the window's first half-second
// tick and again whenever the folder changed since, looked at no more than every 5 s, so
// that a gradient measured and saved while the program runs is taken without a restart.
#pragma once

#include <string>

#include "base/util/folder_watch.h"

namespace vz {

class distance_grad_check {
 public:
  static constexpr const char* kFileName = "distance_measurement_grad.csv";
  static constexpr double kCheckPeriodS = 5;

  // One half-second tick (monotonic seconds); the folder is watched from the first tick
  // on. True when the file is to be read now.
  bool tick(double now, const std::string& folder);
  // The folder could be watched (else only the first tick reads the file).
  bool watching() const { return watch_.is_open(); }

 private:
  folder_change_watch watch_;
  bool started_ = false;
  double next_check_ = 0;
};

}  // namespace vz
