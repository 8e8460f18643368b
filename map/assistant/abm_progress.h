// The build progress tree: one row per build stage of every cluster, then the merges and
// rotations when there are two clusters or more, then the check of the whole map. The tree
// is plain data that the map window's tree view shows row by row; the clusters fill it and
// colour its rows (abm_clusters.h). GUI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/util/colors.h"

namespace vz {

enum class abm_stage { root, build, locate, mirror, verify, merge, rotate, final_verify };

// Stage colours: the stage under way, done, not yet open.
constexpr color_t kAbmStageCurrent = 0xFFFF00;
constexpr color_t kAbmStageDone = 0x00FF00;
constexpr color_t kAbmStageLocked = 0xC0C0C0;

struct abm_progress_node {
  abm_stage stage = abm_stage::root;
  int32_t cluster_id = -1;  // -1 for the root and the final check
  int32_t parent = -1;      // index of the parent row; -1 for the root
  std::string text;
};

struct abm_progress_tree {
  std::vector<abm_progress_node> nodes;  // parents before their children
  bool expanded = false;

  void clear() { nodes.clear(), expanded = false; }
  int32_t add(abm_stage stage, int32_t cluster_id, int32_t parent, std::string text) {
    nodes.push_back({stage, cluster_id, parent, std::move(text)});
    return int32_t(nodes.size()) - 1;
  }
  const abm_progress_node* node(int32_t index) const {
    return index >= 0 && size_t(index) < nodes.size() ? &nodes[size_t(index)] : nullptr;
  }
};

}  // namespace vz
