/*
 * Passes the packets on to receive_oscilloscope_frames() unchanged, stream frames and listener
 * frames each by their own call, so the receiver can tell them apart.
 */
#include "diagnostics/links/live_oscilloscope_on_received_frames.h"

#include "diagnostics/frames/frame_display.h"

namespace vz {

void live_oscilloscope_on_received_frames::oscilloscope_frame(const oscill_1chan& packet) {
  receive_oscilloscope_frames().add_stream_frame(packet);
}

void live_oscilloscope_on_received_frames::listener_frames(const oscill_2chan& packet) {
  receive_oscilloscope_frames().add_listener_frame(packet);
}

}  // namespace vz
