/*
 * Picks one operator instruction per tick and hands its lines to the form. While recording, a
 * chain of functions runs in order: checks of solved clusters, then data collection, then merging,
 * angle walks and verification; the chain ends at the first that reports an instruction. Without
 * recording, a running build, a finished one or the set-up state decides. The window's step number
 * carries the decision from the choosing functions to the text composer, and from one tick to the
 * next, so the order in which they write it matters. Running notices and map animation suspend all
 * of this, and pause steps leave the displayed instruction alone.
 */
#include "map/assistant/abm_instruction_steps.h"

#include <cmath>
#include <tuple>

#include "map/assistant/abm_clusters.h"
#include "map/assistant/abm_track_record.h"
#include "map/assistant/assistant_links.h"

namespace vz {

namespace {

// Values of the window state's step. 7, 9 and 11 are only tested here, never assigned; 4 is a
// passing mark that collect_instructions leaves for merge_instructions.
constexpr int32_t kStepSetup = 1, kStepReady = 2, kStepCollect = 3, kStepNoData = 4, kStepMirror = 5,
                  kStepConfirm = 6, kStepConfirmed = 7, kStepMerge = 8, kStepMergePause = 9, kStepWalkBetween = 10,
                  kStepRotatePause = 11, kStepVerify = 15;
// The mirror arrows: this far beside the beacons' line, heads this long at this angle,
// drawn this wide for this long, and kept this long while the instruction holds.
constexpr double kArrowOffset = 0.5, kArrowOut = 1.0, kArrowHead = 0.3, kArrowHeadDeg = 30;
// kArrowMarks must equal the number of marks draw_mirror_arrows sets, indices 0 to 5, or
// hold_mirror_arrows would let some strokes expire before the others.
constexpr int32_t kArrowWidth = 4, kArrowMarks = 6;
constexpr double kArrowSeconds = 3, kArrowHoldSeconds = 2;
// While the map view animates, a running notice keeps at least this long to run.
constexpr int32_t kAnimatingNoticeSeconds = 3;
constexpr int32_t kResultFont = 30;
// The blink phase of the recording button turns every fifth tick.
constexpr int32_t kBlinkTicks = 4;
constexpr int32_t kShortListBeacons = 4;

}  // namespace

// True means the instruction functions must leave step and lines alone. Each of them calls this
// first and returns false on it, so during a pause the whole chain falls through without touching
// the step. Once hold_until has passed, the samples are consumed before new instructions are
// chosen; the step itself stays a pause until one of the functions overwrites it.
bool tabm_instruction_steps::hold(tsimulate_map_logic& form) {
  if (form.links.map->view_animating()) return true;
  const int32_t step = form.state().step;
  if (step != kStepConfirmed && step != kStepMergePause && step != kStepRotatePause) return false;
  if (abm_now() < form.hold_until) return true;
  form.links.checks->consume_samples(form);
  return false;
}

// Appends to both lists; the count starts anew with each call, the strings do not. From empty
// lists, addresses 5, 7, 9, 11, 13 give the full list "n5, n7, n9, n11, n13" and the short one
// "n5, n7, n9, n11...". A sixth address lengthens only the full list.
void tabm_instruction_steps::list_beacons(const std::vector<int32_t>& addresses) {
  int32_t listed = 0;
  for (int32_t address : addresses) {
    if (!full_list_.empty()) full_list_ += ", ";
    full_list_ += "n" + std::to_string(address);
    ++listed;
    if (listed <= kShortListBeacons) short_list_ = full_list_;
    if (listed == kShortListBeacons + 1) short_list_ += "...";
  }
}

void tabm_instruction_steps::list_cluster_beacons(const tabm_beacons_cluster& k) {
  std::vector<int32_t> addresses;
  for (const tabm_cluster_beacon& b : k.beacons) addresses.push_back(b.address);
  list_beacons(addresses);
}

// Walks the clusters in list order and returns at the first that needs the operator now. A false
// answer lets collect_instructions run in the same tick, even when step or lines were already set
// here.
bool tabm_instruction_steps::cluster_instructions(tsimulate_map_logic& form) {
  if (hold(form)) return false;
  tabm_beacons_clusters& clusters = form.clusters();
  abm_window_state& w = form.state();
  // A restart confines the loop below to one cluster. It ends when that cluster is gone or all its
  // beacons are confirmed, and the other clusters then get their turn again.
  if (clusters.restart_cluster >= 0) {
    tabm_beacons_cluster* r = clusters.cluster_by_id(clusters.restart_cluster);
    if (!r || r->all_confirmed()) clusters.restart_cluster = -1;
  }
  // The approach branch below serves only the current cluster. Outside a restart that is the one
  // collect_instructions chose on an earlier tick; during a restart it is forced here.
  if (clusters.restart_cluster >= 0) clusters.current_cluster = clusters.restart_cluster;
  bool produced = false;
  for (const auto& owned : clusters.clusters) {
    tabm_beacons_cluster& k = *owned;
    if (clusters.restart_cluster >= 0 && k.id != clusters.restart_cluster) continue;
    if (!k.all_approached() && k.id == clusters.current_cluster) {
      w.step = kStepCollect;
      lines_.line1.clear();
      lines_.line2.clear();
      for (size_t i = 0; i < k.beacons.size(); ++i) {
        if (k.beacons[i].approached) continue;
        // The counter moves only when the wanted beacon changes, not on each tick, and not for the
        // cluster's first beacon.
        if (form.approach_beacon != k.beacons[i].address) {
          form.approach_beacon = k.beacons[i].address;
          if (i > 0) ++form.instruction_counter;
        }
        lines_.line2 = "Move close to beacon n" + std::to_string(k.beacons[i].address);
        break;
      }
      lines_.colour = kAbmInstructionOrange;
      lines_.line3.clear();
      lines_.line4.clear();
      // For an unsolved cluster this is false, so collect_instructions still runs and picks the
      // cluster to collect for. The "Move close" text survives that, because compose_texts fills
      // line2 only when it is empty.
      return k.solved;
    }
    // No return here: several clusters in this state add their beacons to the same lists, and a
    // later cluster may still replace the instruction with its own.
    if (k.mirror_check.state == 1) {
      w.step = kStepCollect;
      lines_.line1.clear();
      lines_.line2.clear();
      form.approach_beacon = form.confirm_beacon = -1;
      list_cluster_beacons(k);
      produced = true;
      continue;
    }
    if (k.mirror_check.state >= 2 && k.mirror_check.state <= 4) {
      // Arrows that cannot be drawn leave the step and the texts as they were.
      if (!draw_mirror_arrows(form, k)) return produced;
      w.step = kStepMirror;
      k.busy = true;
      form.check_cluster = k.id;
      const int32_t state = k.mirror_check.state;
      const std::string s0 = std::to_string(k.cluster_slots[0].address), s1 = std::to_string(k.cluster_slots[1].address);
      if (state == 2) lines_.line1 = "Mirror checking 1/3. Move towards beacon n" + s0;
      if (state == 3) lines_.line1 = "Mirror checking 2/3. Rotate towards beacon n" + s1;
      if (state == 4) lines_.line1 = "Mirror checking 3/3. Move towards beacon n" + s1;
      // Phase 2 is the first of the three, so only the moves on to phases 3 and 4 count as a new
      // instruction. The changed flag is cleared below so that each move counts once.
      if (state != 2 && k.mirror_check.changed) ++form.instruction_counter;
      lines_.line2 = "CTRL+N to rebuild cluster " + std::to_string(k.id);
      k.mirror_check.changed = false;
      lines_.line3.clear();
      lines_.line4.clear();
      lines_.colour = kAbmInstructionOrange;
      return true;
    }
    // Waits without a text of its own until the deadline passes, then moves the check to state 6.
    // A deadline of 0 counts as already passed. Setting produced keeps the collecting and merging
    // functions out of this tick if the loop runs to its end.
    if (k.mirror_check.state == 5) {
      produced = true;
      if (k.mirror_check.deadline == 0 || k.mirror_check.deadline < abm_now()) {
        k.mirror_check.deadline = 0;
        k.mirror_check.set_state(6);
      }
      continue;
    }
    // Reached only when the mirror check is in none of states 1 to 5, since those branches leave
    // the iteration first. The first unconfirmed beacon in list order is asked for, so confirmed
    // ones are skipped on later ticks.
    if (k.solved && !k.all_confirmed()) {
      for (size_t i = 0; i < k.beacons.size(); ++i) {
        if (k.beacons[i].confirmed) continue;
        if (form.confirm_beacon != k.beacons[i].address) {
          form.confirm_beacon = k.beacons[i].address;
          if (i > 0) ++form.instruction_counter;
        }
        lines_.line1 = "Cluster confirmation. Move close to beacon n" + std::to_string(k.beacons[i].address);
        break;
      }
      w.step = kStepConfirm;
      form.check_cluster = k.id;
      lines_.line2 = "CTRL+N to rebuild cluster " + std::to_string(k.id);
      lines_.line3.clear();
      lines_.line4.clear();
      lines_.colour = kAbmInstructionOrange;
      return true;
    }
  }
  return produced;
}

// Chooses the cluster that needs more tracking data and makes it current. A cluster with a
// solution waiting for its check goes before all others; next comes the first unsolved one with a
// beacon whose icon is not yet in the solved colour.
bool tabm_instruction_steps::collect_instructions(tsimulate_map_logic& form) {
  if (hold(form)) return false;
  tabm_beacons_clusters& clusters = form.clusters();
  abm_window_state& w = form.state();
  clusters.current_cluster = -1;
  // cluster_instructions may have filled the lists in this same tick before returning false;
  // without clearing, its beacons would be named again.
  full_list_.clear();
  short_list_.clear();
  for (const auto& k : clusters.clusters) {
    if (!k->solution_pending_check) continue;
    list_cluster_beacons(*k);
    w.step = kStepCollect;
    clusters.current_cluster = k->id;
    return true;
  }
  tabm_beacons_cluster* listed = nullptr;
  for (const auto& k : clusters.clusters) {
    if (k->solved || (clusters.restart_cluster >= 0 && k->id != clusters.restart_cluster)) continue;
    std::vector<int32_t> lacking;
    for (const tabm_cluster_beacon& b : k->beacons)
      if (form.icon_colour(b.address) != kAbmIconSolved) lacking.push_back(b.address);
    if (lacking.empty()) continue;
    list_beacons(lacking);
    clusters.current_cluster = k->id;
    listed = k.get();
    break;
  }
  // Nothing left to collect. Returning false passes control to merge_instructions, which replaces
  // step 4 with 8, 10 or 15 unless the view has begun to animate.
  if (!listed) {
    w.step = kStepNoData;
    return false;
  }
  // The map is focused on entering the step or after a restart request, not on every tick, so the
  // operator's own view is left alone in between. The deadline is one second ahead: abm_now()
  // counts in days, and 1/86400 of a day is a second.
  if (w.step != kStepCollect || clusters.restart_requested) {
    clusters.restart_requested = false;
    listed->focus_on_cluster();
    w.focus_deadline = abm_now() + 1.0 / 86400.0;
    w.focus_cluster = listed->id;
  }
  w.step = kStepCollect;
  return true;
}

// Tries three instructions in falling priority: merge a cluster that is not merged yet, walk to
// adjust a cluster that is not rotated yet, and otherwise verify. Each stage tests the step the
// earlier ones may have set, so at most one of them takes effect.
bool tabm_instruction_steps::merge_instructions(tsimulate_map_logic& form) {
  if (hold(form)) return false;
  abm_window_state& w = form.state();
  tabm_beacons_clusters& clusters = form.clusters();
  w.merge_cluster = -1;
  bool produced = false;
  const auto step_is = [&](std::initializer_list<int32_t> steps) {
    return std::find(steps.begin(), steps.end(), w.step) != steps.end();
  };
  if (!step_is({kStepMirror, kStepConfirm}) && clusters.count() >= 2) {
    for (const auto& k : clusters.clusters) {
      if (k->is_merged()) continue;
      if (w.step != kStepMerge) {
        k->focus_on_cluster();
        form.merge_pair_focus = true;
      }
      w.step = kStepMerge;
      w.merge_cluster = k->id;
      produced = true;
      lines_.line1 = "Move to point connecting cluster " + std::to_string(k->id) + " and another to merge them";
      lines_.line2.clear();
      lines_.colour = kAbmInstructionOrange;
      break;
    }
  }
  if (!step_is({kStepMirror, kStepConfirm, kStepMerge})) {
    tabm_beacons_cluster* k = nullptr;
    for (const auto& c : clusters.clusters)
      if (!c->rotated) {
        k = c.get();
        break;
      }
    if (k) {
      const tabm_merge_record* record = nullptr;
      for (const tabm_merge_record& m : clusters.merges)
        if (m.cluster_a == k->id || m.cluster_b == k->id) {
          record = &m;
          break;
        }
      // The partner is the other side of the first merge record that names this cluster. Without a
      // record the text says "other" if there are at least two clusters; a lone cluster leaves the
      // text empty and falls through to the verification walk.
      const int32_t partner = record ? (record->cluster_a == k->id ? record->cluster_b : record->cluster_a) : -1;
      const std::string text = partner >= 0 ? std::to_string(partner) : clusters.count() >= 2 ? "other" : "";
      if (!text.empty()) {
        // previous_step_ is compared because collect_instructions has already overwritten w.step
        // in this tick. Old walk data is dropped and the view set once on entry; doing so on every
        // tick would wipe the walk while it is being gathered.
        if (previous_step_ != kStepWalkBetween) {
          form.heading.walk.clear();
          form.heading.walk_cluster = form.heading.previous_walk_cluster = -1;
          if (partner >= 0) {
            clusters.focus_on_clusters(k->id, partner);
          } else {
            clusters.clear_focus();
            form.assistant.links.map_view->set_focus_addresses({}, 0);
            form.assistant.links.map_view->center_map_view();
          }
        }
        w.step = kStepWalkBetween;
        w.walk_cluster_a = k->id;
        w.walk_cluster_b = partner;
        produced = true;
        // Without a record of its own the cluster shows the count of the first merge. Two angle
        // samples taken so far read as "Repeat3", the walk now due.
        const tabm_merge_record* counted = record ? record : clusters.merges.empty() ? nullptr : &clusters.merges[0];
        const size_t repeat = (counted ? counted->angle_samples.size() : 0) + 1;
        lines_.line1 = "Walk between cluster " + std::to_string(k->id) + " and " + text +
                       " to adjust relative angles. Repeat" + std::to_string(repeat);
        lines_.line2.clear();
        lines_.colour = kAbmInstructionOrange;
      }
    }
  }
  if (!step_is({kStepMirror, kStepConfirm, kStepMerge, kStepWalkBetween})) {
    if (previous_step_ != kStepVerify)
      for (const auto& k : clusters.clusters) k->regenerate_walk_points();
    w.step = kStepVerify;
    lines_.line1 = "Walk around the entire area to verify built map";
    lines_.colour = kAbmInstructionBlue;
    produced = true;
  }
  return produced;
}

// With slots at (0,0), (4,0) and (2,3) the unit normal starts as (0,-1) and is flipped to (0,1),
// towards slot 2. That gives p0 (0,0.5), p1 (4,0.5) and out (0,1.5). All positions are fetched
// before the first mark is set, so a failure draws nothing.
bool tabm_instruction_steps::draw_mirror_arrows(tsimulate_map_logic& form, const tabm_beacons_cluster& k) {
  abm_map_view& view = *form.assistant.links.map_view;
  std::array<tvector_3d, 3> s;
  for (size_t i = 0; i < 3; ++i)
    if (!view.map_position(k.cluster_slots[i].address, s[i])) return false;
  double nx = s[1].y - s[0].y, ny = -(s[1].x - s[0].x);
  const double length = std::hypot(nx, ny);
  // Two slot beacons at the same place have no normal; going on would divide by zero here and in
  // stroke.
  if (length == 0) return false;
  nx /= length, ny /= length;
  // The normal points to slot beacon 2's side of the line.
  if (nx * (s[2].x - s[0].x) + ny * (s[2].y - s[0].y) < 0) nx = -nx, ny = -ny;
  const tvector_3d p0{s[0].x + kArrowOffset * nx, s[0].y + kArrowOffset * ny, 0};
  const tvector_3d p1{s[1].x + kArrowOffset * nx, s[1].y + kArrowOffset * ny, 0};
  const tvector_3d out{p0.x + kArrowOut * nx, p0.y + kArrowOut * ny, 0};
  // Two strokes of an arrowhead at `at`, along the direction (dx, dy) turned by +-30 degrees.
  const auto stroke = [](const tvector_3d& at, double dx, double dy, double degrees) {
    const double d = std::hypot(dx, dy), r = degrees * M_PI / 180, c = std::cos(r), sn = std::sin(r);
    const double ux = dx / d, uy = dy / d;
    return tvector_3d{at.x + kArrowHead * (ux * c - uy * sn), at.y + kArrowHead * (ux * sn + uy * c), 0};
  };
  const int32_t along = k.mirror_check.state == 2 ? kAbmInstructionOrange : kAbmInstructionBlue;
  const int32_t a = k.cluster_slots[0].address;
  view.set_mark(a, 0, p0, p1, along, kArrowWidth, kArrowSeconds);
  // The head's strokes run back from p1 towards p0, so this arrow points from slot 0 to slot 1. At
  // p0 they run along the normal instead, so the second arrow points from out to p0.
  view.set_mark(a, 1, p1, stroke(p1, p0.x - p1.x, p0.y - p1.y, kArrowHeadDeg), along, kArrowWidth, kArrowSeconds);
  view.set_mark(a, 2, p1, stroke(p1, p0.x - p1.x, p0.y - p1.y, -kArrowHeadDeg), along, kArrowWidth, kArrowSeconds);
  view.set_mark(a, 3, p0, out, kAbmInstructionBlue, kArrowWidth, kArrowSeconds);
  view.set_mark(a, 4, p0, stroke(p0, nx, ny, kArrowHeadDeg), kAbmInstructionBlue, kArrowWidth, kArrowSeconds);
  view.set_mark(a, 5, p0, stroke(p0, nx, ny, -kArrowHeadDeg), kAbmInstructionBlue, kArrowWidth, kArrowSeconds);
  // Marks are filed under slot 0's address; remembering it lets hold_mirror_arrows find them on
  // ticks that return early.
  form.arrow_item = a;
  return true;
}

void tabm_instruction_steps::hold_mirror_arrows(tsimulate_map_logic& form) {
  if (form.arrow_item < 0) return;
  for (int32_t i = 0; i < kArrowMarks; ++i)
    form.assistant.links.map_view->keep_mark(form.arrow_item, i, kArrowHoldSeconds);
}

// Ready needs smallest and largest both to be 3, which means every cluster has exactly three
// beacons, besides an awake mobile beacon and a reference in each cluster. Sizes 3 and 4 give step
// 1. The results stay in members for compose_texts to name the defect.
void tabm_instruction_steps::choose_setup_step(tsimulate_map_logic& form) {
  tabm_beacons_clusters& clusters = form.clusters();
  std::tie(smallest_, smallest_id_) = clusters.smallest_cluster();
  std::tie(largest_, largest_id_) = clusters.largest_cluster();
  tabm_beacons_cluster* unreferenced = clusters.cluster_without_reference();
  missing_reference_ = unreferenced ? unreferenced->id : -1;
  const bool ready = smallest_ == 3 && largest_ == 3 && form.links.devices->awake_rovik_count() > 0 && !unreferenced;
  form.state().step = ready ? kStepReady : kStepSetup;
  form.track_button_enabled = ready;
}

void tabm_instruction_steps::compose_texts(tsimulate_map_logic& form) {
  abm_instruction_lines& l = lines_;
  switch (form.state().step) {
    case kStepSetup:
      l.colour = kAbmInstructionBlue;
      // The order follows the conditions in choose_setup_step, so one defect is named at a time;
      // the last branch is left only when no mobile beacon is awake.
      if (form.clusters().count() == 0 || smallest_ < 0) {
        l.line1 = "Wake stationary beacons";
      } else if (smallest_ < 3) {
        l.line1 = "Add 3 stationary beacons in cluster " + std::to_string(smallest_id_);
      } else if (largest_ > 3) {
        l.line1 = "Too many beacons in cluster " + std::to_string(largest_id_) + ".";
        l.line2 = "Move all beacons except 3 to other clusters";
      } else if (missing_reference_ >= 0) {
        l.line1 = "Select reference beacon in cluster " + std::to_string(missing_reference_) + " by CTRL+click on icon";
      } else {
        l.line1 = "Wake a mobile beacon for automatic map build";
      }
      break;
    case kStepReady:
      l.colour = kAbmInstructionBlue;
      l.line1 = "Press \"Start track recording\" button and begin walking with mobile beacon";
      break;
    case kStepCollect:
      l.colour = kAbmInstructionOrange;
      // Empty lines mean no instruction function wrote its own text. line1 and line2 carry the
      // full beacon list, line3 and line4 the same message with the short one; a ready-made line2
      // is copied as it is.
      if (l.line1.empty()) l.line1 = "More tracking data needed.";
      if (l.line2.empty()) {
        l.line2 = "Walk on 1..30 meters from beacons: " + full_list_;
        l.line4 = "Walk on 1..30 meters from beacons: " + short_list_;
      } else {
        l.line4 = l.line2;
      }
      l.line3 = l.line1;
      break;
    case kAbmStepBuildRunning:
      l.colour = kAbmInstructionBlue;
      l.line1 = "Automatic map building. Please wait...";
      break;
    case kAbmStepBuilt:
      l.colour = kAbmInstructionGreen;
      l.font_size = kResultFont;
      l.line1 = "Build map finished successfully";
      break;
    case kAbmStepFailed:
      l.colour = kAbmInstructionRed;
      l.font_size = kResultFont;
      l.line1 = "Build map failed";
      break;
    default:
      break;  // 5, 6, 8, 10, 15 keep the instruction functions' lines; 0, 7, 9, 11, 17 none
  }
}

// Control passes through a series of early returns before anything is decided. Those ticks leave
// step, lines and blink phase as they were.
void tabm_instruction_steps::instruction_tick(tsimulate_map_logic& form) {
  abm_window_state& w = form.state();
  if (!w.visible || busy_) return;
  // Sets busy_ and clears it on every way out, so a nested call during a tick returns at once.
  struct busy_flag {
    bool& b;
    ~busy_flag() { b = false; }
  } guard{busy_ = true};
  previous_step_ = w.step;
  const bool recording = form.button_down();
  if (!form.links.devices->modem_active()) return;
  // An ordinary pending notice waits until the running one is no longer fresh; an urgent one goes
  // straight on to be shown below.
  if (!(form.pending_notice_kind() == kAbmNoticeUrgent && form.notice_pending()) &&
      form.links.map->fresh_notice_running()) {
    hold_mirror_arrows(form);
    return;
  }
  if (form.notice_pending()) {
    form.show_pending_notice();
    return;
  }
  if (form.links.map->view_animating()) {
    // The notice stays readable while the map moves under it.
    hold_mirror_arrows(form);
    form.links.map->extend_notice(kAnimatingNoticeSeconds);
    return;
  }
  // Forgotten on each full tick and set again by draw_mirror_arrows, so arrows are kept alive only
  // while the mirror step lasts.
  form.arrow_item = -1;
  if (++blink_counter_ > kBlinkTicks) {
    blink_counter_ = 0;
    blink_phase_ = !blink_phase_;
  }
  // Must be cleared before the choice: compose_texts takes a non-empty line in step 3 as text
  // written in this tick.
  lines_ = abm_instruction_lines{};
  full_list_.clear();
  short_list_.clear();
  if (recording) {
    // The order is the priority, and short-circuiting stops at the first function that returns
    // true.
    if (!cluster_instructions(form) && !collect_instructions(form)) merge_instructions(form);
    form.track_button_enabled = true;
  } else if (w.build_start != 0) {
    w.step = kAbmStepBuildRunning;
    form.track_button_enabled = false;
  } else if (w.step == kAbmStepBuilt || w.step == kAbmStepFailed || w.step == kAbmStepModemLost) {
    form.track_button_enabled = true;
  } else {
    choose_setup_step(form);
  }
  compose_texts(form);
  form.track_button_green = w.step == kStepReady && blink_phase_;
  const int32_t step = w.step;
  // These steps have no text, so lines_ may be blank; returning here keeps the instruction already
  // on display from being replaced by an empty one.
  if (step == 0 || step == kStepConfirmed || step == kStepMergePause || step == kStepRotatePause ||
      step == kAbmStepModemLost)
    return;
  form.show_instruction(lines_);
}

}  // namespace vz
