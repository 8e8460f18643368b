// The map window's keys that reach the two receive oscilloscopes: F12 freezes each of them
// that is shown, and Ctrl+Z / Ctrl+Y step the zoom history of the plain oscilloscope while
// it takes them, else the recording oscilloscope's. Either window may not exist yet (null).
#pragma once

namespace vz {

class Tusound_rx_form;

void oscilloscopes_freeze(Tusound_rx_form* plain, Tusound_rx_form* recording);
// back: undo, else redo; false when neither window takes the step.
bool oscilloscopes_zoom_step(Tusound_rx_form* plain, Tusound_rx_form* recording, bool back);

}  // namespace vz
