// How long a device has gone without a good mark on one of its two feeds
// (communication, location), as the code the device button and the map show.
#pragma once

#include <cstdint>

namespace vz {

class trobot_vodudoduz_parameters;

enum device_fail_code : int32_t {
  kFailFine = 0,      // fine, or not applicable right now
  kFailFailing = 1,
  kFailTimedOut = 2,
  kFailLost = 3,
};

class tdevice_fail_status {
 public:
  explicit tdevice_fail_status(trobot_vodudoduz_parameters* owner) : owner_(owner) {}

  // A good mark stamps the time and clears the expired mark; a bad one sets it.
  void set(bool good);
  int32_t status() const;
  // How far the device is into its last 10 s before "lost", as 0.5 down to 0; 0
  // outside that window and while the device sleeps.
  double lost_countdown_fraction() const;

  double time = 0;  // of the last good mark (mono seconds)
  bool good = false;
  bool expired = false;

 private:
  trobot_vodudoduz_parameters* owner_;
};

// The two limits, program-wide: timed out after 5 s (0.125 s while the map window's
// mobile-beacon transparency option is on), lost after 60 s.
void set_fail_status_timeouts(bool transparency_on);
double fail_status_timed_out_limit();
double fail_status_lost_limit();

}  // namespace vz
