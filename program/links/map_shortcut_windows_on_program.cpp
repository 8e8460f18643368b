/*
 * Turns the map window's shortcut calls into calls on the program's windows, looking the window
 * pointers up at the moment of the key press and storing none.
 */
#include "program/links/map_shortcut_windows_on_program.h"

#include "app/shell/main_window_links.h"
#include "diagnostics/rxosc/window/oscilloscope_keys.h"
#include "diagnostics/rxosc/window/usound_rx_ai_form.h"
#include "program/wiring/rxosc_windows.h"
#include "program/wiring/wiring.h"

namespace vz {

void map_shortcut_windows_on_program::oscilloscope_freeze() {
  // Either pointer can be null and neither is checked here, so that case is left to
  // oscilloscopes_freeze.
  oscilloscopes_freeze(receive_oscilloscope_window(), recording_oscilloscope_window());
}

bool map_shortcut_windows_on_program::oscilloscope_zoom_step(bool back) {
  return oscilloscopes_zoom_step(receive_oscilloscope_window(), recording_oscilloscope_window(), back);
}

void map_shortcut_windows_on_program::open_selftest_window() {
  // A window that already shows is left as it is; otherwise it is opened by its menu item's name.
  if (!selftest_window_visible()) open_window_of("menu_usound_rxself_nchan_item");
}

void map_shortcut_windows_on_program::reactivate_current_cluster() { assistant_reactivate_current_cluster(); }

// Does nothing while the battery test window does not exist, as open_battery_test_window checks
// its pointer first.
void map_shortcut_windows_on_program::open_battery_test() { open_battery_test_window(); }

void map_shortcut_windows_on_program::toggle_accel_calibration_pause() { vz::toggle_accel_calibration_pause(); }

}  // namespace vz
