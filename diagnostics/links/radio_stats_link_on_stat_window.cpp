/*
 * Links the device code to the radio statistics window, and does nothing while the getter returns
 * null. Only window_shown() looks at visibility: row changes and counters also reach a hidden
 * window.
 */
#include "diagnostics/links/radio_stats_link_on_stat_window.h"

#include "diagnostics/radiostat/window/radio_stat_form.h"

namespace vz {

bool radio_stats_link_on_stat_window::window_shown() {
  Tradio_stat_form* w = window_();
  // False both for a window not yet made and for a hidden one.
  return w && w->isVisible();
}

void radio_stats_link_on_stat_window::device_rows_changed() {
  if (Tradio_stat_form* w = window_()) w->rebuild_device_rows();
}

void radio_stats_link_on_stat_window::device_counters(uint8_t address, uint32_t requests, uint32_t fails,
                                                      int32_t rssi, int32_t rssi_to) {
  if (Tradio_stat_form* w = window_()) w->update_device_counters(address, requests, fails, rssi, rssi_to);
}

}  // namespace vz
