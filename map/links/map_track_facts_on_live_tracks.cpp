/*
 * Answers the map's questions about track dots by passing them to the track curves, the log player
 * and the fix buffers, converting between signed and unsigned times on the way.
 */
#include "map/links/map_track_facts_on_live_tracks.h"

#include <algorithm>

#include "live/curves/track_curves.h"
#include "live/playback/log_player.h"
#include "live/stream/live_clock.h"
#include "live/trackers/fix_buffers.h"

namespace vz {

uint64_t map_track_facts_on_live_tracks::tick_ms() { return uint64_t(live_tick_ms()); }

bool map_track_facts_on_live_tracks::curve_pick_active() { return track_curve_pick_state().active; }

// Without vz:: this would call itself without end.
bool map_track_facts_on_live_tracks::log_player_active() { return vz::log_player_active(); }

bool map_track_facts_on_live_tracks::last_track_fix(int32_t address, int64_t& device_time,
                                                    uint64_t& arrival_tick) {
  return track_curve_last_fix(address, device_time, arrival_tick);
}

bool map_track_facts_on_live_tracks::track_fix_fresh(int32_t address) {
  return track_curve_fix_fresh(address);
}

bool map_track_facts_on_live_tracks::post_processed_track(int32_t address, uint64_t& newest_fix) {
  if (!buffers_.has_samples(address)) return false;
  // Clamped before the cast: a time of -1 would otherwise become 18446744073709551615 and pass for
  // the newest fix of all.
  newest_fix = uint64_t(std::max<int64_t>(buffers_.newest_post_time(address), 0));
  return true;
}

bool map_track_facts_on_live_tracks::fix_buffer_covers(int32_t address, uint64_t fix_time) {
  return buffers_.time_covered(address, int64_t(fix_time));
}

}  // namespace vz
