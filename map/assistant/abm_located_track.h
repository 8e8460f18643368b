// The located track's choice of a position for each recorded sample: every solved cluster
// scores how well it locates the walking mobile beacon (a smoothed quality), the best one
// locates the sample, and the position counts only when the three samples before it located
// in the same cluster close by, the move from the last accepted position is slower than a
// walk can be wrong about (2 m/s), and the cluster's quality rose with this sample. The
// passes that draw the track call it sample by sample: after each solver step the pacing
// thread has either the whole recorded track located again with the current solutions (the
// dots already drawn move onto the new smoothed points) or only the samples recorded since
// the last pass. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/util/vector_3d.h"
#include "map/assistant/abm_clusters.h"
#include "map/assistant/abm_track_record.h"
#include "map/assistant/abm_window_links.h"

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

class tabm_walking_checks;
class tdrawitem_dotted_path;
struct track_dot;

// The located track's dots: navy, long-lived; an apply pass marks the dots it found with
// the stale flag and removes those that no smoothed point took again.
constexpr int32_t kLocatedDotColour = 0x800000;
constexpr int32_t kLocatedDotLifetime = 999;  // seconds
constexpr int32_t kLocatedDotStale = 0x10;
// A drawn dot takes a smoothed point whose time is this close (milliseconds), lives on this
// long and grows to this size; new dots of the samples after the last apply pass are drawn
// at the larger size.
constexpr int64_t kLocatedDotMatchMs = 20;
constexpr double kLocatedDotRetakenSeconds = 2.5;
constexpr float kLocatedDotRetakenSize = 2.5f, kLocatedDotNewSize = 2.0f;
// An apply pass leaves out the samples this much older than the newest (milliseconds).
constexpr uint64_t kLocatedMaxAgeMs = 60000;

class tabm_located_track final : public abm_located_track {
 public:
  // The walking checks locate a sample in a cluster.
  explicit tabm_located_track(tabm_walking_checks& checks) : checks_(checks) {}
  void apply_solution(tsimulate_map_logic& form) override;
  void update_located_track(tsimulate_map_logic& form) override;

 private:
  tlocated_track_checker checker(tsimulate_map_logic& form);
  // The new smoothed points of the address move the collected dots or become new ones.
  void move_dots(tsimulate_map_logic& form, tdrawitem_dotted_path* path, int32_t address, int32_t index);

  tabm_walking_checks& checks_;
  // A pass does not start inside another (message processing during a pass).
  bool applying_ = false, updating_ = false;
  // The located track's dots with a time at the start of the apply pass, and how far the
  // points have taken them.
  std::vector<track_dot*> collected_;
  size_t cursor_ = 0;
};

}  // namespace vz
