/*
 * Passes key actions of the map window on to whichever of the two receive oscilloscopes can take
 * them, skipping null windows.
 */
#include "diagnostics/rxosc/window/oscilloscope_keys.h"

#include "diagnostics/rxosc/window/usound_rx_form.h"

namespace vz {

void oscilloscopes_freeze(Tusound_rx_form* plain, Tusound_rx_form* recording) {
  for (Tusound_rx_form* scope : {plain, recording})
    if (scope && scope->isVisible()) scope->freeze_buttonClick();
}

bool oscilloscopes_zoom_step(Tusound_rx_form* plain, Tusound_rx_form* recording, bool back) {
  for (Tusound_rx_form* scope : {plain, recording}) {
    if (!scope || !scope->zoom_keys_active()) continue;
    if (back) scope->zoom_undo();
    else scope->zoom_redo();
    // Stopping at the first window that takes the step keeps one key press from moving both
    // histories.
    return true;
  }
  return false;
}

}  // namespace vz
