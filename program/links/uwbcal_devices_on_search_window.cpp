/*
 * Starts a search for one address; a request made while the search window is null is dropped, not
 * kept for later.
 */
#include "program/links/uwbcal_devices_on_search_window.h"

#include "diagnostics/radiostat/window/rf_scan_form.h"
#include "program/wiring/wiring.h"

namespace vz {

void uwbcal_devices_on_search_window::start_extended_search(int32_t address) {
  if (Trf_scan_form* search = device_search_window()) search->start_search(address);
}

}  // namespace vz
