// The map view's track dots read the live tracks: their newest fixes for the ultrasound
// fallback, the curve pick and the log player that interrupt the live dots, and the fix
// buffers of the inertial post-processing.
#include <algorithm>

#include "live/curves/track_curves.h"
#include "live/playback/log_player.h"
#include "live/stream/live_clock.h"
#include "live/trackers/fix_buffers.h"
#include "map/view/map_view.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

class live_tracks_for_dots : public map_track_facts {
 public:
  uint64_t tick_ms() override { return uint64_t(live_tick_ms()); }
  bool curve_pick_active() override { return track_curve_pick_state().active; }
  bool log_player_active() override { return vz::log_player_active(); }
  bool last_track_fix(int32_t address, int64_t& device_time, uint64_t& arrival_tick) override {
    return track_curve_last_fix(address, device_time, arrival_tick);
  }
  bool track_fix_fresh(int32_t address) override { return track_curve_fix_fresh(address); }
  // No switch of the inertial post-processing reaches the map yet: its dots stay as the
  // layer mode shows them.
  bool post_processing_enabled() override { return false; }
  bool post_processed_track(int32_t address, uint64_t& newest_fix) override {
    if (!fix_buffers().has_samples(address)) return false;
    newest_fix = uint64_t(std::max<int64_t>(fix_buffers().newest_post_time(address), 0));
    return true;
  }
  bool fix_buffer_covers(int32_t address, uint64_t fix_time) override {
    return fix_buffers().time_covered(address, int64_t(fix_time));
  }
};

}  // namespace

void plug_map_track_facts(map_view_links& links) {
  static live_tracks_for_dots facts;
  links.track_facts = &facts;
}

}  // namespace vz
