// Stationary beacons of one model are expected to share their ultrasound settings and
// firmware: once a second every group of beacons (older family, RX family, lumetor family)
// is compared row by row with the group's median, the rows that differ are marked and the
// devices that differ flagged. The same pass counts the IA and NIA architecture of the
// awake devices for the system check's mixed-architecture message. GUI thread only.
#pragma once

#include "base/state/stand_ins.h"

namespace vz {

class trobots_list;

// The window that lists the selected device's mismatching rows.
class mismatch_window {
 public:
  virtual ~mismatch_window() = default;
  virtual void report_parameter_mismatch() = 0;
};

class mismatch_window_stand_in : public mismatch_window, public stand_in {
 public:
  mismatch_window_stand_in() : stand_in("device checks -> parameter mismatch window") {}
  void report_parameter_mismatch() override {}
};

// The plugged window (the stand-in until the wiring plugs one).
mismatch_window*& mismatch_window_link();

// The "no median" value of an empty group.
constexpr double kNoMedian = -100500;

// One run; the "Check devices problems" beat calls it.
void check_devices_problems(trobots_list& list, mismatch_window& window);

}  // namespace vz
