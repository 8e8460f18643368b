// A solved cluster carried into map terms: the conversion between a cluster's solver plane
// (slot beacon 0 at the origin, slot beacon 1 on +x) and the map, and the merged result of
// a finished cluster, its beacons and its track in map coordinates. The arithmetic keeps the
// single-precision steps of the devices' own conversion, so positions agree with theirs to
// the last digit. Plain C++, GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/util/vector_3d.h"
#include "map/assistant/abm_clusters.h"

namespace vz {

class tsimulate_map_conversion {
 public:
  tsimulate_map_conversion() { reset(); }
  void reset();
  void set_origin(float x, float y, float z);
  void set_axis_point(float x, float y, float z);
  void set_angle(float degrees);
  void to_map(tvector_3d& out, const tvector_3d& p) const;

  tvector_3d origin;
  tvector_3d axis_point;
  float angle = 0;  // degrees, direction of +x on the map
  float angle_cos = 1, angle_sin = 0;

 private:
  void angle_from_axis();
};

struct tabm_located_beacon {
  int32_t address = 0;
  tvector_3d position;
};

// What a finished cluster hands on: its three beacons and its track.
struct tabm_cluster_result {
  std::array<tabm_located_beacon, 3> beacons{};
  std::vector<tabm_track_view_record> track;
  int32_t counter = 0;
};

class tauto_build_map_merged {
 public:
  void clear();
  bool build(tabm_cluster_result& result);
  // Merges new records (in the cluster's plane) into the track by time, one mobile beacon.
  void merge_track(const tabm_track_view_record* records, size_t count);

  std::vector<tabm_located_beacon> beacons;
  std::vector<tabm_track_view_record> track;
  int32_t mobile_address = -1;
  tsimulate_map_conversion conversion;
};

}  // namespace vz
