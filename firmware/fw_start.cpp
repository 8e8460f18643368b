/*
 * Starts a firmware write and answers what the rest of the program asks about it. Both ways in
 * meet in fw_start_write: the window calls it on entering its update stage, and the command files'
 * entry makes the window enter that stage. It measures the loaded image, runs the last checks,
 * records the names of the job and queues the write on the target. The shared fw_start_record
 * carries the outcome, and an empty refusal_text after the stage change is how the command entry
 * knows the start was not refused. The progress, name and time-out functions read the same record
 * together with the window and the write's progress.
 */
#include "firmware/fw_start.h"

#include <cmath>
#include <exception>
#include <filesystem>

#include "base/logs/events_log.h"
#include "base/state/busy_predicates.h"
#include "base/util/date_time.h"
#include "base/util/message_dlg.h"
#include "base/util/mono_clock.h"
#include "base/util/program_folder.h"
#include "base/util/text_format.h"
#include "devices/params/text_rows.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/async_items.h"
#include "firmware/fw_file_checks.h"
#include "firmware/fw_links.h"
#include "firmware/fw_post_update_defaults.h"
#include "firmware/fw_two_stage.h"
#include "firmware/fw_write_job.h"
#include "firmware/fw_write_progress.h"
#include "tessaro.h"

namespace vz {

namespace {

// Start value for the search of the lowest address; it stays as the result when no range is
// filled.
constexpr int32_t kNoStart = 1000000;
constexpr int32_t kMaxText = 255;
constexpr const char* kStructureNote =
    "Structure is all the Vodudoduz can check: the .hex carries no identity record, and the only device type "
    "available here is the one the target reports about itself.";

std::string cut(const std::string& text, size_t n = kMaxText) { return text.substr(0, n); }

// Changes only a to z, so the result does not depend on the locale and other bytes stay as they
// are.
std::string upper_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

std::string short_cpu_text(const trobot_vodudoduz_parameters& d) {
  return d.rows.cpu_id ? d.rows.cpu_id->cpu_id_text() : std::string();
}

// A refused start: its reason, the indicator's refusal, the window back in file selection.
void refuse_start(const std::string& text) {
  // Nothing is written: the flashing time-outs would only hold up the polling of the
  // devices (seconds per silent device) until the idle check gave them back.
  fw_com_timeouts_std();
  // Besides informing the operator, this text is what fw_update_start_for_device reads after the
  // stage change; without it a refused start would be reported as begun.
  fw_start_state().refusal_text = text;
  fw_links().flash->flash_refused(fw_job_device_name(), text);
  fw_links().window->back_to_file_select();
}

}  // namespace

fw_start_record& fw_start_state() {
  static fw_start_record record;
  return record;
}

// ---- Extent ----

void fw_image_extent_exact(int32_t& start, int32_t& end) {
  fw_image_extent_of(program_fw_image(), start, end);
}

// Takes the lowest start and the highest end over all filled ranges, in whatever order they come:
// 256 to 300 and 512 to 700 give 256 and 700. A start at or beyond kFwImageSize, or an end beyond
// it, is not taken.
void fw_image_extent_of(const fw_image& image, int32_t& start, int32_t& end) {
  start = kNoStart;
  end = -1;
  for (const fw_range& r : image.filled_ranges()) {
    if (r.empty()) continue;
    if (r.start < start && r.start < kFwImageSize) start = r.start;
    if (r.end > end && r.end <= kFwImageSize) end = r.end;
  }
}

// 700 becomes 827 / 128 = 6 whole blocks, so 768, while 768 stays 768. Zero and the -1 of an empty
// image are left alone, so a later test for end < 1 still works.
void fw_round_up_128(int32_t& end) {
  if (end > 0) end = (end + 127) / 128 * 128;
}

void fw_image_extent(int32_t& start, int32_t& end) {
  fw_image_extent_exact(start, end);
  fw_round_up_128(end);
}

// ---- Start ----

namespace {

std::string type_mismatch_text(const trobot_vodudoduz_parameters& device, const std::string& path) {
  return "this .hex does not match device type " + std::to_string(device.type_code) + " (" +
         fw_file_name_without_folder(path) + ") - the device would discard it";
}

}  // namespace

std::string fw_hex_refusal_text(const fw_load_result& loaded) {
  std::string text = "hex file rejected by the parser";
  if (!loaded.refusal.empty()) text += ": " + loaded.refusal;
  if (loaded.refused_line > 0) text += " (line " + std::to_string(loaded.refused_line) + ")";
  return text;
}

// Stops at the first check that fails and puts its text in reason; on success reason is not
// touched, so the caller must go by the result.
bool fw_image_checks(const trobot_vodudoduz_parameters& device, const std::string& path,
                     std::string& reason) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    reason = cut("hex file not found: " + path);
    return false;
  }
  if (!fw_links().checks->file_name_matches_device(path, device)) {
    reason = type_mismatch_text(device, path);
    return false;
  }
  // Loaded aside: the program's own image may hold a write in progress.
  fw_image image;
  const fw_load_result loaded = fw_hex_load(image, path);
  if (!loaded.ok) {
    reason = fw_hex_refusal_text(loaded);
    return false;
  }
  int32_t start = 0, end = 0;
  fw_image_extent_of(image, start, end);
  if (end < 1) {
    reason = "no data in the file - nothing to write";
    return false;
  }
  // Rounded as fw_start_write does in hex mode, so the window check sees the same extent in a dry
  // run as in the write.
  fw_round_up_128(end);
  std::string window_reason;
  if (!fw_check_image_window({&device, path, fw_mode_hex}, start, end, window_reason)) {
    reason = "image refused: " + window_reason;
    return false;
  }
  return true;
}

