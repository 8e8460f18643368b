// The automatic map build's clusters: groups of (normally three) stationary beacons whose
// relative positions come from the distances a walking mobile beacon measures. The list
// collects the awake beacons of the network into clusters, remembers the merges that join
// clusters, and keeps the addresses the map view is asked to keep in view. The clusters'
// build stages and their progress tree are in abm_progress.h. Plain C++, GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/util/vector_3d.h"
#include "map/assistant/abm_progress.h"
#include "map/assistant/abm_solver.h"
#include "map/assistant/abm_window_state.h"

namespace vz {

class tabm_beacons_clusters;
class abm_links;
class abm_window;
class tsubmap;
class tsubmaps_list;

// "No value" and the start of smallest-value searches.
constexpr double kAbmNoValue = 100500;
// Clusters far apart until their beacons have positions: cluster n starts at ((n - 1) * 10, 0).
constexpr double kAbmClusterSpacing = 10;
// Current cluster: every cluster / none.
constexpr int32_t kAbmAllClusters = -1;
constexpr int32_t kAbmNoCluster = -2;
// Seconds the map view keeps the focus addresses in view.
constexpr double kAbmFocusSeconds = 3;

// One distance sample as the assistant takes it from the stream: the mobile beacon, the
// packet's time stamp and the (beacon, metres) pairs that carried a distance.
struct tauto_build_map_real_distances_item {
  struct entry {
    int32_t beacon_address = 0;
    float distance = 0;  // metres
    bool valid = true;
  };
  int32_t mobile_address = 0;
  uint64_t time = 0;
  std::vector<entry> distances;
};

// A cluster's recorded sample, as the track recording keeps it.
struct tsimulate_record_track_item_linked {
  tauto_build_map_real_distances_item sample;
  double mobile_height = 0;  // metres
  // Where the solver's trial put the mobile beacon (the two crossings of the slot 0 and
  // slot 1 circles), and whether the trial left the sample out as too old.
  tvector_3d fix_first, fix_second;
  bool excluded = false;
  // Where the sample stands in the window's recorded track; -1 for none.
  int32_t track_index = -1;
};

// A cluster's sample carried to the map: where the mobile beacon stood, and when.
struct tabm_track_view_record {
  int32_t mobile_address = -1;
  uint64_t time = 0;
  tvector_3d position;
};

struct tabm_cluster_beacon {
  int32_t address = 0;
  bool position_unknown = true;
  tvector_3d position;  // metres
  bool confirmed = false;  // the operator walked to it
  bool approached = false;  // the mobile beacon came close to it
};

// A slot beacon the recording chose: slot 0 at the anchor, slot 1 on +x, slot 2 free.
struct tabm_cluster_slot {
  int32_t address = -1;
};

// The walking check that tells a cluster from its mirror image. States: 0 none, 1 due,
// 2..5 the walking check under way (3 moved towards the beacon, 4 turned towards it),
// 6 checked.
struct tcluster_mirror_check_status {
  // A state other than the current one marks the change; entering 2 clears the stage flag,
  // and state 1 (again) gives the operator 3.5 s from now.
  void set_state(int32_t s);
  // The operator walked towards / turned towards the beacon: states 3 / 4, with the notice.
  void moved_towards(const tvector_3d& p, float value, int32_t address, abm_window& notices);
  void rotated_towards(const tvector_3d& p, float value, int32_t address, abm_window& notices);

  int32_t state = 0;
  bool changed = false;
  bool stage_flag = false;
  double deadline = 0;  // date-time
  std::array<double, 3> target{};
  float target_value = 0;
  // What the walking phases keep: where phase 1 started and where the operator stood
  // still, when the phase started, whether the operator set off, and until when the
  // result stays shown.
  tvector_3d start_point, anchor_point;
  double phase_start = 0;  // date-time
  bool moving = false;
  double result_deadline = 0;  // date-time
};

// Colours of walk points near a visit mark: key 0 / any other key.
constexpr int32_t kAbmWalkVisitedColour = 0x0158DC;
constexpr int32_t kAbmWalkVisitedOtherColour = 0x00FFFF;

struct tabm_walk_point {
  double x = 0, y = 0;  // map metres
  int32_t colour = 0;   // 0 none, else one of the visited colours
  bool in_final_walk = false;  // still part of the verification walk
};

struct tabm_visit_mark {
  float x = 0, y = 0;
  int32_t key = 0;
  float value = 0;
};

struct tabm_cross_mark {
  float x = 0, y = 0;
};

class tabm_beacons_cluster;

// How well the mobile beacon is located in a cluster; updated by the located track.
struct tcluster_rovik_location_quality {
  tabm_beacons_cluster* cluster = nullptr;
  tauto_build_map_real_distances_item last_sample;
  float inverse_distance = 0, distance_stability = 0, beacon_count = 0, located_bonus = 0;
  float total = 0;
  bool is_located_cluster = false;
};

// Two clusters joined at a point where the operator stood in both; cluster_a has the lower id.
struct tabm_merge_record {
  tvector_3d merge_point;
  int32_t cluster_a = -1, cluster_b = -1;
  std::vector<float> angle_samples;
  float angle = 0;
};

class tabm_beacons_cluster {
 public:
  tabm_beacons_cluster(tabm_beacons_clusters* owner, int32_t id);

