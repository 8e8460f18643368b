// The clusters' side of the build progress tree: which rows it has, how each row is
// coloured from the build state, the stage title the instructions show, and what a click
// or the popup menu on a row does.
#include <cstdio>

#include "map/assistant/abm_clusters.h"
#include "map/assistant/assistant_links.h"

namespace vz {

namespace {

// Raises the counter before printing it, so the numbers run on through the whole tree and start at
// 01.
std::string stage_label(int32_t& counter) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "Stage %02d.", int(++counter));
  return buf;
}

bool build_running(const abm_window_state& w) { return w.build_start != 0; }

}  // namespace

// Rebuilds all rows from the clusters and stores each row's index and label in its cluster. Two
// clusters get stages 01 to 06 for locating, mirroring and verifying, 07 and 08 for merging, 09
// and 10 for rotating and 11 for the final check; a single cluster ends at 04.
void tabm_beacons_clusters::build_progress_tree() {
  tree.clear();
  int32_t counter = 0;
  const int32_t root = tree.add(abm_stage::root, -1, -1, "");
  for (const auto& c : clusters) {
    c->build_node = tree.add(abm_stage::build, c->id, root, "Build cluster " + std::to_string(c->id));
    c->locate_label = stage_label(counter);
    c->locate_node = tree.add(abm_stage::locate, c->id, c->build_node, c->locate_label + "Locate beacons");
    c->mirror_label = stage_label(counter);
    c->mirror_node = tree.add(abm_stage::mirror, c->id, c->build_node, c->mirror_label + "Check mirroring");
    c->verify_label = stage_label(counter);
    c->verify_node = tree.add(abm_stage::verify, c->id, c->build_node, c->verify_label + "Verify cluster");
    // With a single cluster no merge or rotate rows follow, and -1 keeps indexes of an earlier
    // tree from lingering.
    c->merge_node = c->rotate_node = -1;
  }
  if (clusters.size() >= 2) {
    // Merging and rotating take separate loops so that all merge stages are numbered before the
    // first rotate stage.
    for (const auto& c : clusters) {
      c->merge_label = stage_label(counter);
      c->merge_node =
          tree.add(abm_stage::merge, c->id, root, c->merge_label + "Merge cluster " + std::to_string(c->id));
    }
    for (const auto& c : clusters) {
      c->rotate_label = stage_label(counter);
      c->rotate_node =
          tree.add(abm_stage::rotate, c->id, root, c->rotate_label + "Rotate cluster " + std::to_string(c->id));
    }
  }
  final_label = stage_label(counter);
  final_node = tree.add(abm_stage::final_verify, -1, root, final_label + "Verify built map");
  tree.expanded = true;
  // Told last, when the rows and their indexes are complete.
  links().progress_view->tree_rebuilt();
}

// Applies the rules of one stage in order, each match overwriting the one before, so the order
// sets the priority: done beats current, except in the verify stage, where current comes last.
// When no rule matches, colour stays as the caller passed it.
void tabm_beacons_clusters::apply_stage_rules(abm_stage stage, const tabm_beacons_cluster* c,
                                              std::optional<color_t>& colour) const {
  const abm_window_state& w = window();
  const int32_t step = w.step;
  // Handled before the null test, because the final row belongs to no cluster.
  if (stage == abm_stage::final_verify) {
    colour = kAbmStageLocked;
    if (step == 15) colour = kAbmStageCurrent;
    if (step == 14) colour = kAbmStageDone;
    return;
  }
  if (!c) return;
  const bool is_current = c->id == current_cluster;
  switch (stage) {
    case abm_stage::build:
      if (is_current) colour = kAbmStageCurrent;
      if (c->all_confirmed()) colour = kAbmStageDone;
      break;
    case abm_stage::locate:
      if (is_current) colour = kAbmStageCurrent;
      // Being solved is not enough: a mirror check in state 1 or a beacon not yet approached keeps
      // the row from turning done.
      if (c->solved && c->mirror_check.state != 1 && c->all_approached()) colour = kAbmStageDone;
      break;
    case abm_stage::mirror:
      if (!c->solved) colour = kAbmStageLocked;
      if (is_current && step == 5 && c->mirror_check.state >= 2) colour = kAbmStageCurrent;
      if (c->is_mirror_checked()) colour = kAbmStageDone;
      break;
    case abm_stage::verify:
      if (!c->is_mirror_checked()) colour = kAbmStageLocked;
      if (c->all_confirmed()) colour = kAbmStageDone;
      if (is_current && (step == 6 || step == 7)) colour = kAbmStageCurrent;
      break;
    case abm_stage::merge:
      // One unconfirmed cluster locks the merge rows of all clusters, unless a later rule
      // overrides that for a row.
      if (!every_cluster(&tabm_beacons_cluster::all_confirmed)) colour = kAbmStageLocked;
      if (c->id == w.merge_cluster) colour = kAbmStageCurrent;
      if (c->is_merged() && c->all_confirmed()) colour = kAbmStageDone;
      break;
    case abm_stage::rotate:
      if (!every_cluster(&tabm_beacons_cluster::all_confirmed) || !every_cluster(&tabm_beacons_cluster::is_merged))
        colour = kAbmStageLocked;
      // Two clusters can be current at once here, one for each end of the walk.
      if (step == 10 && (c->id == w.walk_cluster_a || c->id == w.walk_cluster_b)) colour = kAbmStageCurrent;
      if (c->is_anchored() && c->all_confirmed()) colour = kAbmStageDone;
      break;
    default:
      break;
  }
}

