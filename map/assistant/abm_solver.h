// The cluster solver: from the distances a walking mobile beacon measured to a cluster's
// three slot beacons it finds where those beacons stand in the cluster's own plane (slot 0
// at the anchor, slot 1 on +x from it, slot 2 free). It is a keep-best random search: each
// step makes one trial per cluster (a drawn or refined slot 0 to slot 1 baseline and ten
// drawn placements of slot 2), scores how well the measured distances to slot 2 fit, and
// keeps the trial only when it beats the best so far. A new best goes to the map at once;
// a best within the deviation threshold, once every beacon was approached, solves the
// cluster and arms its mirror check. The deviation and linearity thresholds are the program
// settings abm_cb_deviation_threshold and abm_cb_linearity_threshold, read at every step so
// an edit takes effect at once. The draws come from the program's one generator
// (base/util/random.h), which tests seed. GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "base/util/vector_3d.h"


namespace vz {

class tabm_beacons_cluster;
class tabm_beacons_clusters;
class tsimulate_map_conversion;

// Where the search stands for one cluster; floats as the devices' own arithmetic keeps them.
struct tabm_cluster_solver_state {
  float deviation = 0;      // last trial's score with the linearity penalty
  float raw_deviation = 0;  // and without
  int32_t run_allowance = 1;
  int32_t step_count = 0;
  int32_t hold_countdown = 0;
  int32_t refine_countdown = 0;
  int32_t refine_window = 0;
  float best_baseline = 0;
  float last_deviation = 100;
  // Not a number until a trial measured the track: no new best before that.
  float track_nonlinearity = std::numeric_limits<float>::quiet_NaN();
  bool has_solution = false;
  int32_t improvement_seconds = 0;
  double improvement_time = 0;  // date-time
  float last_baseline_span = -1;
  int32_t best_sample_count = 0;
  int32_t sample_count = 0;
  int32_t hold_factor = 50;
  float best_deviation = 100;
  float best_deviation_aged = 100;
  float best_raw_deviation = 100;
};

// A slot beacon as a trial places it; `distance` is what the sample being processed measured.
// No address (-1) until a trial or a solution names one.
struct tabm_cluster_candidate {
  int32_t address = -1;
  tvector_3d position;
  float distance = 0;
};

// Candidate i belongs to slot beacon i; `made` tells which slots a trial has seen.
struct tabm_cluster_candidates {
  int32_t count = 0;
  std::array<tabm_cluster_candidate, 3> items{};
  std::array<bool, 3> made{};
};

// The horizontal circles of radius d1 around p1 and d2 around p2, taken at the height out1.z
// holds on entry, cross at out1 and out2 (x and y written, z left). False when a distance is
// shorter than the height difference, the centres coincide or the circles do not meet.
bool two_circle_fix(const tvector_3d& p1, float d1, const tvector_3d& p2, float d2, tvector_3d& out1,
                    tvector_3d& out2);

// What the assistant window shows of the search.
struct abm_solver_readout {
  std::string step_text;     // "<steps> / <deviation>"
  std::string cluster_text;  // "Cluster <id>" or empty
  float deviation = 0, raw_deviation = 0;
  float track_nonlinearity = 0;
};

class tabm_solver {
 public:
  tabm_solver(tabm_beacons_clusters& clusters, tsimulate_map_conversion& conversion);

  // One step over every cluster; `now` is the date-time of the step. The pacing thread calls
  // it back to back on the GUI thread.
  void solver_step(double now);

  // One trial of the cluster: sets raw_deviation, and track_nonlinearity when the trial got
  // as far as placing slot beacon 2.
  void evaluate_cluster(float& raw_deviation, bool refine, float best_baseline, float& track_nonlinearity,
                        tabm_beacons_cluster& cluster);

  // Build initialisation and cluster activation start a cluster's search afresh.
  static void reset_cluster(tabm_beacons_cluster& cluster);

  abm_solver_readout readout;
  // The slot 0 to slot 1 distance of the trial being made.
  float current_baseline = 0;
  // Beacons the solver has placed on the map.
  std::array<bool, 256> placed{};
  // A solved best waits to be applied; the map keeps the focus cluster in view until then.
  bool apply_requested = false;
  double focus_deadline = 0;  // date-time
  int32_t focus_cluster = -1;
  // A re-record pass runs: the run allowance is left as it is.
  bool rerecord = false;
  bool stop_requested = false;

 private:
  // One cluster's turn; false when the whole step ends with it.
  bool cluster_turn(tabm_beacons_cluster& k, double now);
  bool skipped(const tabm_beacons_cluster& k) const;
  void take_new_best(tabm_beacons_cluster& k, double now);
  void publish(tabm_beacons_cluster& k);
  void update_run_allowance(tabm_beacons_cluster& k, double now) const;
  void show_cluster_deviation();
  bool register_slot_distance(tabm_beacons_cluster& k, int32_t address, double height, bool valid, float distance,
                              bool refine, float best_baseline);
  bool place_third_beacon(const tabm_beacons_cluster& k, int32_t mobile, tvector_3d& out) const;

  tabm_beacons_clusters& clusters_;
  tsimulate_map_conversion& conversion_;
  // The current cluster the previous step saw.
  int32_t seen_current_cluster_ = -1;
};

// How far the fixes of the samples (any mobile beacon) stray from a straight walk: the
// smaller of the deviation from the line through the extreme fixes and the deviation from a
// least-squares line over the walked distance (over the samples of `mobile`); 100 for fewer
// than two samples.
float measure_track_nonlinearity(const tabm_beacons_cluster& k, int32_t mobile);

}  // namespace vz