  bool has_beacon(int32_t address) const { return beacon_index(address) >= 0; }
  int32_t beacon_index(int32_t address) const;
  // False when the beacon is in already.
  bool add_beacon(int32_t address);
  bool remove_beacon(int32_t address);
  tvector_2d centre() const;
  // 3D distances from p to the positioned beacons: the largest (0 for none), the smallest
  // (kAbmNoValue for none).
  float farthest_beacon_distance(const tvector_3d& p) const;
  float nearest_beacon_distance(const tvector_3d& p) const;
  void recompute_origin(bool move_anchor);
  // The source number of the cluster's dots on the map view's cluster track path.
  int32_t dot_source() const { return id + 256; }

  bool is_mirror_checked() const { return mirror_check.state == 6; }
  bool all_confirmed() const;
  bool all_approached() const;
  bool is_merged() const;
  bool is_anchored() const;
  void clear_confirmations();
  void clear_approaches();
  // The map view keeps the window's keep-in-view beacon and the cluster's beacons in view.
  void focus_on_cluster();
  // The built and confirmed cluster becomes submap number id of the list, its beacons
  // (the reference beacon excepted) the members (map_conversion.cpp). None when the list
  // has that number already or is full.
  tsubmap* create_submap(tsubmaps_list& list);

  // ---- walk guidance (abm_walk_points.cpp) ----
  // A fresh cloud of walk points on the cluster's own side of the line through its first two
  // solved beacons; nothing without map items of the three.
  void regenerate_walk_points();
  // The track view's extent widened by 1 m, then a fresh cloud.
  void update_track_box();
  void add_visit_mark(float x, float y, int32_t key, float value);
  void remove_visit_mark(float x, float y, int32_t key);
  void add_cross_mark(float x, float y);
  // The radius the dragged-beacon rule uses: the largest distance from the centre to a
  // positioned beacon (abm_geometry.cpp).
  float radius() const;

  tabm_beacons_clusters* owner = nullptr;
  std::vector<tabm_cluster_beacon> beacons;
  int32_t id = 0;
  // Rows of the progress tree (-1 until the tree is built) and the stage labels.
  int32_t build_node = -1, locate_node = -1, mirror_node = -1, verify_node = -1, merge_node = -1,
          rotate_node = -1;
  std::string locate_label, mirror_label, verify_label, merge_label, rotate_label;
  tvector_2d origin;
  tvector_2d anchor;
  std::array<float, 4> track_box{};  // min x, max x, min y, max y
  bool busy = false;
  int32_t reference_address = -1;
  // Named apart from Qt's "slots" keyword, which the map window's headers bring in.
  std::array<tabm_cluster_slot, 3> cluster_slots{};
  int32_t slot_status = 2;
  // The solver's samples; the recording's accepted samples and the copy linked to the solver.
  std::vector<tsimulate_record_track_item_linked> samples;
  std::vector<tsimulate_record_track_item_linked> accepted_samples, linked_samples;
  // The build finished the cluster: with its beacons placed / at all.
  std::array<bool, 2> finished{};
  // What the finish kept: the conversion's origin and axis point and the track view.
  tvector_3d saved_origin, saved_axis_point;
  std::vector<tabm_track_view_record> saved_track_view;
  std::vector<tabm_track_view_record> track_view;
  bool solved = false;
  bool solution_pending_check = false;
  tabm_cluster_solver_state solver;
  tabm_cluster_candidates candidates;
  // The best trial's slot beacons, slot i in entry i.
  std::array<tabm_cluster_candidate, 3> solution{};
  tcluster_mirror_check_status mirror_check;
  int32_t location_streak = 0;
  tvector_3d last_fix;  // the walker's last fix in the cluster
  bool rotated = false;
  std::vector<tabm_walk_point> walk_points;
  float walk_margin = 0;
  bool solution_applied = false;
  tcluster_rovik_location_quality location_quality;
  std::vector<tabm_visit_mark> visit_marks;
  std::vector<tabm_cross_mark> cross_marks;
};

class tabm_beacons_clusters {
 public:
  tabm_beacons_clusters(abm_links* links, abm_window_state* window) : links_(links), window_(window) {}
  tabm_beacons_clusters(const tabm_beacons_clusters&) = delete;
  tabm_beacons_clusters& operator=(const tabm_beacons_clusters&) = delete;

  abm_links& links() const { return *links_; }
  abm_window_state& window() const { return *window_; }

