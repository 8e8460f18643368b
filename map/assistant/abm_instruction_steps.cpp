#include "map/assistant/abm_instruction_steps.h"

#include <tuple>

#include "map/assistant/abm_clusters.h"
#include "map/assistant/abm_track_record.h"

namespace vz {

namespace {

constexpr int32_t kStepSetup = 1, kStepReady = 2, kStepCollect = 3, kStepNoData = 4, kStepConfirm = 6,
                  kStepConfirmed = 7, kStepMergePause = 9, kStepRotatePause = 11, kStepVerify = 15;
constexpr int32_t kResultFont = 30;
// The blink phase of the recording button turns every fifth tick.
constexpr int32_t kBlinkTicks = 4;
constexpr int32_t kShortListBeacons = 4;

}  // namespace

bool tabm_instruction_steps::hold(tsimulate_map_logic& form) {
  if (form.links.map->view_animating()) return true;
  const int32_t step = form.state().step;
  if (step != kStepConfirmed && step != kStepMergePause && step != kStepRotatePause) return false;
  if (abm_now() < form.hold_until) return true;
  form.links.checks->consume_samples(form);
  return false;
}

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

bool tabm_instruction_steps::cluster_instructions(tsimulate_map_logic& form) {
  if (hold(form)) return false;
  tabm_beacons_clusters& clusters = form.clusters();
  abm_window_state& w = form.state();
  if (clusters.restart_cluster >= 0) {
    tabm_beacons_cluster* r = clusters.cluster_by_id(clusters.restart_cluster);
    if (!r || r->all_confirmed()) clusters.restart_cluster = -1;
  }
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
      return k.solved;
    }
    if (k.mirror_check.state == 1) {
      w.step = kStepCollect;
      lines_.line1.clear();
      lines_.line2.clear();
      form.approach_beacon = form.confirm_beacon = -1;
      list_cluster_beacons(k);
      produced = true;
      continue;
    }
    if (k.mirror_check.state == 5) {
      produced = true;
      if (k.mirror_check.deadline == 0 || k.mirror_check.deadline < abm_now()) {
        k.mirror_check.deadline = 0;
        k.mirror_check.set_state(6);
      }
      continue;
    }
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
      lines_.line2 = "CTRL+N to rebuild cluster " + std::to_string(k.id);
      lines_.line3.clear();
      lines_.line4.clear();
      lines_.colour = kAbmInstructionOrange;
      return true;
    }
  }
  return produced;
}

bool tabm_instruction_steps::collect_instructions(tsimulate_map_logic& form) {
  if (hold(form)) return false;
  tabm_beacons_clusters& clusters = form.clusters();
  abm_window_state& w = form.state();
  clusters.current_cluster = -1;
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
  if (!listed) {
    w.step = kStepNoData;
    return false;
  }
  if (w.step != kStepCollect || clusters.restart_requested) {
    clusters.restart_requested = false;
    listed->focus_on_cluster();
    w.focus_deadline = abm_now() + 1.0 / 86400.0;
    w.focus_cluster = listed->id;
  }
  w.step = kStepCollect;
  return true;
}

bool tabm_instruction_steps::merge_instructions(tsimulate_map_logic& form) {
  if (hold(form)) return false;
  abm_window_state& w = form.state();
  w.merge_cluster = -1;
  // Merging and walking between clusters are not built: a map of one cluster goes on to
  // the verification walk, as several clusters will once those steps exist.
  if (w.step == 5 || w.step == kStepConfirm || w.step == 8 || w.step == 10) return false;
  if (previous_step_ != kStepVerify)
    for (const auto& k : form.clusters().clusters) k->regenerate_walk_points();
  w.step = kStepVerify;
  lines_.line1 = "Walk around the entire area to verify built map";
  lines_.colour = kAbmInstructionBlue;
  return true;
}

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

void tabm_instruction_steps::instruction_tick(tsimulate_map_logic& form) {
  abm_window_state& w = form.state();
  if (!w.visible || busy_) return;
  struct busy_flag {
    bool& b;
    ~busy_flag() { b = false; }
  } guard{busy_ = true};
  previous_step_ = w.step;
  const bool recording = form.button_down();
  if (!form.links.devices->modem_active()) return;
  if (!(form.pending_notice_kind() == kAbmNoticeUrgent && form.notice_pending()) &&
      form.links.map->fresh_notice_running())
    return;
  if (form.notice_pending()) {
    form.show_pending_notice();
    return;
  }
  if (form.links.map->view_animating()) return;
  if (++blink_counter_ > kBlinkTicks) {
    blink_counter_ = 0;
    blink_phase_ = !blink_phase_;
  }
  lines_ = abm_instruction_lines{};
  full_list_.clear();
  short_list_.clear();
  if (recording) {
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
  if (step == 0 || step == kStepConfirmed || step == kStepMergePause || step == kStepRotatePause ||
      step == kAbmStepModemLost)
    return;
  form.show_instruction(lines_);
}

}  // namespace vz
