// The received frames' links: the receive distance and the range factor come from the
// system's submaps; the signals the modem streams go to the receive oscilloscope's model.
// The device the display follows stays a stand-in until the receive oscilloscope window
// exists: which unit is receiving and which transmitting, and which amplifier row it
// steps, are that window's choices.
#include "diagnostics/frames/frame_display.h"
#include "diagnostics/frames/frames_links.h"
#include "diagnostics/links/frames_submaps_on_submaps_list.h"
#include "diagnostics/links/live_oscilloscope_on_received_frames.h"
#include "live/live_links.h"
#include "program/wiring/wiring.h"

namespace vz {

void wire_diag_frames() {
  static frames_submaps_on_submaps_list submaps;
  received_frames_links().submaps = &submaps;
  static live_oscilloscope_on_received_frames streamed;
  live_links().oscilloscope = &streamed;
}

}  // namespace vz
