// The located track's choice of a position for each recorded sample: every solved cluster
// scores how well it locates the walking mobile beacon (a smoothed quality), the best one
// locates the sample, and the position counts only when the three samples before it located
// in the same cluster close by, the move from the last accepted position is slower than a
// walk can be wrong about (2 m/s), and the cluster's quality rose with this sample. The
// passes that draw the track call it sample by sample. Plain C++, GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/util/vector_3d.h"
#include "map/assistant/abm_clusters.h"
#include "map/assistant/abm_track_record.h"

namespace vz {

// The smoothed scores of a cluster against one more sample, and their product.
void update_location_quality(tcluster_rovik_location_quality& q, const tabm_beacons_cluster& cluster,
                             const tsimulate_record_track_item& sample);
float location_quality_total(const tcluster_rovik_location_quality& q);
void reset_location_quality(tcluster_rovik_location_quality& q);

// A walk faster than this between two accepted positions is a wrong fix.
constexpr double kLocatedMaxSpeed = 2.0;  // m/s
// Each of the four positions of a run lies this close to the next newer one.
constexpr double kLocatedRunStep = 1.0;  // metres

struct located_sample {
  int32_t cluster_index = -1;
  tvector_3d position;
};

class tlocated_track_checker {
 public:
  // Locates a sample in a cluster without drawing; false when the cluster cannot.
  using locate_fn =
      std::function<bool(tabm_beacons_cluster& cluster, const tsimulate_record_track_item& sample, tvector_3d& p)>;

  explicit tlocated_track_checker(locate_fn locate) : locate_(std::move(locate)) {}

  // A new pass: the first located sample again passes without a speed check.
  void start_pass() { have_last_ = false; }
  // Sample i of the track: the accepted position with its cluster, or none.
  std::optional<located_sample> check(tabm_beacons_clusters& clusters,
                                      const std::vector<tsimulate_record_track_item>& track, int32_t i);

 private:
  bool run_holds(tabm_beacons_cluster& cluster, const std::vector<tsimulate_record_track_item>& track, int32_t i,
                 const tvector_3d& p);

  locate_fn locate_;
  bool have_last_ = false;
  tvector_3d last_position_;
  uint64_t last_time_ = 0;
};

}  // namespace vz
