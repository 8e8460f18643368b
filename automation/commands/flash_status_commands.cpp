/*
 * Parses the version a script expects after a flash, turns the update's reported state into one
 * answer line, and keeps two temporary overrides that must be undone: the bootloader setting and
 * the "Upload via radio" box. For a status answer the facts are first gathered into one struct and
 * the text is then built from that struct alone. Each override keeps its state in a function-local
 * static and remembers the operator's value before changing it. Arming or forcing therefore has to
 * come before disarming or restoring, which otherwise leave the setting alone. Registration at the
 * end connects the command handlers and the watchdog to the dispatcher.
 */
#include <exception>

#include "automation/command_file/command_args.h"
#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_file_unit.h"
#include "automation/command_file/command_files.h"
#include "automation/command_file/identity_gate.h"
#include "automation/commands/flash_status.h"
#include "automation/commands/flash_targets.h"
#include "base/settings/global_params.h"
#include "base/util/mono_clock.h"
#include "devices/links/device_links.h"
#include "firmware/firmware_verification.h"
#include "firmware/fw_flash_indicator.h"
#include "firmware/fw_start.h"
#include "firmware/fw_two_stage.h"

namespace vz {

namespace {

constexpr double kBootWindowHardLimitS = 600;

const char* flag_word(bool on) { return on ? "True" : "False"; }

}  // namespace

// ---- The expected version ----

std::optional<flash_expectation> parse_flash_expectation(const std::string& text) {
  std::string parts[3];
  size_t count = 0, from = 0;
  while (count < 3) {
    const size_t dot = count < 2 ? text.find('.', from) : std::string::npos;
    parts[count++] =
        trim_command_text(text.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
    if (dot == std::string::npos) break;
    from = dot + 1;
  }
  // Only a lower-case letter at the very end counts as the build letter. It is removed before the
  // number is read, and 0 stands for no letter.
  int letter = 0;
  std::string& last = parts[2];
  if (!last.empty() && last.back() >= 'a' && last.back() <= 'z') {
    letter = last.back() - 'a' + 1;
    last.pop_back();
  }
  // Parts that were not given stay at -1, so "8.44" is refused by the same test as a part that is
  // not a number.
  int values[3] = {-1, -1, -1};
  for (size_t i = 0; i < count; ++i) {
    values[i] = whole_number_or_minus_one(parts[i]);
    if (values[i] < 0) break;
  }
  // The last number shares its value with the letter, which is counted in steps of 16. Above 15 it
  // would run into the letter: 16 without a letter would equal "0a".
  if (values[0] < 0 || values[1] < 0 || values[2] < 0 || values[2] > 15) return std::nullopt;
  return flash_expectation{values[0], values[1], letter * 16 + values[2]};
}

// ---- Where the update stands ----

flash_status_facts read_flash_status_facts() {
  flash_status_facts f;
  f.update_running = fw_update_is_running();
  f.progress = fw_block_text();
  f.image_verification = fw_verify_verdict_text();
  f.image_refused = fw_verify_verdict() == fw_verify_mismatch;
  f.install_command = flash_indicator().commit_text();
  f.restart_state = fw_confirm_current_state();
  f.restart_verdict = fw_confirm_banner();
  f.two_stage_pending = fw_two_stage_active();
  f.last_write_ok = fw_write_ok_flag();
  f.needs_default = gparams().flash_needs_default;
  // One call supplies both halves of the completion: the code is returned and the matching text is
  // written into completion_text.
  f.completion = flash_indicator().default_status(f.completion_text);
  return f;
}

// A confirmed version alone is not yet a PASS. Only completion 0 gives that word; 3 says the flash
// is not complete, and the remaining codes tell the script to poll again.
std::string flash_pass_text(const flash_status_facts& f, const std::string& detail) {
  switch (f.completion) {
    case 0:
      if (!f.needs_default) return "PASS - " + detail;
      return "PASS - " + detail + " | " +
             (f.completion_text.empty() ? std::string("Default confirmed by the device (-d)")
                                        : f.completion_text);
    case 3:
      return "FLASHED, NOT COMPLETE - " + detail + " | " + f.completion_text;
    default:
      return "FLASHED - " + f.completion_text + " - " + detail + " | poll flashstatus again";
  }
}

// The order of the tests decides the answer. A running update comes first, then the outcome of the
// restart, and only when that gives no verdict do the write flag and the refused image count.
// Testing the write flag earlier would hide a failed or confirmed restart behind "STREAM
// DELIVERED".
std::string flash_status_line(const flash_status_facts& f) {
  const std::string& verification = f.image_verification;
  if (f.update_running) return "FLASH RUNNING: " + f.progress + " | " + verification;
  switch (f.restart_state) {
    case fw_confirm_waiting:
      return "STREAM DELIVERED (" + f.progress + ") | " + verification +
             " | CONFIRMING: waiting for the device to restart and report its version. Not a success yet - "
             "poll "
             "flashstatus again.";
    case fw_confirm_confirmed:
      // In a two-stage update the first confirmed restart is only half the work, so it must not
      // reach the PASS text.
      if (f.two_stage_pending)
        return "STAGE 1 OF 2 - " + f.restart_verdict + " | " + verification + " | poll flashstatus again";
      return flash_pass_text(f, f.restart_verdict + " | " + verification);
    case fw_confirm_failed:
    case fw_confirm_no_answer:
      return "FAIL - " + f.restart_verdict + " | " + verification +
             (f.install_command.empty() ? std::string() : " | " + f.install_command);
    case fw_confirm_not_confirmed:
      return "NOT CONFIRMED - " + f.restart_verdict + " | " + verification;
    default:
      break;
  }
  if (f.last_write_ok)
    return "STREAM DELIVERED (" + f.progress + ") - NOT a success yet. " + verification +
           " The bootloader copies the image after the reset; the ONLY proof is the version read back. If it "
           "still "
           "shows the old/boot version, the update did NOT take.";
  if (f.image_refused) return "FLASH REFUSED BEFORE COMMIT - " + verification;
  return "FLASH NOT RUNNING; last result: not ok (either nothing was started, or the last update failed) - " +
         f.progress;
}

// ---- The boot window ----

namespace {

// baseline means something only while armed is true: it is the setting to go back to when the
// window closes.
struct boot_window_state {
  bool armed = false;
  bool baseline = false;
  double armed_at = 0;  // mono seconds
  bool startup_noted = false;
};

boot_window_state& boot_window() {
  static boot_window_state s;
  return s;
}

void (*g_mark_hook)(bool) = nullptr;

}  // namespace

bool activate_bootloader_get() { return gparams().activate_bootloader; }

void activate_bootloader_set(bool on) {
  gparams().activate_bootloader = on;
  if (g_mark_hook) g_mark_hook(on);
}

void set_activate_bootloader_mark_hook(void (*hook)(bool on)) { g_mark_hook = hook; }

// Opens the window, or extends one that is already open.
void boot_window_arm(const std::string& reason) {
  boot_window_state& w = boot_window();
  // The baseline is taken only on the first arming. On a second one the setting is already on
  // because of the window, and reading it again would make that the operator's value, leaving it
  // on after the disarm.
  if (!w.armed) {
    w.baseline = activate_bootloader_get();
    w.armed = true;
  }
  // Each arming restarts the limit: armed at 0 s and again at 400 s, the window stays open until a
  // tick after 1000 s.
  w.armed_at = mono_now();
  activate_bootloader_set(true);
  journal("BOOT-WINDOW ARMED for [" + reason + "] - operator setting was " + flag_word(w.baseline) +
          "; auto-disarm after 30 s idle or 600 s hard limit");
}

// Does nothing when no window is open, so calling it twice is harmless.
void boot_window_disarm(const std::string& reason) {
  boot_window_state& w = boot_window();
  if (!w.armed) return;
  w.armed = false;
  // If the setting is already off here, someone switched it off while the window was open.
  // Restoring a baseline of True would then override that choice.
  if (activate_bootloader_get()) {
    activate_bootloader_set(w.baseline);
    journal("BOOT-WINDOW DISARMED (" + reason + ") - restored to the operator setting " +
            flag_word(w.baseline));
  } else {
    journal("BOOT-WINDOW DISARMED (" + reason +
            ") - the operator turned it off during the window; their choice "
            "kept, baseline " +
            flag_word(w.baseline) + " NOT restored");
  }
}

bool boot_window_armed() { return boot_window().armed; }

void flash_operation_watchdog() {
  try {
    boot_window_state& w = boot_window();
    if (!w.startup_noted) {
      // Marked before the check, so the setting is looked at on the first tick only. Later a True
      // value may come from the window itself and would be reported as the saved one.
      w.startup_noted = true;
      if (gparams().activate_bootloader)
        journal(
            "BOOT-WINDOW: the SAVED setting says activate_bootloader=TRUE at startup. Not changed (it is the "
            "operator's to set), but note it holds a connecting device in its bootloader for 10 s whenever a "
            "headless flash is running.");
    }
    flash_role_override_watch();
    // The limit is noticed only when a tick runs, so the window closes on the first tick past 600
    // s, not at that exact second.
    if (w.armed && mono_now() - w.armed_at > kBootWindowHardLimitS)
      boot_window_disarm("HARD TIMEOUT 600 s - the operation never reported an end");
  } catch (...) {
    // The watchdog must never stop the tick.
  }
}

// ---- "Upload via radio" ----

namespace {

struct forced_upload_state {
  upload_via_radio_box box;
  bool captured = false;
  bool operator_value = false;
  bool forced = false;  // ticked by this program and not given back yet
  // One bit for each holder, so two applies that overlap do not release each other's box.
  uint8_t holders = 0;  // upload_forcer bits of the applies still running
};

forced_upload_state& forced_upload() {
  static forced_upload_state s;
  return s;
}

}  // namespace

void set_upload_via_radio_box(const upload_via_radio_box& box) { forced_upload().box = box; }

// Without a box nothing is recorded, not even the holder.
void upload_via_radio_force_on(upload_forcer by) {
  forced_upload_state& s = forced_upload();
  if (!s.box.exists || !s.box.exists()) return;
  // The holder is noted even when the box is already ticked, so an earlier holder that ends first
  // cannot untick it under this apply.
  s.holders |= uint8_t(by);
  if (!s.captured) {
    s.operator_value = s.box.ticked();
    s.captured = true;
  }
  // A box found ticked is left as it is and forced is not set here, so a tick made by the operator
  // is not taken back later.
  if (s.box.ticked()) return;
  s.box.set_quietly(true);
  s.forced = true;
  journal(std::string(
              "APPLY-DEFAULTS: \"Upload via radio\" forced ON for this apply - the operator's setting was ") +
          flag_word(s.operator_value) + "; global_params.ini NOT written (RAM + widget only).");
}

// With the operator's box off, applydefaults and then radio_hunt make holders 1 and then 3. When
// applydefaults ends, 2 remains and the box stays ticked; when radio_hunt ends, 0 remains and the
// box is unticked.
void upload_via_radio_restore(upload_forcer by) {
  forced_upload_state& s = forced_upload();
  s.holders &= uint8_t(~uint8_t(by));
  if (s.holders != 0 || !s.forced) return;
  s.forced = false;
  if (!s.box.exists || !s.box.exists()) return;
  s.box.set_quietly(s.operator_value);
  journal(std::string("APPLY-DEFAULTS: \"Upload via radio\" back to the operator's setting ") +
          flag_word(s.operator_value));
}

void boot_window_reset() {
  boot_window() = boot_window_state{};
  // The plugged box functions are wiring, not run state, so they are carried over the reset. The
  // setting and the box themselves are not changed here.
  const upload_via_radio_box box = forced_upload().box;
  forced_upload() = forced_upload_state{};
  forced_upload().box = box;
}

// ---- The commands ----

namespace {

void cmd_flashexpect(const std::string& line) {
  try {
    const std::string arg = split_command(line).args;
    if (arg.empty()) {
      const std::string armed = fw_expect_text();
      write_command_result(!armed.empty()
                               ? "flashexpect: armed for " + armed
                               : "flashexpect: nothing stated - the next flash will be judged by \"the "
                                 "version must change\". Usage: flashexpect <major.minor.minor2>");
      return;
    }
    // The lower-case copy serves only the two words. The parser gets the text as typed, so
    // "8.44.1B" is not read as having a build letter.
    const std::string lower = lower_ascii(arg);
    if (lower == "off" || lower == "clear") {
      fw_expect_clear();
      write_command_result(
          "OK flashexpect cleared - the next flash is judged by \"the version must change\".");
      return;
    }
    const std::optional<flash_expectation> v = parse_flash_expectation(arg);
    // A text that cannot be read returns before anything is stored, so an expectation stated
    // earlier stays in force.
    if (!v) {
      write_command_result(
          "ERROR flashexpect: expected <major>.<minor>.<minor2>[letter], e.g. \"flashexpect 8.44.1\" (a "
          "build letter "
          "may follow the last digit)");
      return;
    }
    fw_expect_state(v->major, v->minor, v->third);
    write_command_result(
        "OK flashexpect " + fw_expect_text() +
        " - the next flash is CONFIRMED only if the device reports exactly this version after it "
        "restarts, and reported LOUDLY if it does not.");
  } catch (const std::exception& e) {
    write_command_result(std::string("EXCEPTION flashexpect: ") + e.what());
  }
}

void cmd_flashstatus(const std::string&) {
  try {
    write_command_result(flash_status_line(read_flash_status_facts()));
  } catch (const std::exception& e) {
    write_command_result(std::string("EXCEPTION flashstatus: ") + e.what());
  }
}

void cmd_bootwindow(const std::string& line) {
  const std::string arg = lower_ascii(split_command(line).args);
  if (arg == "on") {
    boot_window_arm("manual bootwindow on");
    write_command_result(
        "OK bootwindow on - a connecting device is held in its bootloader for 10 s. This is SCOPED: it "
        "disarms itself "
        "after 600 s and restores your previous setting (" +
        std::string(flag_word(boot_window().baseline)) +
        "). It is NOT saved to the ini and does not survive a restart.");
  } else if (arg == "off") {
    // Clearing the baseline first makes "off" mean off: the disarm then restores False even if the
    // setting was on before the window opened. With no window open, the setting is switched off
    // directly.
    boot_window().baseline = false;
    if (boot_window().armed)
      boot_window_disarm("explicit bootwindow off");
    else
      activate_bootloader_set(false);
    write_command_result("OK bootwindow off - the bootloader window is closed.");
  } else {
    write_command_result("ERROR bootwindow: usage: bootwindow on|off");
  }
}

}  // namespace

void add_flash_status_commands(command_dispatcher& d) {
  d.set_handler("flashexpect", cmd_flashexpect);
  d.set_handler("flashstatus", cmd_flashstatus);
  d.set_handler("bootwindow", cmd_bootwindow);
  // The 600 s limit depends on this registration, since the window has no timer of its own.
  set_flash_watchdog(flash_operation_watchdog);
}

}  // namespace vz
