// The walking checks' intake of each distance sample: the sample locates the walking
// mobile beacon in the clusters that have a solution (two circles around the cluster's
// slot beacons 0 and 1, on slot beacon 2's side), each cluster keeps a streak of steady
// fixes, the located cluster survives two misses and is dropped at the third, and the
// beacon the instruction sends the operator to counts as approached after three samples
// within 0.8 m of it. GUI thread only.
#pragma once

#include <cstdint>

#include "base/util/vector_3d.h"
#include "map/assistant/abm_window_links.h"

namespace vz {

class tabm_beacons_cluster;
struct tsimulate_record_track_item;

// Horizontal distance from a beacon below which a sample counts as standing next to it.
constexpr double kAbmApproachRadius = 0.8;
// Samples within the radius that confirm the approach: more than this.
constexpr int32_t kAbmApproachSamples = 2;
// Successive fixes this far apart or more break a cluster's streak.
constexpr double kAbmStreakStep = 0.5;
// A located cluster is dropped after more misses than this.
constexpr int32_t kAbmLocatedMisses = 2;

class tabm_walking_checks final : public abm_walking_checks {
 public:
  void take_sample(tsimulate_map_logic& form, tsimulate_record_track_item& record, int32_t index,
                   bool not_recording) override;
  void track_heading(tsimulate_map_logic&, int32_t, const tquaternion&) override {}
  void consume_samples(tsimulate_map_logic& form) override;
  void reset(tsimulate_map_logic& form) override;

  // The mobile beacon of the sample located in cluster k: p on success. With draw the
  // mobile beacon's map item glides there (at most every 3 s) and it becomes the walker.
  bool locate_in_cluster(tsimulate_map_logic& form, const tsimulate_record_track_item& record, tvector_3d& p,
                         bool draw, tabm_beacons_cluster& k);

  int32_t located_index = -1;
  int32_t previous_located_index = 0;
  int32_t miss_count = 0;
  tvector_3d last_located;
  int32_t approach_count = 0;

 private:
  void check_moved_close(tsimulate_map_logic& form, const tsimulate_record_track_item& record);
  static void update_location_streak(tabm_beacons_cluster& k, const tvector_3d& p);
  int32_t counted_beacon_ = -1;
};

}  // namespace vz