void fw_start_write(bool) {
  fw_start_record& st = fw_start_state();
  fw_window_link& window = *fw_links().window;
  // Both are cleared before any check. A refusal left from an earlier start would make this one
  // look refused, and an old device name would be shown in this start's refusal, since
  // fw_job_device_name prefers the kept name.
  st.refusal_text.clear();
  st.job_device_name.clear();
  int32_t start = 0, end = 0;
  fw_image_extent_exact(start, end);
  if (end < 1) {
    refuse_start("no data in the file - nothing to write");
    return;
  }
  // Only hex mode rounds; in other modes the checks and the job get the exact end.
  if (st.write_mode == fw_mode_hex) fw_round_up_128(end);
  trobot_vodudoduz_parameters* target = window.target();
  if (!target) {
    refuse_start("no target device");
    return;
  }
  std::string reason;
  if (!fw_links().checks->image_window_ok(start, end, reason)) {
    refuse_start(reason);
    // A run from a command file gets no boxes that could wait for an operator; its caller receives
    // the reason through refusal_text instead.
    if (!st.cmd_update_pending) {
      window.show_short_error("Firmware image refused");
      window.show_refusal_box("Firmware image REFUSED - nothing was written.\n\n" + reason + "\n\n" + kStructureNote);
    }
    return;
  }
  if (!fw_two_stage_enter(start, end)) return;
  // Major and minor are packed into one number: 7 and 5 give 705, 7 and 15 give 715.
  const uint16_t version = uint16_t(target->firmware_major * 100 + target->firmware_minor);
  // Names are kept before the job is queued, so later texts about this write need not follow a new
  // choice in the window.
  st.job_device_name = cut(device_display_name(target));
  st.job_file_name = fw_file_short_name();
  st.job_file_path = cut(window.file_path());
  fw_links().flash->flash_start(st.job_device_name, device_port_text(target), st.job_file_name);
  // A queue that does not take the job (a stream on the main port, a busy predicate)
  // would leave the window waiting for a write that never runs.
  if (!target->request<trobot_async_firmware_update>().start(start, end, version, st.write_mode))
    refuse_start("the request queue did not take the write - nothing was written");
}

