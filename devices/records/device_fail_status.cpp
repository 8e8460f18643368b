/*
 * Keeps the time and outcome of the last mark and derives a fail code or a countdown from its age
 * whenever one is asked for. No timer runs, and the limits live in one static object shared by all
 * records, so a changed limit applies at the next call.
 */
#include "devices/records/device_fail_status.h"

#include <algorithm>

#include "base/state/busy_predicates.h"
#include "base/util/mono_clock.h"
#include "devices/links/device_events.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"

namespace vz {

namespace {

struct fail_limits {
  double timed_out = 5.0;
  double lost = 60.0;
};

fail_limits& limits() {
  static fail_limits l;
  return l;
}

}  // namespace

void set_fail_status_timeouts(bool transparency_on) {
  limits().timed_out = transparency_on ? 0.125 : 5.0;
  limits().lost = 60.0;
}

double fail_status_timed_out_limit() { return limits().timed_out; }
double fail_status_lost_limit() { return limits().lost; }

void tdevice_fail_status::set(bool is_good) {
  good = is_good;
  if (is_good) {
    time = mono_now();
    expired = false;
  } else {
    expired = true;
  }
}

// The quiet states answer first and leave the marks alone; lost is tested before timed out because
// an age over 60 s passes both limits.
int32_t tdevice_fail_status::status() const {
  const device_link_set& links = device_links();
  if (busy_any() || links.map_view->stream_capture_on() || (owner_ && owner_->sleeping)) return kFailFine;
  const double age = mono_now() - time;
  if (age > limits().lost && expired) return kFailLost;
  const double timed_out = device_events().battery_test_running.any_of() ? 5.0 : limits().timed_out;
  if (age > timed_out && expired) return kFailTimedOut;
  return good ? kFailFine : kFailFailing;
}

double tdevice_fail_status::lost_countdown_fraction() const {
  if (owner_ && owner_->sleeping) return 0.0;
  const double r = std::max(0.0, limits().lost - (mono_now() - time) + 1.0);
  // At 55 s after a good mark r is 60 - 55 + 1 = 6, which gives 0.3.
  return r > 10.0 ? 0.0 : r / 20.0;
}

}  // namespace vz
