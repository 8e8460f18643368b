/*
 * Closes the receive oscilloscope only when it is showing; an absent or hidden window is left
 * alone.
 */
#include "diagnostics/links/selftest_receive_oscilloscope_on_rx_window.h"

#include "diagnostics/rxosc/window/usound_rx_form.h"

namespace vz {

void selftest_receive_oscilloscope_on_rx_window::close_receive_oscilloscope() {
  Tusound_rx_form* w = window_();
  if (w && w->isVisible()) w->close();
}

}  // namespace vz
