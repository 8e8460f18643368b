/*
 * Turns a recorder snapshot into cell looks and turns presses into fusion-block writes through the
 * source. A command takes a fresh snapshot, checks it, writes the block and, when the write is
 * accepted, sets the recorder state where the command implies one; the returned message tells the
 * outcome. A start over a running record spans two calls: start_stop() writes OFF and arms it, and
 * a later refresh() sends the ON through start_pending().
 */
#include "map/window/recorder_cells.h"

#include <cmath>

namespace vz {

namespace {

constexpr uint32_t kOkColour = 0x008000, kRefusedColour = 0xFF0000;
constexpr int kStateOff = 1, kStateRecording = 2, kStateNearEnd = 3, kStateDraining = 4, kStateFull = 5,
              kStateDone = 6, kStateHeld = 7, kStatePaused = 8;

recorder_message ok(std::string text, int seconds = 5) { return {std::move(text), seconds, kOkColour}; }
recorder_message refused(std::string text, int seconds = 4) { return {std::move(text), seconds, kRefusedColour}; }

std::string n(int64_t v) { return std::to_string(v); }
std::string rovik(const recorder_snapshot& s) { return "rovik " + n(s.address); }
// A write that timed out no longer counts as busy, so the user can try again.
bool busy(const recorder_snapshot& s) { return s.write_pending && !s.write_timed_out; }
// Only state 2 counts: a manual record near its end (state 3) gets the green start cell, and
// start_stop() does not take the stop path for it.
bool manual_recording(const recorder_snapshot& s) { return s.manual && s.state == kStateRecording; }

}  // namespace

recorder_cell_look recorder_cells::switch_look(const recorder_snapshot& s) {
  if (s.switch_read && s.manual) {
    // Red means there is something to reset: an armed start, a waiting write or a state other than
    // off. State 1 with neither gives grey.
    const bool live = s.start_armed || s.write_pending || (s.state >= 2 && s.state <= 8);
    return {"Reset rec", live ? kRed : kGrey, false};
  }
  recorder_cell_look l{s.switch_caption, 0, false};
  // The timeout is tested first because write_pending is still set then, and amber would hide the
  // failed write.
  if (s.write_pending && s.write_timed_out)
    l.fill = kRed;
  else if (s.write_pending)
    l.fill = kAmber;
  else if (s.switch_read)
    l.fill = s.switch_on ? kGreen : kGrey;
  else
    l.background = true;
  return l;
}

recorder_cell_look recorder_cells::start_stop_look(const recorder_snapshot& s) {
  if (manual_recording(s)) return {s.start_stop_caption, kAmber, false};
  if (s.address >= 0) return {s.start_stop_caption, kGreen, false};
  return {s.start_stop_caption, 0, true};
}

recorder_tall_look recorder_cells::tall_look(const recorder_snapshot& s) {
  recorder_tall_look l;
  l.lines = s.lines;
  switch (s.state) {
    case kStateOff: l.fill = kGrey; break;
    case kStateRecording:
    // Done shares the case but does not blink, since manual_recording() is false outside state 2.
    case kStateDone: l.fill = manual_recording(s) && s.blink ? kLightGreen : kGreen; break;
    case kStateNearEnd:
    case kStateFull:
    case kStateHeld: l.fill = kAmber; break;
    case kStateDraining: l.fill = kRed; break;
    case kStatePaused: l.fill = kOrange; break;
    default: l.background = true;
  }
  // A manual record has no bar while in state 2; near the end both kinds show one.
  if (s.state == kStateNearEnd || (s.state == kStateRecording && !s.manual)) l.progress = s.progress;
  return l;
}

std::string recorder_cells::hint(recorder_cell cell, const recorder_snapshot& s) {
  switch (cell) {
    case recorder_cell::switch_cell: return s.manual ? s.reset_hint : s.switch_hint;
    case recorder_cell::start_stop: return s.start_hint;
    case recorder_cell::tall: return s.panel_hint;
  }
  return {};
}

// Only the tall cell looks at the button, and there any button but the right one acts as a left
// press. An empty result means the press did nothing worth a message.
std::optional<recorder_message> recorder_cells::press(recorder_cell cell, int button, bool& detach_popup) {
  detach_popup = false;
  const recorder_snapshot s = source_->snapshot(nullptr);
  switch (cell) {
    case recorder_cell::switch_cell: return s.manual ? reset() : toggle_switch();
    case recorder_cell::start_stop: return start_stop();
    case recorder_cell::tall:
      // An automatic record gets no commands from the tall cell.
      if (!s.manual) return std::nullopt;
      if (button == 1) {
        detach_popup = true;  // this right press resets; it opens no menu
        return reset();
      }
      switch (s.state) {
        case kStateOff: return ok("Recorder: press Start rec", 4);
        case kStateRecording: return start_stop();
        case kStateDraining: return pause();
        case kStateDone:
          return ok("Recorder: the record is sent (" + n(s.last_drain_rows) +
                    " rows) - Start rec for a new one, Reset rec to clear");
        case kStateHeld:
        case kStatePaused: return drain();
        // Near end, full and unknown states ignore the press.
        default: return std::nullopt;
      }
  }
  return std::nullopt;
}

// One press has three outcomes: it stops a manual record and holds it, replaces a record that is
// on, or starts at once. A switch not read yet goes the last way, like one that is off.
std::optional<recorder_message> recorder_cells::start_stop() {
  // Sent before the checks, so a refused press and a stop report the event too.
  source_->time_sync_event("new record");
  const recorder_snapshot s = source_->snapshot(nullptr);
  if (s.address < 0) return refused("Recorder start: no rovik seen yet");
  if (!source_->in_device_list(s.address))
    return refused("Recorder start: " + rovik(s) + " is not in the device list");
  if (busy(s)) return refused("Recorder start: a write is in progress - wait for the read-back");
  std::string why;
  if (manual_recording(s)) {
    // Bits 1 set stop and clear drain (1 > 0, but not 1 > 1); the switch stays on so that the
    // record is kept for drain().
    if (!source_->set_fusion_block(s.address, true, 1, 1, why)) return refused("Recorder stop: " + why);
    source_->set_state(s.address, kStateHeld);
    return ok("Recorder stop: " + rovik(s) + " - STOP written, the record (~" + n(std::llround(s.elapsed_s)) +
              " s) is held: click the cell to send, Reset to discard");
  }
  if (s.switch_read && s.switch_on) {
    // The old record goes off first; the refresh writes ON once OFF was read back.
    if (!source_->set_fusion_block(s.address, false, 1, 0, why)) return refused("Recorder start: " + why);
    // Armed only after OFF was accepted; a refused write leaves no start waiting.
    source_->arm_start(s.address);
    source_->set_state(s.address, kStateOff);
    return ok("Recorder start: " + rovik(s) + " - stopping the old record first, the fresh one starts on the read-back");
  }
  // A start still armed from an earlier press would otherwise go out at some later OFF read-back
  // and begin an unwanted record.
  source_->disarm_start(s.address);
  if (!source_->set_fusion_block(s.address, true, 1, 0, why)) return refused("Recorder start: " + why);
  source_->set_state(s.address, kStateRecording);
  return ok("Recorder start: " + rovik(s) + " - ON + manual written; the countdown starts on the read-back");
}

std::optional<recorder_message> recorder_cells::start_pending() {
  const recorder_snapshot s = source_->snapshot(nullptr);
  if (s.address < 0 || !source_->start_due(s.address)) return std::nullopt;
  // Disarmed before the attempt, so a refused write is reported once and not repeated at every
  // refresh. A device that has left the list loses its start without a message.
  source_->disarm_start(s.address);
  if (!source_->in_device_list(s.address)) return std::nullopt;
  std::string why;
  if (!source_->set_fusion_block(s.address, true, 1, 0, why)) return refused("Recorder start: " + why);
  source_->set_state(s.address, kStateRecording);
  return ok("Recorder start: " + rovik(s) +
            " - OFF read back, ON + manual written; the countdown starts on the read-back");
}

std::optional<recorder_message> recorder_cells::pause() {
  const recorder_snapshot s = source_->snapshot(nullptr);
  if (s.address < 0) return std::nullopt;
  if (busy(s)) return refused("Recorder pause: a write is in progress - wait for the read-back");
  if (!source_->in_device_list(s.address)) return std::nullopt;
  std::string why;
  // The same block as the stop in start_stop(); only the state set afterwards differs, paused
  // instead of held.
  if (!source_->set_fusion_block(s.address, true, 1, 1, why)) return refused("Recorder pause: " + why);
  source_->set_state(s.address, kStatePaused);
  return ok("Recorder pause: " + rovik(s) + " - the drain pauses at " + n(s.rows) +
            " rows; click again to go on, Reset to discard");
}

std::optional<recorder_message> recorder_cells::drain() {
  const recorder_snapshot s = source_->snapshot(nullptr);
  if (s.address < 0) return refused("Recorder drain: no rovik seen yet");
  // A running manual record may be sent directly through this method, although a left press on the
  // tall cell in that state stops it first.
  if (!(s.manual && (s.state == kStateRecording || s.state == kStateHeld || s.state == kStatePaused)))
    return refused("Recorder drain: nothing to send (state " + s.state_name +
                       ") - Start rec, walk, Stop rec, then click the cell",
                   5);
  if (busy(s)) return refused("Recorder drain: a write is in progress - wait for the read-back");
  if (!source_->in_device_list(s.address))
    return refused("Recorder drain: " + rovik(s) + " is not in the device list");
  std::string why;
  // Bits 2 set both stop and drain, as 2 > 0 and 2 > 1.
  if (!source_->set_fusion_block(s.address, true, 1, 2, why)) return refused("Recorder drain: " + why);
  source_->set_state(s.address, kStateDraining);
  return ok("Recorder drain: " + rovik(s) + " - DRAIN written, ~" + n(std::llround(s.held_s)) +
            " s of record go out (click the cell to pause, right-click to reset)");
}

// There is no busy() check here, unlike in the other commands, so a reset is tried even while a
// write waits.
std::optional<recorder_message> recorder_cells::reset() {
  const recorder_snapshot s = source_->snapshot(nullptr);
  if (s.address < 0) return refused("Recorder reset: no rovik seen yet");
  // Without this the OFF written below would, once read back, let the armed start go out and undo
  // the reset.
  source_->disarm_start(s.address);
  if (!source_->in_device_list(s.address))
    return refused("Recorder reset: " + rovik(s) + " is not in the device list");
  std::string why;
  // Mode -1 leaves manual as it is, while bits 0 clear stop and drain.
  if (!source_->set_fusion_block(s.address, false, -1, 0, why)) return refused("Recorder reset: " + why);
  source_->set_state(s.address, kStateOff);
  // The snapshot dates from before the write, so it still tells whether a drain was running and
  // how many rows had gone.
  if (s.drain_measured)
    return ok("Recorder reset: " + rovik(s) + " - OFF written, the drain dies on arrival (" + n(s.rows) +
              " rows were out)");
  return ok("Recorder reset: " + rovik(s) + " - OFF written, the record is discarded");
}

std::optional<recorder_message> recorder_cells::toggle_switch() {
  const recorder_snapshot s = source_->snapshot(nullptr);
  if (s.address < 0) return refused("Recorder switch: no rovik seen yet");
  if (busy(s)) return refused("Recorder switch: write in progress, wait for the read-back");
  if (!source_->in_device_list(s.address))
    return refused("Recorder switch: " + rovik(s) + " is not in the device list");
  // An unread switch counts as off, so the first toggle writes ON. Mode and bits stay unchanged,
  // and no state is set: the cell waits for the read-back.
  const bool on = !(s.switch_read && s.switch_on);
  std::string why;
  if (!source_->set_fusion_block(s.address, on, -1, -1, why)) return refused("Recorder switch: " + why);
  return ok("Recorder switch: writing " + std::string(on ? "ON" : "OFF") + " to " + rovik(s) +
                " (the cell shows the read-back)",
            4);
}

// Holds what must cause a repaint when it changes; a field left out, such as progress, causes none
// by itself. Blink joins only during a manual recording, as otherwise it would repaint the map
// every half second for nothing.
std::string recorder_cells::signature(const recorder_snapshot& s) {
  std::string sig = s.lines[0] + "|" + s.lines[1] + "|" + s.lines[2] + "|" + s.switch_caption + "|" + n(s.state);
  if (manual_recording(s)) sig += std::string("|") + (s.blink ? "1" : "0");
  sig += std::string("|") + (s.start_armed ? "A" : "-") + (s.write_pending ? "W" : "-") + (s.manual ? "M" : "-") +
         (s.drain_bit ? "D" : "-") + "|" + n(s.pressed) + "|" + s.start_stop_caption;
  return sig;
}

// The comparison comes before start_pending(), so what a start changes is noticed at the next
// refresh. The first call returns true, because the stored signature is still empty. The message
// is overwritten each time, with nothing when no start was due.
bool recorder_cells::refresh(std::optional<recorder_message>& message, recorder_text_fit* fit) {
  const std::string sig = signature(source_->snapshot(fit));
  const bool changed = sig != signature_;
  signature_ = sig;
  message = start_pending();
  return changed;
}

}  // namespace vz
