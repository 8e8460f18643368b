// The recording oscilloscope window as the live data's pack dispatcher and the map
// window's keys reach it.
#pragma once

namespace vz {

class Tusound_rx_ai_form;
// None before the windows are created.
Tusound_rx_ai_form* recording_oscilloscope_window();

}  // namespace vz