// Returns true once the write is handed over, not when it has finished. The pending mark is then
// still set; the failures after it was set clear it again before returning.
bool fw_update_start_for_device(trobot_vodudoduz_parameters* device, const std::string& path, std::string& reason) {
  fw_start_record& st = fw_start_state();
  fw_window_link& window = *fw_links().window;
  reason.clear();
  if (!device) {
    reason = "no device given";
    return false;
  }
  if (!window.exists()) {
    reason = "fw_update_form not created yet";
    return false;
  }
  if (window.stage() == fw_stage_update) {
    reason = "another firmware update is already running";
    return false;
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    reason = cut("hex file not found: " + path);
    return false;
  }
  post_update_default_cancel();  // a Default pending from an earlier update must not hit this one's device
  // Set before the window is touched: the busy probe reports the run from here on, and
  // fw_start_write reads the mark to leave out its boxes.
  st.cmd_update_pending = true;
  st.cmd_start_time = now_local_days();
  window.prepare_command_run(*device, path);
  st.target_cpu_id = short_cpu_text(*device);
  st.write_ok = false;
  if (!fw_links().checks->file_name_matches_device(path, *device)) {
    reason = type_mismatch_text(*device, path);
    st.cmd_update_pending = false;
    st.last_cmd_failure_time = now_local_days();
    return false;
  }
  // Each step names itself when it fails; the pending mark goes with any failure.
  auto step = [&](const char* what, const std::string& failure, auto&& body) {
    // A body that returns false gives the prepared failure text; one that throws gives the step's
    // name followed by the exception's text. Either way the caller only has to return false.
    try {
      if (body()) return true;
      reason = failure;
    } catch (const std::exception& e) {
      reason = std::string(what) + e.what();
    }
    st.cmd_update_pending = false;
    return false;
  };
  if (!step("stage FILE_SELECT: ", "cannot enter the file-select stage",
            [&] { return window.enter_stage(fw_stage_file_select); }))
    return false;
  st.write_mode = fw_mode_hex;
  // Declared outside the step so that the parser's own refusal and line number are still there
  // when the step has failed.
  fw_load_result loaded;
  if (!step("hex load: ", "hex file rejected by the parser", [&] {
        loaded = fw_hex_load(program_fw_image(), path);
        return loaded.ok;
      })) {
    // Replaces the general text by the parser's detail. If the load threw, nothing was assigned to
    // loaded and the exception's text stays.
    if (!loaded.refusal.empty()) reason = fw_hex_refusal_text(loaded);
    return false;
  }
  window.set_file(path);
  // Entering this stage runs fw_start_write, so the image must be loaded, and the mode and the
  // file set, before it.
  if (!step("stage START: ", "cannot enter the update-start stage", [&] { return window.enter_stage(fw_stage_update); }))
    return false;
  // The stage can be entered although the write was refused, so a successful step alone does not
  // prove a start.
  if (!st.refusal_text.empty()) {
    reason = "image refused: " + st.refusal_text + " | " + kStructureNote;
    st.cmd_update_pending = false;
    st.last_cmd_failure_time = now_local_days();
    return false;
  }
  // Set only here, after the last check, so that fw_cmd_update_started_within never counts a
  // refused run.
  st.cmd_started_at = mono_now();
  return true;
}

// ---- Running tests ----

bool fw_update_is_running() {
  fw_window_link& window = *fw_links().window;
  return window.exists() && window.stage() == fw_stage_update;
}

bool fw_update_busy() { return fw_update_is_running(); }

// The times are in days, so the difference is multiplied by 24 * 60 to get minutes: 0.002 days are
// 2.88 minutes and not stale, 0.0025 days are 3.6 and stale.
bool fw_cmd_update_stale() {
  const fw_start_record& st = fw_start_state();
  return st.cmd_update_pending && st.cmd_start_time > 0 && (now_local_days() - st.cmd_start_time) * 24 * 60 > 3;
}

bool fw_cmd_update_started_within(double seconds) {
  const double at = fw_start_state().cmd_started_at;
  return at > 0 && mono_now() - at < seconds;
}

bool fw_update_running_probe() { return fw_update_is_running(); }

// A pending command run counts even while the window is hidden; otherwise a visible window is
// enough, with or without a write.
bool fw_window_busy_probe() {
  fw_window_link& window = *fw_links().window;
  return fw_start_state().cmd_update_pending || (window.exists() && window.visible());
}

void fw_register_busy_predicates() {
  fw_job_busy_register(fw_update_running_probe);
  fw_window_busy_register(fw_window_busy_probe);
}

// ---- Progress ----

bool fw_progress_known() { return fw_write_progress().block_count > 0 && fw_write_progress().current_block >= 0; }

// The one percentage of the running write: the wizard's bar, the caption, the bands and the
// status bar all show it, so they agree at every block. Block c handled means c + 1 blocks
// of n, the same count the block texts give.
int32_t fw_progress_percent() {
  const fw_write_progress_record& progress = fw_write_progress();
  const int32_t n = progress.block_count, c = progress.current_block;
  if (n <= 0 || c < 0) return 0;
  float share = float(c + 1) * 100.0f / float(n);
  // For address 255 outside a group run the bar ends at 90: block 99 of 200 is 50 percent and
  // shows 45, and the last block shows 90 instead of 100.
  if (progress.target_address == 255 && !progress.group_run) share *= 0.9f;
  const long p = std::lround(share);
  return int32_t(p < 0 ? 0 : p > 100 ? 100 : p);
}

// current_block counts from 0, so block 49 of 200 reads "50/200".
std::string fw_block_fraction_text() {
  return std::to_string(fw_write_progress().current_block + 1) + "/" + std::to_string(fw_write_progress().block_count);
}

std::string fw_block_text() {
  return "block " + std::to_string(fw_write_progress().current_block) + " of " +
         std::to_string(fw_write_progress().block_count);
}

bool fw_write_ok_flag() { return fw_start_state().write_ok; }
std::string fw_target_cpu_id() { return fw_start_state().target_cpu_id; }
bool fw_group_box_checked() {
  fw_window_link& window = *fw_links().window;
  return window.exists() && window.update_all_checked();
}

