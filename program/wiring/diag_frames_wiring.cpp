// The received frames' links: the receive distance and the range factor come from the
// system's submaps; the signals the modem streams go to the receive oscilloscope's model.
// The device the display follows stays a stand-in until the receive oscilloscope window
// exists: which unit is receiving and which transmitting, and which amplifier row it
// steps, are that window's choices.
#include "diagnostics/frames/frame_display.h"
#include "diagnostics/frames/frames_links.h"
#include "live/live_links.h"
#include "map/data/submap_model.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

class submaps_for_frames : public frames_submaps {
 public:
  std::vector<submap_range> submaps_with(uint8_t address) override {
    std::vector<submap_range> out;
    const tsubmaps_list& list = main_submaps();
    for (int32_t i = 0; i < list.count(); ++i) {
      const tsubmap* s = list.at(i);
      if (s->has_beacon(address)) out.push_back({s->limitation_distances_mode != 0, float(s->settings.max_range)});
    }
    return out;
  }
  float distance_range_factor() override { return main_submaps().distance_range_factor(); }
};

class streamed_frames : public live_oscilloscope {
 public:
  void oscilloscope_frame(const oscill_1chan& packet) override { receive_oscilloscope_frames().add_stream_frame(packet); }
  void listener_frames(const oscill_2chan& packet) override { receive_oscilloscope_frames().add_listener_frame(packet); }
};

}  // namespace

void wire_diag_frames() {
  static submaps_for_frames submaps;
  received_frames_links().submaps = &submaps;
  static streamed_frames streamed;
  live_links().oscilloscope = &streamed;
}

}  // namespace vz
