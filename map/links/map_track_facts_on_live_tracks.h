// The map view's track dots read the live tracks: their newest fixes for the ultrasound
// fallback, the curve pick and the log player that interrupt the live dots, and the fix
// buffers of the inertial post-processing.
#pragma once

#include "map/view/map_view_links.h"

namespace vz {

class fix_buffer_store;

class map_track_facts_on_live_tracks final : public map_track_facts {
 public:
  explicit map_track_facts_on_live_tracks(fix_buffer_store& buffers) : buffers_(buffers) {}
  uint64_t tick_ms() override;
  bool curve_pick_active() override;
  bool log_player_active() override;
  bool last_track_fix(int32_t address, int64_t& device_time, uint64_t& arrival_tick) override;
  bool track_fix_fresh(int32_t address) override;
  // No switch of the inertial post-processing reaches the map yet: its dots stay as the
  // layer mode shows them.
  bool post_processing_enabled() override { return false; }
  // A buffer's newest post-processed fix, never before the clock's start.
  bool post_processed_track(int32_t address, uint64_t& newest_fix) override;
  bool fix_buffer_covers(int32_t address, uint64_t fix_time) override;

 private:
  fix_buffer_store& buffers_;
};

}  // namespace vz
