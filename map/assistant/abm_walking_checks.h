// The walking checks' intake of each distance sample: the sample locates the walking
// mobile beacon in the clusters that have a solution (two circles around the cluster's
// slot beacons 0 and 1, on slot beacon 2's side), each cluster keeps a streak of steady
// fixes, the located cluster survives two misses and is dropped at the third, and the
// beacon the instruction sends the operator to counts as approached after three samples
// within 0.8 m of it. In the located cluster the operator's walk then confirms what the
// build made of it: the three mirror phases (walk towards slot beacon 0, turn towards
// slot beacon 1, walk to it) tell the cluster from its mirror image, standing at each
// beacon confirms the cluster, a straight walk gives a heading that turns a cluster
// towards its neighbour, and standing still where two clusters overlap merges them. In
// the verification walk the walker leaves visit and cross marks. GUI thread only.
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
  void track_heading(tsimulate_map_logic& form, int32_t mobile_address, const tquaternion& q) override;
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
  // The merge check's last located positions in the two clusters and its count of still samples.
  tvector_3d last_first{kStillUnset, kStillUnset, 0}, last_second{kStillUnset, kStillUnset, 0};
  int32_t still_count = 0;

  // A least-squares straight line through the walk's points over time: false when the
  // points stray more than 0.1 m (RMS) from it. Else the heading of the line becomes the
  // estimate and delta is how far it turned from the estimate before.
  bool fit_straight_walk(tsimulate_map_logic& form, float& delta);

  // A notice is waiting or showing, or the map view animates: the confirmation, rotation
  // and merge checks wait.
  static bool notice_blocks(tsimulate_map_logic& form);

 private:
  static constexpr double kStillUnset = 100500;
  void check_moved_close(tsimulate_map_logic& form, const tsimulate_record_track_item& record);
  static void update_location_streak(tabm_beacons_cluster& k, const tvector_3d& p);
  void check_heading_walk(tsimulate_map_logic& form, tsimulate_record_track_item& record, int32_t index,
                          tabm_beacons_cluster& k, const tvector_3d& p);
  bool check_mirror(tsimulate_map_logic& form, tabm_beacons_cluster& k, const tvector_3d& p);
  void check_beacon_confirmed(tsimulate_map_logic& form, tabm_beacons_cluster& k, const tvector_3d& p);
  void measure_rotation(tsimulate_map_logic& form, tabm_beacons_cluster& k, float delta);
  void check_merge(tsimulate_map_logic& form, tabm_beacons_cluster& f, const tvector_3d& pf, tabm_beacons_cluster& s,
                   const tvector_3d& ps);
  static void show_walker_heading(tsimulate_map_logic& form, bool glide);
  int32_t counted_beacon_ = -1;
};

}  // namespace vz
