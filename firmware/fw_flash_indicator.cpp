/*
 * Turns what the links report about a firmware write into one state, with messages, journal lines
 * and a marker file along the way. Event methods such as start, commit and refused put facts into
 * run_ and post at once. refresh runs tick, which finds the beginning and end of a write by
 * comparing this tick's activity with the last one's, steps the confirmation and lets derive_state
 * choose the state by priority. Methods that set the state directly also set previous_state and
 * the band flag before updating the bands, so the next tick does not take their work for a new
 * change.
 */
#include "firmware/fw_flash_indicator.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/logs/events_log.h"
#include "base/settings/global_params.h"
#include "base/state/global_state.h"
#include "base/state/stand_ins.h"
#include "base/util/date_time.h"
#include "base/util/mono_clock.h"
#include "base/util/program_folder.h"
#include "base/util/replace_file.h"
#include "firmware/fw_flash_bands.h"

namespace vz {

namespace {

constexpr double kEndShownSeconds = 10;
constexpr double kStallSeconds = 90;
constexpr double kStartLatchSeconds = 20;
constexpr double kBandSeconds = 10;
constexpr double kFailLogSeconds = 60;
// Counted in bytes over the whole journal text, label included: "start: " already uses 7 of them.
constexpr size_t kJournalDetailMax = 255;

class write_watch_stand_in : public fw_write_watch, public stand_in {
 public:
  write_watch_stand_in() : stand_in("flash indicator -> firmware write") {}
  // With this link in place only start() can make the indicator active, and only until its latch
  // runs out.
  bool update_busy() override { return false; }
  bool progress_known() override { return false; }
  std::string block_fraction_text() override { return {}; }
  int32_t progress_percent() override { return 0; }
  bool write_ok() override { return false; }
  std::string job_file_name() override { return {}; }
  std::string job_device_name() override { return {}; }
  bool two_stage_active() override { return false; }
  std::string target_cpu_id() override { return {}; }
};

// clear_watch needs no override, since the base version already does nothing.
class confirm_watch_stand_in : public fw_confirm_watch, public stand_in {
 public:
  confirm_watch_stand_in() : stand_in("flash indicator -> restart confirmation") {}
  void tick() override {}
  int32_t state() override { return fw_confirm_idle; }
  std::string banner() override { return {}; }
  std::string verify_short_text() override { return {}; }
  void clear_if_failed() override {}
  void clear_if_confirmed() override {}
};

class default_watch_stand_in : public fw_default_watch, public stand_in {
 public:
  default_watch_stand_in() : stand_in("flash indicator -> post-update defaults") {}
  bool apply_scheduled(const std::string&) override { return false; }
  bool default_confirmed(const std::string&) override { return false; }
};

class display_stand_in : public fw_flash_display, public stand_in {
 public:
  display_stand_in() : stand_in("flash indicator -> map window messages") {}
  void show_flash(const std::string&, double, uint32_t) override {}
  void clear_flash() override {}
  void show_note(const std::string&, double, uint32_t) override {}
  void clear_note() override {}
  void repaint_now() override {}
};

// Cuts after the last slash of either kind, so "fw\boards/a.hex" gives "a.hex". A path without a
// slash comes back whole, and one that ends in a slash gives an empty name.
std::string file_name_only(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  // Text of blanks only must leave here, because substr throws when its start is npos.
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// Times in the run record use a negative value for "unset", so 0 counts as a real time.
bool set(double t) { return t >= 0; }

}  // namespace

// Built on the first call and returned by reference, so the wiring plugs its links by assigning to
// the members. The struct doesn't own what it points to.
fw_flash_links& flash_links() {
  static fw_flash_links links{&shared_stand_in<write_watch_stand_in>(), &shared_stand_in<confirm_watch_stand_in>(),
                              &shared_stand_in<default_watch_stand_in>(), &shared_stand_in<display_stand_in>()};
  return links;
}

void reset_flash_links() {
  flash_links() = {&shared_stand_in<write_watch_stand_in>(), &shared_stand_in<confirm_watch_stand_in>(),
                   &shared_stand_in<default_watch_stand_in>(), &shared_stand_in<display_stand_in>()};
}

void note_flash_stand_ins() {
  const fw_flash_links& l = flash_links();
  register_link_slot(l.write);
  register_link_slot(l.confirm);
  register_link_slot(l.defaults);
  register_link_slot(l.display);
}

fw_flash_indicator& flash_indicator() {
  static fw_flash_indicator indicator;
  return indicator;
}

// A fresh record also forgets startup_checked, so the next tick reads the marker file again. The
// bands are not updated here; that waits for the next refresh.
void fw_flash_indicator::reset() {
  run_ = fw_flash_run{};
  state_ = fw_flash_idle;
}

// ---- messages and journal ----

void fw_flash_indicator::show(const std::string& text, double seconds, uint32_t colour) {
  flash_links().display->show_flash(text, seconds, colour);
}

// The display lets pending messages run while it repaints, and one of them may lead back here
// through start or start_step; the painting flag ends that recursion. The catch lets the flag drop
// after a failed repaint, as otherwise every later one would be skipped.
void fw_flash_indicator::repaint() {
  if (run_.painting) return;  // a repaint from here is already under way
  run_.painting = true;
  try {
    flash_links().display->repaint_now();
  } catch (const std::exception& e) {
    fail_log("start paint", e.what());
  }
  run_.painting = false;
}

void fw_flash_indicator::event(const std::string& what, const std::string& detail) {
  // With the event journal switched off, events still go through fail_log and share its limit of
  // one line a minute, so several in quick succession leave only the first.
  if (!gparams().fw_flash_event_log) {
    fail_log(what, detail);
    return;
  }
  std::string text = what + ": " + detail;
  if (text.size() > kJournalDetailMax) text.resize(kJournalDetailMax);
  log_event("firmware flash", text);
}

// One limit serves all callers: a marker failure logged at 10 s silences a paint failure until 70
// s. The time moves only when a line is written, so a failure that repeats constantly still gets a
// line each minute instead of being held back for ever.
void fw_flash_indicator::fail_log(const std::string& where, const std::string& detail) {
  const double now = mono_now();
  if (!run_.fail_log_first && now - run_.fail_log_time < kFailLogSeconds) return;
  run_.fail_log_first = false;
  run_.fail_log_time = now;
  log_event("fw flash indicator failure", where + ": " + detail);
}

// ---- marker file ----

std::string fw_flash_marker_path() { return program_file(kFlashMarkerFile); }

std::string fw_flash_marker_line(double local_days, const std::string& device, const std::string& file) {
  const calendar_time t = decode_date_time(local_days);
  // An ordinary date and time takes 19 characters, and snprintf cuts anything longer to fit the
  // buffer.
  char stamp[32];
  std::snprintf(stamp, sizeof(stamp), "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return std::string(stamp) + " | " + device + " | " + file_name_only(file);
}

// A marker that can't be written is only journalled; the firmware write goes on without it.
void fw_flash_indicator::marker_write(const std::string& device, const std::string& file) {
  try {
    replace_file(fw_flash_marker_path(), fw_flash_marker_line(now_local_days(), device, file) + "\n");
  } catch (const std::exception& e) {
    fail_log("marker write", e.what());
  }
}

// An empty result means there is no marker to report. A marker that exists but is blank therefore
// returns a fixed text, or the start-up check would miss the unfinished update.
std::string fw_flash_indicator::marker_read() {
  try {
    const std::string path = fw_flash_marker_path();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return {};
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    line = trimmed(line);
    return line.empty() ? "(no details recorded)" : line;
  } catch (const std::exception& e) {
    fail_log("marker read", e.what());
    return {};
  }
}

void fw_flash_indicator::marker_clear() {
  std::error_code ec;
  // Removing a file that isn't there sets no error, so clearing twice logs nothing.
  std::filesystem::remove(fw_flash_marker_path(), ec);
  if (ec) fail_log("marker clear", ec.message());
}

// ---- events ----

void fw_flash_indicator::start(const std::string& device, const std::string& port, const std::string& file) {
  // The latch makes tick treat the write as active before update_busy turns true, and stage_seen
  // records whether that ever happened.
  run_.start_latch = true;
  run_.stage_seen = false;
  run_.step_text.clear();
  run_.end_time = -1;
  // tick doesn't clear the install fields when a write begins, so they must go here, or
  // commit_text and dismiss would still judge by the earlier install.
  run_.commit_seen = false;
  run_.install_accepted = false;
  run_.commit_port.clear();
  run_.commit_address = -1;
  run_.refused = false;
  run_.refused_device.clear();
  run_.refusal_reason.clear();
  run_.previous_unfinished = false;
  run_.cut_text.clear();
  run_.start_time = mono_now();
  run_.start_device = device;
  run_.start_port = port;
  std::string text = "FIRMWARE UPDATE STARTING";
  if (!device.empty()) text += " - " + device;
  if (!port.empty()) text += " on " + port;
  if (!file.empty()) text += " - " + file_name_only(file);
  text += " - no answer from the device yet - DO NOT DISCONNECT";
  show(text, 30, kFlashBlue);
  event("start", text);
  // Comes last because pending messages run inside it, and they should find the record and the
  // message already in place.
  repaint();
}

// An empty text ends the step. With fw_start_steps on it clears the flash slot, whichever message
// is there; with it off, the last message stays for its own time.
void fw_flash_indicator::start_step(const std::string& text) {
  run_.step_text = text;
  if (!text.empty()) {
    show(text, 30, kFlashBlue);
    event("start step", text);
  } else if (gparams().fw_start_steps) {
    flash_links().display->clear_flash();
  }
  repaint();
}

// With its own slot a note stands beside the flash message for 60 s; without one it takes the
// flash slot for 30 s.
void fw_flash_indicator::note(const std::string& text) {
  if (text.empty()) return;
  if (gparams().fw_note_own_slot) {
    flash_links().display->show_note(text, 60, kFlashBlue);
  } else {
    show(text, 30, kFlashBlue);
  }
  event("note", text);
}

// Stays up for an hour unless an empty text takes it down sooner. Without the separate note slot
// the call does nothing, not even a journal line.
void fw_flash_indicator::sticky_note(const std::string& text) {
  if (!gparams().fw_note_own_slot) return;
  if (text.empty()) {
    flash_links().display->clear_note();
    return;
  }
  flash_links().display->show_note(text, 3600, kFlashBlue);
  event("note", text);
}

namespace {
// Starts with a blank so that it can be appended directly: "COM3" and 5 give " on COM3 (adr 5)".
// Address 0 is shown, a negative one means none, and with no port either the result is empty.
std::string port_and_address(const std::string& port, int32_t address) {
  std::string s;
  if (!port.empty()) s += " on " + port;
  if (address >= 0) s += " (adr " + std::to_string(address) + ")";
  return s;
}
}  // namespace

// The fields are stored even when committed is false, so such a call wipes an earlier install from
// commit_text and from dismiss's test. An accepted command is only journalled; a refused one is
// also shown.
void fw_flash_indicator::commit(bool committed, bool accepted, const std::string& port, int32_t address) {
  run_.commit_seen = committed;
  run_.install_accepted = accepted;
  run_.commit_port = port;
  run_.commit_address = address;
  if (!committed) return;
  const std::string text =
      std::string("install command") + (accepted ? " ACCEPTED" : " REFUSED BY THE DEVICE") + port_and_address(port, address);
  event("commit", text);
  if (!accepted) show("FIRMWARE NOT INSTALLED - " + text + " - the device kept its old firmware", 120, kFlashRed);
}

std::string fw_flash_indicator::commit_text() const {
  if (!run_.commit_seen) return {};
  return std::string(run_.install_accepted ? "install command ACCEPTED" : "INSTALL COMMAND REFUSED BY THE DEVICE") +
         port_and_address(run_.commit_port, run_.commit_address);
}

void fw_flash_indicator::refused(const std::string& device, const std::string& reason) {
  // An active write outranks a refusal in derive_state, and its first tick clears the refused
  // flag, so a latch left up would hide this refusal.
  run_.start_latch = false;
  run_.stage_seen = false;
  run_.refused = true;
  run_.refused_device = device;
  run_.refusal_reason = reason;
  std::string text = "FIRMWARE NOT FLASHED - REFUSED";
  if (!device.empty()) text += " to " + device;
  if (!reason.empty()) text += " - " + reason;
  text += " - NOTHING WAS WRITTEN";
  show(text, 120, kFlashRed);
  event("refusal", text);
  // Set at once instead of at the next tick. Because previous_state matches, that tick sees no
  // change and the band's time keeps counting from here.
  if (state_ != fw_flash_refused) {
    state_ = fw_flash_refused;
    run_.previous_state = state_;
    run_.state_change_time = mono_now();
  }
  run_.bands_visible = true;
  fw_flash_bands_update();
}

void fw_flash_indicator::recovery_write(const std::string& device, const std::string& details) {
  run_.recovery = true;
  run_.recovery_device = device;
  run_.recovery_details = details;
  show("RECOVERY WRITE on " + device + " - " + details, 60, kFlashRed);
  event("recovery write", device + " - " + details);
}

// Raises the recovery flag as well, with role_change telling the two apart. Both flags drop when
// tick sees the write end, while the device and details stay in the record.
void fw_flash_indicator::role_change(const std::string& device, const std::string& change, const std::string& details) {
  run_.recovery = true;
  run_.recovery_device = device;
  run_.recovery_details = details;
  run_.role_change = true;
  run_.role_change_text = change;
  show(change + " on " + device + " - " + details, 60, kFlashOrange);
  event("role change", device + " - " + details);
}

// Stored before the test, so an empty text clears an earlier cut without showing or journalling
// anything.
void fw_flash_indicator::cut(const std::string& text) {
  run_.cut_text = text;
  if (text.empty()) return;
  show(text, 120, kFlashRed);
  event("cut off", text);
}

// Clears one warning per call, in the order refusal, confirmation, unfinished update. With a
// refusal and a failed confirmation both pending, the first call drops the refusal, the next tick
// brings up the confirmation warning, and a second call is needed for that. With nothing pending
// the state is left alone.
void fw_flash_indicator::acknowledge() {
  fw_confirm_watch& confirm = *flash_links().confirm;
  const int32_t verdict = confirm.state();
  if (run_.refused) {
    run_.refused = false;
    show("Firmware refusal acknowledged", 10, kFlashBlue);
  } else if (verdict == fw_confirm_failed || verdict == fw_confirm_no_answer || verdict == fw_confirm_not_confirmed) {
    confirm.clear_if_failed();
    // 0 is fw_confirm_idle, so a later failure counts as a change of verdict and is announced
    // again.
    run_.last_verdict = 0;
    show("Firmware confirmation warning acknowledged", 10, kFlashBlue);
  } else if (run_.previous_unfinished) {
    run_.previous_unfinished = false;
    // The file must go along with the flag, or the next program start would report the same update
    // again.
    marker_clear();
    show("Unfinished firmware update acknowledged", 10, kFlashBlue);
  } else {
    return;
  }
  state_ = fw_flash_idle;
  run_.previous_state = state_;
  run_.state_change_time = -1;
  run_.bands_visible = false;
  fw_flash_bands_update();
}

// Closes results only. A refusal or an unfinished update needs acknowledge, and a running write, a
// Default still being applied or a restart awaited after an accepted install stays up.
void fw_flash_indicator::dismiss() {
  if (flash_links().write->update_busy()) return;
  fw_confirm_watch& confirm = *flash_links().confirm;
  // A write that installed nothing leaves no restart to wait for: closing the window ends
  // its watch and every band it raised, rather than leave "confirming" up for the watch's
  // quarter of an hour.
  const bool installed = run_.commit_seen && run_.install_accepted;
  const bool nothing_installed = !installed && (state_ == fw_flash_confirming || state_ == fw_flash_not_confirmed);
  if (state_ != fw_flash_confirmed && state_ != fw_flash_streamed_ok && state_ != fw_flash_failed &&
      !nothing_installed)
    return;
  if (nothing_installed) confirm.clear_watch();
  confirm.clear_if_confirmed();
  // Taken over from the watch so that the next tick doesn't post the banner of a verdict already
  // closed.
  run_.last_verdict = confirm.state();
  // While end_time is set, derive_state would bring the streamed or failed result back at the next
  // tick.
  run_.end_time = -1;
  state_ = fw_flash_idle;
  run_.previous_state = state_;
  run_.state_change_time = -1;
  run_.bands_visible = false;
  fw_flash_bands_update();
}

// A status other than 0 makes derive_state hold back "confirmed" and report that the Default is
// being applied. The text can be filled even with 0: a skipped Default gives its reason yet counts
// as finished. Without a CPU id there is no device to ask about, so nothing is waited for.
int32_t fw_flash_indicator::default_status(std::string& text) {
  text.clear();
  const global_params& p = gparams();
  fw_write_watch& write = *flash_links().write;
  if (!p.flash_needs_default || write.two_stage_active()) return 0;
  const std::string cpu = write.target_cpu_id();
  if (cpu.empty()) return 0;
  fw_default_watch& defaults = *flash_links().defaults;
  if (p.apply_default_after_update) {
    if (defaults.apply_scheduled(cpu)) {
      text = "applying default (waiting for the device to confirm)";
      return 1;
    }
    if (defaults.default_confirmed(cpu)) return 0;
    text = "default applied, waiting for -d from the device";
    return 2;
  }
  if (p.fw_default_off_no_wait) {
    text = "Default skipped (Apply default after update is OFF)";
    return 0;
  }
  text = "NOT COMPLETE: the Default is not applied (Apply default after update is OFF)";
  return 3;
}

// -1 means there is no percentage to show. The state and progress_known are those of the last
// tick, but the number is read from the write now and held within 0 to 100, so 104 gives 100.
int32_t fw_flash_indicator::percent() {
  if ((state_ != fw_flash_flashing && state_ != fw_flash_stalled) || !run_.progress_known) return -1;
  return std::clamp(flash_links().write->progress_percent(), 0, 100);
}

// ---- the tick ----

void fw_flash_indicator::refresh() {
  // A tick that throws is journalled, and the bands are still updated from whatever the record
  // holds by then.
  try {
    tick();
  } catch (const std::exception& e) {
    fail_log("state", e.what());
  }
  fw_flash_bands_update();
}

void fw_flash_indicator::progress_moved() {
  refresh();
  // Caught here so that a failed redraw doesn't reach the code that is handling the block.
  try {
    flash_links().display->show_marks_now();
  } catch (const std::exception& e) {
    fail_log("progress marks", e.what());
  }
}

// The order of the tests is the priority: active write, refusal, confirmation, result of the last
// write, old marker. A write that streamed well therefore shows as confirming while the watch
// waits, and as streamed only when the watch has no verdict of its own.
int32_t fw_flash_indicator::derive_state(bool active, double now) {
  if (active) {
    // With the last change at 100 s the write counts as stalled once the clock passes 190 s. While
    // progress is unknown the text stays empty, so the time runs from the start of the write or
    // from the moment the text went empty.
    return set(run_.progress_change_time) && now - run_.progress_change_time > kStallSeconds ? fw_flash_stalled
                                                                                             : fw_flash_flashing;
  }
  if (run_.refused) return fw_flash_refused;
  switch (flash_links().confirm->state()) {
    case fw_confirm_waiting: return fw_flash_confirming;
    case fw_confirm_confirmed: {
      std::string text;
      const int32_t status = default_status(text);
      run_.default_status_text = text;
      return status != 0 ? fw_flash_applying_default : fw_flash_confirmed;
    }
    case fw_confirm_failed:
    case fw_confirm_no_answer:
    case fw_confirm_not_confirmed: return fw_flash_not_confirmed;
    default: break;
  }
  if (set(run_.end_time)) return run_.last_write_ok ? fw_flash_streamed_ok : fw_flash_failed;
  return run_.previous_unfinished ? fw_flash_previous_unfinished : fw_flash_idle;
}

// The order matters: the old marker is read before a new write replaces it, the beginning and end
// of a write are handled before active_last_tick is updated, and the state is derived last because
// it depends on all of them.
void fw_flash_indicator::tick() {
  const double now = mono_now();
  fw_write_watch& write = *flash_links().write;
  fw_confirm_watch& confirm = *flash_links().confirm;

  if (!run_.startup_checked) {
    // Raised before the read, so the marker is looked at once per record even if the rest of this
    // tick fails.
    run_.startup_checked = true;
    const std::string details = marker_read();
    if (!details.empty()) {
      run_.previous_unfinished = true;
      run_.previous_details = details;
      fail_log("startup", "previous firmware update did not finish: " + details);
      show("PREVIOUS FIRMWARE UPDATE DID NOT FINISH - " + details + " - the device may be half-written", 60, kFlashRed);
    }
  }

  const bool running = write.update_busy();
  // For a start at 100 s: if the write turns busy at 103 s and stops at 140 s, the latch drops at
  // 140 s; if it never turns busy, the latch drops once 120 s have passed.
  if (run_.start_latch) {
    if (running) {
      run_.stage_seen = true;
    } else if (run_.stage_seen) {
      run_.start_latch = false;
    } else if (now - run_.start_time > kStartLatchSeconds) {
      run_.start_latch = false;
      fail_log("start latch", "the flash of " + run_.start_device + " never reached the update stage");
    }
  }
  const bool active = running || run_.start_latch;
  run_.progress_known = active && write.progress_known();

  if (active && !run_.active_last_tick) {
    run_.end_time = -1;
    run_.progress_text.clear();
    // The marker is about to name the new write, so the older warning and any refusal no longer
    // apply.
    run_.previous_unfinished = false;
    run_.refused = false;
    run_.progress_change_time = now;
    const std::string file = file_name_only(write.job_file_name());
    const std::string device = write.job_device_name();
    std::string text = "Firmware update started";
    if (!file.empty()) text += " - streaming " + file;
    if (!device.empty()) text += " to " + device;
    show(text + " - do not disconnect", 15, kFlashBlue);
    marker_write(device, file);
    run_.marker_device = device;
    run_.marker_file = file;
  }
  if (active) {
    // A write that follows another without an idle tick between them (Repeat, the next
    // unit, a second stage) names its own file in the marker, or the next start would
    // warn of the wrong one.
    const std::string file = file_name_only(write.job_file_name());
    const std::string device = write.job_device_name();
    // Rewrites the file only when a name changed, and ignores two empty names, which would replace
    // a useful marker with one that says nothing.
    if ((file != run_.marker_file || device != run_.marker_device) && !(file.empty() && device.empty())) {
      marker_write(device, file);
      run_.marker_device = device;
      run_.marker_file = file;
    }
    const std::string progress = run_.progress_known ? write.block_fraction_text() : std::string();
    // Any change of the text restarts the stall time, including "5/20" turning empty when progress
    // becomes unknown.
    if (progress != run_.progress_text) {
      run_.progress_text = progress;
      run_.progress_change_time = now;
    }
  }
  if (!active && run_.active_last_tick) {
    if (gparams().fw_start_steps) run_.step_text.clear();
    run_.end_time = now;
    run_.last_write_ok = write.write_ok();
    // Cleared after a failed write too: the marker stands for a write whose end the program didn't
    // see, not for one that went wrong.
    marker_clear();
    run_.marker_device.clear();
    run_.marker_file.clear();
    run_.recovery = false;
    run_.role_change = false;
    const std::string verify = confirm.verify_short_text();
    const std::string why = verify.empty() ? std::string() : " (" + verify + ")";
    if (run_.last_write_ok) {
      show("Firmware STREAMED OK" + why + " - NOT confirmed yet, waiting for the device to restart", 10, kFlashNavy);
    } else {
      show("Firmware update FAILED" + why, 10, kFlashRed);
    }
  }
  // Updated only after both branches above. If one of them throws, the old value remains and the
  // next tick handles the same beginning or end again.
  run_.active_last_tick = active;

  confirm.tick();
  const int32_t verdict = confirm.state();
  // Each verdict is announced once, when it changes. The record starts at -1, so the first tick
  // counts as a change, but idle and waiting post no message.
  if (verdict != run_.last_verdict) {
    run_.last_verdict = verdict;
    const std::string banner = confirm.banner();
    if (verdict == fw_confirm_confirmed) show(banner, 30, kFlashDarkGreen);
    if (verdict == fw_confirm_failed || verdict == fw_confirm_no_answer) show(banner, 120, kFlashRed);
    if (verdict == fw_confirm_not_confirmed) show(banner, 60, kFlashNavy);
  }

  // Must come before derive_state, or an expired result would decide the state for one more tick.
  if (!active && set(run_.end_time) && now - run_.end_time > kEndShownSeconds) run_.end_time = -1;

  state_ = derive_state(active, now);
  if (state_ != run_.previous_state) {
    run_.previous_state = state_;
    run_.state_change_time = state_ == fw_flash_idle ? -1 : now;
  }
  if (gparams().flash_band_legacy) {
    run_.bands_visible = state_ != fw_flash_idle;
  } else if (state_ == fw_flash_idle) {
    run_.bands_visible = false;
  } else if (state_ == fw_flash_flashing || state_ == fw_flash_stalled) {
    run_.bands_visible = true;
  } else {
    // Other states show their bands only for a while: a change at 200 s keeps them up to 210 s,
    // after which they go although the state itself remains.
    run_.bands_visible = set(run_.state_change_time) && now - run_.state_change_time <= kBandSeconds;
  }
}

// ---- waiting ----

void fw_wait_ms(int32_t ms) {
  // The test below reads depth only on the GUI thread, and only that thread changes it, so a plain
  // int is enough.
  static int depth = 0;
  if (ms <= 0) return;
  const QCoreApplication* app = QCoreApplication::instance();
  const bool gui_thread = app && QThread::currentThread() == app->thread();
  // A message handled during a wait may ask for a wait of its own. That inner one sleeps without
  // handling messages, so waits don't nest ever deeper, but it can delay the outer one: 50 ms
  // begun 95 ms into a 100 ms wait end it at about 145 ms.
  if (!gui_thread || depth > 0 || app_closing()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  ++depth;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (true) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) break;
    // Sleeps in slices that never pass the deadline: a wait of 25 ms takes about 10, 10 and 5.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(10)));
    if (app_closing()) {
      std::this_thread::sleep_until(deadline);  // no messages once closing has begun
      break;
    }
    QCoreApplication::processEvents();
  }
  --depth;
}

}  // namespace vz