// ---- Names ----

std::string fw_file_name_without_folder(const std::string& path) {
  // Both separators count, whatever the platform: "a/b\c.hex" gives "c.hex". A path without any
  // comes back whole, and one that ends in a separator gives an empty name.
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string fw_file_short_name() {
  fw_window_link& window = *fw_links().window;
  return window.exists() ? fw_file_name_without_folder(window.file_path()) : std::string();
}

std::string fw_job_file_name() {
  const std::string& kept = fw_start_state().job_file_name;
  return kept.empty() ? fw_file_short_name() : kept;
}

// The kept name comes first; the window's target serves before a job is recorded, as when a start
// is refused early.
std::string fw_job_device_name() {
  const std::string& kept = fw_start_state().job_device_name;
  if (!kept.empty()) return kept;
  trobot_vodudoduz_parameters* target = fw_links().window->target();
  return target ? device_display_name(target) : std::string();
}

bool fw_file_in_install_tree() {
  const std::string& path = fw_start_state().job_file_path;
  if (path.empty()) return false;
  namespace fs = std::filesystem;
  std::error_code ec;
  // Both paths are made canonical first, so that links and ".." parts cannot spoil the comparison
  // of their texts below.
  const fs::path file = fs::weakly_canonical(fs::path(path), ec);
  if (ec) return false;
  fs::path folder = fs::weakly_canonical(fs::path(exe_folder()), ec);
  if (ec) return false;
  // The program folder's own parent: the installation's folders lie below it.
  if (!folder.has_filename()) folder = folder.parent_path();
  std::string parent = folder.parent_path().string();
  // The closing slash makes the prefix end at a folder name; without it "/opt/app" would also
  // match "/opt/app2/x.hex".
  if (parent.empty() || parent.back() != '/') parent += '/';
  const std::string text = file.string();
  return text.size() >= parent.size() && equal_ignoring_ascii_case(text.substr(0, parent.size()), parent);
}

// ---- USB units ----

void fw_usb_units_at_start() {
  std::string list = "|";
  auto take = [&](const trobot_vodudoduz_parameters& d) {
    const std::string id = short_cpu_text(d);
    if (id.empty() || equal_ignoring_ascii_case(id, "000000")) return;
    // An id that would take the list past 255 characters is left out whole, never cut. With
    // six-digit ids each entry takes 7 characters after the first bar, so 36 fit.
    if (list.size() + id.size() + 1 > kMaxText) return;
    list += id + "|";
  };
  if (trobots_list* devices = robots_list()) {
    // Device 0 is taken whatever its class, as long as it is active. The loop below skips it, so
    // it is not listed twice, and takes only active devices of the USB class.
    if (trobot_vodudoduz_parameters* d0 = devices->device0(); d0 && d0->active) take(*d0);
    devices->for_each_device([&](trobot_vodudoduz_parameters& d) {
      if (&d != devices->device0() && d.active && dynamic_cast<trobot_vodudoduz_parameters_ext_usb*>(&d)) take(d);
    });
  }
  fw_start_state().usb_units_at_start = list;
  log_event("[FW AUTO-ADVANCE: USB units present at the operator's start (never auto-flashed in this run)", list);
}

// The bars around the id force a whole match: "12AB" is not found in "|12AB34|". Both sides are
// put in upper case, so the case of the digits does not matter.
bool fw_usb_unit_was_present(const std::string& id) {
  if (id.empty()) return false;
  const std::string list = upper_ascii(fw_start_state().usb_units_at_start);
  return list.find("|" + upper_ascii(id) + "|") != std::string::npos;
}

// ---- Port time-outs ----

void fw_com_timeouts_flash() {
  fw_start_record& st = fw_start_state();
  st.idle_ticks = 0;
  st.fw_timeouts_active = true;
  com_timeouts_fwupd(1);
}

void fw_com_timeouts_std() {
  fw_start_record& st = fw_start_state();
  st.idle_ticks = 0;
  st.fw_timeouts_active = false;
  com_timeouts_std();
}

// Driven by a timer. The first idle tick only counts and the second restores the standard
// time-outs; a busy tick in between sets the count back to 0, so a short gap between two writes
// does not switch them.
void fw_com_timeouts_check() {
  fw_start_record& st = fw_start_state();
  if (!st.fw_timeouts_active) return;
  fw_window_link& window = *fw_links().window;
  if (st.cmd_update_pending || (window.exists() && window.stage() == fw_stage_update) || firmware_write_running()) {
    st.idle_ticks = 0;
    return;
  }
  if (++st.idle_ticks >= 2) fw_com_timeouts_std();
}

}  // namespace vz
