/*
 * Runs the amplifier self-calibration of the selected beacon and shows and edits its limit for
 * each sensor combination. A run starts in start_click; the confirmed command sets accepted, which
 * lets the polling ask for states, and each state received moves the progress on until the last
 * combination is done or the time-out ends the run. Running, accepted and the time-out counter
 * carry the run between these calls. The last state is kept as raw bytes, progress first and then
 * one limit per combination, and labels and editor both read from it.
 */
#include "diagnostics/selfcal/selfcal_window.h"

#include "base/strings/string_table.h"
#include "base/util/message_dlg.h"

namespace vz {

selfcal_link_set& selfcal_links() {
  static selfcal_link_set links{&shared_stand_in<selfcal_devices_stand_in>(),
                                &shared_stand_in<selfcal_bench_stand_in>()};
  return links;
}

std::string combination_text(int32_t index) {
  const uint8_t mask = selfcal_combination_mask(index);
  std::string text;
  for (int n = 0; n < 5; ++n) {
    // Bit n stands for sensor n + 1: a mask of binary 00101 gives "RX1+RX3".
    if (!(mask & (1u << n))) continue;
    if (!text.empty()) text += "+";
    text += "RX" + std::to_string(n + 1);
  }
  return text;
}

selfcal_device selfcal_window::selected() { return selfcal_links().devices->selected(); }

bool selfcal_window::selected_calibrates() {
  const selfcal_device d = selected();
  return d.present && d.beacon_or_rovik;
}

bool selfcal_window::send(uint8_t command) {
  if (!selected_calibrates()) return false;
  return selfcal_links().devices->send_selfcal_command(command, uint16_t(view_.threshold()), view_.sensor_mask());
}

bool selfcal_window::update_caption() {
  const selfcal_device d = selected();
  const bool calibrates = d.present && d.beacon_or_rovik;
  const std::string target = calibrates ? "N" + std::to_string(d.address) : "select beacon";
  // The second argument depends on running, so a caller that changes running must do so before it
  // calls this.
  view_.show_caption(ml_string(s_us_selfcal_caption) + target, calibrates && !running);
  return calibrates;
}

// Rows below count show their limit, the others "...". During a run count is the progress: at 3,
// rows 0 to 2 have limits and row 3 onwards waits. The row being edited keeps its name but drops
// the number, which the editor holds meanwhile.
void selfcal_window::show_combinations(int32_t count) {
  if (!selected_calibrates()) return;
  combination_captions labels;
  for (int32_t i = 0; i < kSelfcalCount; ++i) {
    if (i >= count) {
      labels[size_t(i)] = {"...", false};
      continue;
    }
    const int32_t limit = selfcal_state[size_t(1 + i)] * kSelfcalLimitUnit;
    std::string text = combination_text(i) + ":";
    if (i != edit_index) text += std::to_string(limit);
    labels[size_t(i)] = {text, limit != kSelfcalDefaultLimit};
  }
  view_.show_labels(labels);
}

void selfcal_window::show_progress(const std::string& text, bool done) { view_.show_progress(text, done); }

void selfcal_window::open_window(int32_t mode) {
  running = false;
  accepted = false;
  bench_mode = mode == 1;
  view_.show_window();
  view_.set_progress_timer(true);
  show_progress("", false);
  if (update_caption()) show_combinations(kSelfcalCount);
  finished = false;
  saved = false;
  // The bench start comes last, because the resets above would otherwise clear the running flag it
  // sets.
  if (bench_mode) start_click();
}

void selfcal_window::start_click() {
  // An open edit is sent before the start command, so the device gets the changed limit first.
  commit_limit_edit();
  if (!selected_calibrates()) return;
  running = true;
  accepted = false;
  show_progress("", false);
  view_.show_progress_bar(0);
  progress_timeout = kSelfcalProgressTicks;
  update_caption();
  // A start that does not go out still counts as started: the time-out ends it.
  send(selfcal_start);
}

void selfcal_window::save_click() {
  commit_limit_edit();
  if (send(selfcal_save)) close_after_save = false;
}

void selfcal_window::save_and_close_click() {
  // The window does not close here: the flag makes command_done close it once the device has
  // confirmed the save.
  if (send(selfcal_save)) close_after_save = true;
}

void selfcal_window::erase_click() {
  commit_limit_edit();
  send(selfcal_erase);
}

void selfcal_window::close_click() {
  if (!view_.shown()) view_.show_window();
  view_.close_window();
}

// Commits an edit still open, then reports to the bench on every close, even when no run took
// place; both results are then false.
void selfcal_window::form_close() {
  view_.set_progress_timer(false);
  commit_limit_edit();
  selfcal_links().bench->stage_result(kSelfcalBenchStage, finished, saved);
}

void selfcal_window::command_done(uint8_t command) {
  const selfcal_device d = selected();
  if (!d.present || d.robot) return;
  switch (command) {
    case selfcal_start:
      // A confirmation that comes after the time-out finds running false and must not set
      // accepted, or the polling would go on asking without a run.
      if (running) {
        accepted = true;
        update_caption();
      }
      break;
    case selfcal_save:
      saved = true;
      if (close_after_save) view_.close_window();
      else message_dlg("Self calibration saved", dlg_information, btn_ok);
      break;
    case selfcal_erase:
      saved = false;
      if (d.beacon_or_rovik) selfcal_links().devices->read_state_again();
      break;
    case selfcal_set_limit:
      // The record's copy of the state, which the amplifier-limit row follows, is read
      // again too: else a corrected limit would reach the row only after a restart.
      if (d.beacon_or_rovik) selfcal_links().devices->read_state_again();
      break;
    default:
      break;
  }
}

void selfcal_window::state_received(const std::array<uint8_t, 34>& state) {
  selfcal_state = state;
  // Outside a run a state just refreshes the limits; its progress byte is not used.
  if (!running) {
    if (view_.shown()) show_combinations(kSelfcalCount);
    return;
  }
  const int32_t p = state[0];
  show_combinations(p);
  view_.show_progress_bar(p);
  // The time-out restarts when the progress changes, not on each state, so a device that keeps
  // answering with the same number still times out.
  if (p != previous_progress) progress_timeout = kSelfcalProgressTicks;
  if (p == kSelfcalCount) {
    show_progress("Finished", true);
    running = false;
    accepted = false;
    progress_timeout = 0;
    update_caption();
    finished = true;
    // finished must be set by now, since the close that follows the confirmed save reports it to
    // the bench.
    if (bench_mode) save_and_close_click();
  } else if (p < kSelfcalCount) {
    show_progress("Current sensors set: " + combination_text(p), false);
  }
  previous_progress = p;
}

void selfcal_window::device_selected(const std::array<uint8_t, 34>& state) {
  selfcal_state = state;
  if (update_caption()) show_combinations(kSelfcalCount);
}

// Asks for polling from the confirmed start until the run finishes or times out, and just for the
// address of the selected beacon.
bool selfcal_window::selfcal_poll_wanted(int32_t address) {
  if (!accepted) return false;
  const selfcal_device d = selected();
  return d.present && d.beacon_or_rovik && d.address == address;
}

void selfcal_window::progress_timer_tick() {
  // Zero means no run is being timed. A counter at 1 drops to 0 on this tick and ends the run,
  // which also stops the polling through accepted.
  if (progress_timeout <= 0) return;
  if (--progress_timeout > 0) return;
  running = false;
  accepted = false;
  show_progress("", false);
  update_caption();
}

void selfcal_window::follow_timer_tick() {
  if (selected_calibrates()) selfcal_links().devices->sync_selfcal_sensor_mask();
}

void selfcal_window::limit_label_click(int32_t index) {
  // An index out of range becomes -1, which means no edit: the labels are redrawn and no editor
  // opens.
  edit_index = index >= 0 && index < kSelfcalCount ? index : -1;
  show_combinations(kSelfcalCount);
  if (edit_index >= 0) view_.open_limit_editor(edit_index, selfcal_state[size_t(1 + edit_index)] * kSelfcalLimitUnit);
}

void selfcal_window::commit_limit_edit() {
  const selfcal_device d = selected();
  if (!d.present || d.robot) return;
  if (edit_index >= 0) {
    const int32_t value = view_.limit_editor_value();
    // The state holds whole units, so the division rounds the shown limit down, while the device
    // is sent the value as typed.
    selfcal_state[size_t(1 + edit_index)] = uint8_t(value / kSelfcalLimitUnit);
    if (d.beacon_or_rovik) selfcal_links().devices->set_selfcal_limit(edit_index, value);
  }
  // Cleared before the redraw, so that the edited row shows its number again.
  edit_index = -1;
  show_combinations(kSelfcalCount);
  view_.hide_limit_editor();
}

}  // namespace vz
