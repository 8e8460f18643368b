// The assistant window's build state that the clusters, the progress tree and the feeds
// read and write. Plain data, GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tessaro.h"

namespace vz {

// The assistant's date-time: days, on the program's monotonic clock (tests step it), so an
// operator setting the system time neither ends a recording nor stalls the build.
double abm_now();

// What the assistant window holds of the build that the model reads and writes.
struct abm_window_state {
  bool visible = false;
  double build_start = 0;  // date-time; 0 = no build
  int32_t step = 0;
  std::string stage_title;
  int32_t merge_cluster = -1;
  int32_t walk_cluster_a = -1, walk_cluster_b = -1;
  // Until this date-time the map view follows the focus cluster (-1 none) and nothing else.
  double focus_deadline = 0;
  int32_t focus_cluster = -1;
  bool recording = false;
  // The beacon the map view keeps in view besides a cluster's; -1 none.
  int32_t keep_in_view = -1;
  std::vector<raw_distances> raw_packets;
  // The assistant's own heights per address (the window's first opening marks them unset,
  // -100500; at or below -100 counts as unset), and those a build started with, which the
  // solver places the beacons at.
  std::array<double, 256> heights{};
  std::array<double, 256> build_heights{};
  // Beacon icon colours (0xBBGGRR) while the assistant is open.
  std::array<int32_t, 256> icon_colours = filled(int32_t(0xFF));

  template <typename T>
  static std::array<T, 256> filled(T v) {
    std::array<T, 256> a;
    a.fill(v);
    return a;
  }
};

}  // namespace vz
