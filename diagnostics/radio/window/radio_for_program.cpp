/*
 * Tells the build edition from the type of the current profile object, and shows scan events to
 * the scan window, if there is one. Each event then goes on to next_, whether or not a window took
 * it.
 */
#include "diagnostics/radio/window/radio_for_program.h"

#include "base/state/build_profile.h"
#include "diagnostics/radio/window/radio_scan_form.h"

namespace vz {

bool radio_program_of_build::radio_test_build() {
  return dynamic_cast<const tvodudoduz_profile_radio_test*>(&current_profile()) != nullptr;
}

void diagnostics_with_radio_scan::radio_scan_started(bool ok) {
  if (Tradio_scan_form* w = window_()) {
    if (ok) {
      w->scan_acknowledged();
    } else {
      w->advance_scan_point();
    }
  }
  next_.radio_scan_started(ok);
}

void diagnostics_with_radio_scan::radio_scan_sample(int32_t rssi_dbm) {
  Tradio_scan_form* w = window_();
  if (w && w->isVisible()) w->scan_sample(rssi_dbm);
  next_.radio_scan_sample(rssi_dbm);
}

}  // namespace vz
