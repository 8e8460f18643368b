/*
 * Hands each status report to the status window unchanged; while the getter returns null the
 * report is dropped, not queued.
 */
#include "diagnostics/links/live_status_windows_on_status_window.h"

#include "diagnostics/rovikstatus/window/rovik_status_form.h"

namespace vz {

void live_status_windows_on_status_window::rovik_status(int32_t address, double time, uint8_t status_byte) {
  if (Trovik_status_form* w = window_()) w->add_status(address, time, status_byte);
}

}  // namespace vz