// An empty result means the row has no colour of its own: an unknown index, the root, or a row
// that no rule matched.
std::optional<color_t> tabm_beacons_clusters::progress_node_colour(int32_t index) const {
  const abm_progress_node* n = tree.node(index);
  std::optional<color_t> colour;
  if (!n || n->stage == abm_stage::root) return colour;
  apply_stage_rules(n->stage, cluster_by_id(n->cluster_id), colour);
  return colour;
}

// Derives the title from the same rules that colour the tree, so the two agree on what is current.
// It stays empty when no stage is current and the step is not 15.
void tabm_beacons_clusters::update_stage_title() {
  abm_window_state& w = window();
  w.stage_title.clear();
  std::optional<color_t> colour;
  const auto current = [&colour] { return colour == kAbmStageCurrent; };
  for (const auto& c : clusters) {
    apply_stage_rules(abm_stage::locate, c.get(), colour);
    if (current()) {
      w.stage_title = c->locate_label;  // the walk ends at the first cluster still locating
      break;
    }
    const std::pair<abm_stage, const std::string*> later[] = {{abm_stage::mirror, &c->mirror_label},
                                                             {abm_stage::verify, &c->verify_label},
                                                             {abm_stage::merge, &c->merge_label},
                                                             {abm_stage::rotate, &c->rotate_label}};
    for (const auto& [stage, label] : later) {
      apply_stage_rules(stage, c.get(), colour);
      // There is no break here, so a later stage or a later cluster that is also current replaces
      // the title.
      if (current()) w.stage_title = *label;
    }
  }
  if (w.step == 15) w.stage_title = final_label;
}

// Returns whether the restart may go ahead. The user is asked only if a merge or a rotation would
// be lost; a refusal leaves everything as it was, merge_cluster included.
bool tabm_beacons_clusters::confirm_restart(int32_t cluster_id) {
  const bool merged = any_merged(), rotated = any_rotated_but_first();
  if (!merged && !rotated) {
    window().merge_cluster = -1;
    return true;
  }
  std::string what;
  if (merged) what = "clusters merge ";
  if (rotated) what += " and rotation";
  if (!links().progress_view->confirm("Rebuilding cluster " + std::to_string(cluster_id) + " will disable existing " + what))
    return false;
  // Drops the merges of all clusters, not just those of the one being restarted.
  merges.clear();
  window().merge_cluster = -1;
  clear_rotations_but_first();
  return true;
}

// Mode 1 opens the popup menu on the row, other modes carry out the row's action. Nothing happens
// unless a build is running.
void tabm_beacons_clusters::progress_tree_action(int32_t index, int32_t mode) {
  if (!build_running(window())) return;
  const abm_progress_node* n = tree.node(index);
  if (!n) return;
  tabm_beacons_cluster* c = cluster_by_id(n->cluster_id);
  // The root and final rows were added with cluster id -1 and have no action here.
  if (!c) return;
  const auto popup = [&] {
    // Remembered before the popup opens, so that its commands can tell which row they are for.
    popup_node = index;
    links().progress_view->open_popup();
  };
  switch (n->stage) {
    case abm_stage::mirror:
      if (!c->solved) return;
      [[fallthrough]];
    case abm_stage::verify:
      // Mirror rows fall through to this line as well, so the stage is tested again to apply the
      // mirror check to verify rows only.
      if (n->stage == abm_stage::verify && !c->is_mirror_checked()) return;
      [[fallthrough]];
    case abm_stage::build:
    case abm_stage::locate:
      if (mode == 1) return popup();
      if (!confirm_restart(c->id)) return;
      // Only records the request and activates the cluster; the restart itself does not happen in
      // this call.
      restart_cluster = c->id;
      restart_requested = true;
      links().window->activate_cluster(c->id);
      return;
    case abm_stage::merge:
      if (!every_cluster(&tabm_beacons_cluster::all_confirmed)) return;
      if (mode == 1) return popup();
      // Undoing this cluster's merges also clears the rotations after the first cluster's, as
      // those build on the merged map. Unlike a restart, this asks for no confirmation.
      remove_merges_of(c->id);
      clear_rotations_but_first();
      window().merge_cluster = -1;
      return;
    case abm_stage::rotate:
      if (every_cluster(&tabm_beacons_cluster::all_confirmed) && every_cluster(&tabm_beacons_cluster::is_merged))
        return;
      if (mode == 1) return popup();
      if (c != &at(0)) c->rotated = false;
      return;
    default:
      return;
  }
}

}  // namespace vz
