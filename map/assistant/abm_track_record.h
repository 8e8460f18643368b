// The recorded track of the map build: every distance sample the walking mobile beacon
// measured while the operator recorded, and how those samples are handed to the clusters.
// For each cluster the assignment looks for three of its beacons that the samples measure
// continuously, makes them the cluster's slot beacons, grades how wide the measured
// distances range (a narrow range cannot place a beacon) and colours the beacons' icons
// by that grade. Plain C++, GUI thread only; appending and emptying take the track lock.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "base/util/vector_3d.h"
#include "map/assistant/abm_clusters.h"

namespace vz {

// Icon colours (0xBBGGRR) of the beacons while the assistant is open.
constexpr int32_t kAbmIconNoData = 0xFF;        // no usable data yet
constexpr int32_t kAbmIconFair = 0xFFFF;        // distance range only fair
constexpr int32_t kAbmIconGood = 0x908000;      // distance range good, cluster not solved
constexpr int32_t kAbmIconSolved = 0xFF00;      // cluster solved
constexpr int32_t kAbmIconConfirmed = 0x8000;   // beacon confirmed
constexpr int32_t kAbmIconWalker = 0xFF0000;    // the walking mobile beacon

// One measured distance of a recorded sample; the two further values stay invalid.
struct tsimulate_distance_entry {
  int32_t beacon_address = 0;
  bool valid = false;
  float distance = 0;  // metres
  bool valid_2 = false;
  float value_2 = 0;
  bool valid_3 = false;
  float value_3 = 0;
};

struct tsimulate_record_track_item {
  uint64_t time = 0;  // the stream packet's time stamp
  int32_t mobile_address = 0;
  tvector_3d fix_first;  // z: the mobile beacon's height that the fixes use
  bool excluded = false;
  tvector_3d fix_second;  // where the walking checks located the mobile beacon
  int32_t cluster_id = -1;
  float heading = 0;  // degrees
  bool heading_valid = false;
  std::vector<tsimulate_distance_entry> distances;
};

// The record of a stream sample, the mobile beacon at the height.
tsimulate_record_track_item make_track_record(const tauto_build_map_real_distances_item& sample,
                                              double mobile_height);

// The recorded samples in arrival order with the counters of the located track.
class tsimulate_record_track {
 public:
  // Held around every change; re-entrant, as the callers already hold it at times.
  std::recursive_mutex& lock() { return lock_; }
  // The sample's index in the track.
  int32_t append(const tsimulate_record_track_item& item);
  // Empties the track and its counters.
  void clear();
  int32_t size() const { return int32_t(items.size()); }

  std::vector<tsimulate_record_track_item> items;
  int32_t processed_index = 0;
  int32_t applied_count = 0;
  int32_t consumed_count = 0;

 private:
  std::recursive_mutex lock_;
};

// Thresholds of the assignment, from the program settings.
struct abm_assign_limits {
  float max_distance_jump = 1.0f;       // metres between successive samples
  float max_distance_deviation = 0.3f;  // metres of change between successive jumps
  float red_threshold = 0.3f;           // relative range below: bad
  float yellow_threshold = 0.5f;        // relative range below: fair
  static abm_assign_limits from_settings();
};

// Grades the cluster's best-measured triple of beacons and colours their icons; writing
// also makes them the cluster's slots and its accepted and linked samples. The samples'
// selection marks are left as the last triple set them.
void assign_samples(bool writing, tabm_beacons_cluster& k, const tabm_beacons_clusters& clusters,
                    std::vector<tsimulate_record_track_item>& track, std::array<int32_t, 256>& icon_colours,
                    const abm_assign_limits& limits);

// The cluster's linked samples := its accepted ones; its solver samples := its linked ones.
void link_cluster_track(tabm_beacons_cluster& k);
void copy_linked_track(tabm_beacons_cluster& k);
// Every recorded distance to one of the cluster's beacons is marked invalid.
void invalidate_cluster_distances(const tabm_beacons_cluster& k, std::vector<tsimulate_record_track_item>& track);

}  // namespace vz