  bool collected(int32_t address) const;
  // True when the address was newly taken into a cluster.
  bool collect_beacon(int32_t address);
  int32_t next_id() const;
  // Appends an empty cluster with the next id.
  tabm_beacons_cluster& add_cluster();
  tabm_beacons_cluster* cluster_without_reference();
  int32_t cluster_index_of_reference(int32_t address) const;
  // (beacon count, id) of the first cluster with the fewest / most beacons.
  std::pair<int32_t, int32_t> smallest_cluster() const;
  std::pair<int32_t, int32_t> largest_cluster() const;
  tabm_beacons_cluster* cluster_of_beacon(int32_t address) const;
  tabm_beacons_cluster* cluster_by_id(int32_t id) const;
  // Takes every active, awake, identified stationary beacon of the device list; true when one
  // was new (the progress tree is then built again).
  bool collect_beacons_from_devices();
  void reset_for_rerecord();
  void remove_cluster(tabm_beacons_cluster* cluster);
  void set_located_cluster(int32_t index);

  void clear_focus() { focus_addresses.clear(); }
  void set_focus(const std::vector<int32_t>& addresses);
  void add_focus(int32_t address);
  void copy_beacon_addresses(std::vector<int32_t>& out) const { out = focus_addresses; }

  // ---- the progress tree (abm_progress.cpp) ----
  // Builds the tree of every cluster's stages afresh and tells the map window's view.
  void build_progress_tree();
  // The colour of a tree row; none leaves the row's default look.
  std::optional<color_t> progress_node_colour(int32_t node) const;
  void update_stage_title();
  // A click (mode 0) or the popup (mode 1) on a row, or the popup's restart item (mode 0 on
  // popup_node). Nothing happens while no build runs.
  void progress_tree_action(int32_t node, int32_t mode);
  // True when the cluster may be restarted: without merges and rotations at once, else on the
  // operator's Yes, which drops every merge and rotation.
  bool confirm_restart(int32_t cluster_id);

  // The clusters' merge records.
  bool any_merged() const;
  bool any_rotated_but_first() const;
  void remove_merges_of(int32_t cluster_id);
  void clear_rotations_but_first();
  bool every_cluster(bool (tabm_beacons_cluster::*predicate)() const) const;

  // ---- geometry (abm_geometry.cpp) ----
  // Turns the cluster by degrees about the centre: its beacons glide on the map.
  void rotate_cluster(tabm_beacons_cluster& cluster, const tvector_3d& centre, float degrees);
  // Reflects the cluster across the line through p1 and p2.
  void mirror_cluster(tabm_beacons_cluster& cluster, const tvector_3d& p1, const tvector_3d& p2);
  // Moves the cluster by (dx, dy) metres: origin, anchor, solution, submap polygons,
  // beacons and their items (which glide), its dots and track view.
  void shift_cluster(tabm_beacons_cluster& cluster, float dx, float dy);
  void set_merge_point(const tvector_3d& p, const tabm_beacons_cluster& a, const tabm_beacons_cluster& b);
  bool merge_exists(const tabm_beacons_cluster& a, const tabm_beacons_cluster& b) const;
  // A heading difference measured where the two clusters meet: the merge's angle moves to
  // the robust mean of its samples and the cluster turns by the change. False (nothing
  // turned) without a merge of the pair; large when |degrees| > 5, ready once five samples
  // are in and the skew setting is on.
  bool add_rotation_measurement(tabm_beacons_cluster& cluster, int32_t other_id, float degrees, bool& large,
                                bool& ready);
  void clear_merges();
  // The operator dropped a beacon on the map at (x, y) while the assistant runs: it stays in
  // its cluster, moves to the first cluster near the drop, or starts a new one.
  void place_dragged_beacon(int32_t address, double x, double y);
  void remove_beacon_everywhere(int32_t address);
  // The cluster whose beacons the sample measured nearest on average; none without one.
  tabm_beacons_cluster* nearest_cluster(const tauto_build_map_real_distances_item& sample) const;
  void focus_on_clusters(int32_t id_a, int32_t id_b);
  // The map view's grid drawing with its scale: a changed density is only remembered; the same
  // density again regenerates a cluster whose beacons glide (abm_walk_points.cpp).
  void refresh_geometry(float density);

  int32_t count() const { return int32_t(clusters.size()); }
  tabm_beacons_cluster& at(int32_t index) const { return *clusters[size_t(index)]; }

  std::array<uint32_t, 8> collected_addresses{};
  std::vector<std::unique_ptr<tabm_beacons_cluster>> clusters;
  std::vector<tabm_merge_record> merges;
  int32_t current_cluster = kAbmAllClusters;
  int32_t restart_cluster = -1;
  bool restart_requested = false;
  int32_t popup_node = -1;
  std::vector<int32_t> focus_addresses;
  int32_t final_node = -1;
  std::string final_label;
  abm_progress_tree tree;

 private:
  void mark_collected(int32_t address);
  // The stage rules applied in order to a colour carried in.
  void apply_stage_rules(abm_stage stage, const tabm_beacons_cluster* cluster, std::optional<color_t>& colour) const;
  abm_links* links_;
  abm_window_state* window_;
};

}  // namespace vz
