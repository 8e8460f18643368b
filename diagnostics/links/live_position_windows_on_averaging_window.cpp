/*
 * Hands each position to the averaging window unchanged; while the getter returns null the
 * position is dropped, not queued.
 */
#include "diagnostics/links/live_position_windows_on_averaging_window.h"

#include "diagnostics/rovikstat/window/rovik_stat_form.h"

namespace vz {

void live_position_windows_on_averaging_window::rovik_position(int32_t address, double x, double y, double z) {
  if (Trovik_stat_form* w = window_()) w->add_position(address, x, y, z);
}

}  // namespace vz
