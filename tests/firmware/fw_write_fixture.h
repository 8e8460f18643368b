// A firmware write through the program's queue and the library to devsim on a pty: the
// firmware window, the flash indicator and the file checks are small recording fakes.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/strings/string_table.h"
#include "base/util/date_time.h"
#include "base/util/message_dlg.h"
#include "base/logs/events_log.h"
#include "devices/sim_request_fixture.h"
#include "firmware/firmware_verification.h"
#include "firmware/fw_image.h"
#include "firmware/fw_links.h"
#include "firmware/fw_port_hold.h"
#include "firmware/fw_start.h"
#include "firmware/fw_two_stage.h"
#include "firmware/fw_write_job.h"
#include "firmware/fw_write_progress.h"
#include "support/hex_image.h"
#include "support/temp_folder.h"
#include "tools/devsim/firmware_target.h"

namespace testsupport {

// What the write shows in the window, and what it can see at each block.
class recording_window : public vz::fw_window_link {
 public:
  bool exists() override { return true; }
  bool visible() override { return true; }
  vz::fw_update_stage stage() override { return stage_now; }
  vz::trobot_vodudoduz_parameters* target() override { return target_device; }
  bool update_all_checked() override { return update_all; }
  // -1 never cancels. Otherwise the request starts once that many blocks have been shown, so 2
  // lets two blocks out. The sign is tested first because a negative number cast to size_t would
  // become huge.
  bool cancel_requested() override { return cancel_at_block >= 0 && labels.size() >= size_t(cancel_at_block); }
  std::string file_path() override { return file; }
  void set_file(const std::string& path) override { file = path; }
  bool enter_stage(vz::fw_update_stage s) override {
    // The stage is stored before the write is started: a refusal inside fw_start_write moves the
    // window back to file selection, and storing afterwards would overwrite that.
    stage_now = s;
    // Entering the update stage is what starts the write, so target_device, file and the write
    // mode must be set beforehand.
    if (s == vz::fw_stage_update) vz::fw_start_write(false);
    return true;
  }
  void back_to_file_select() override {
    stage_now = vz::fw_stage_file_select;
    ++backs;
  }
  void show_short_error(const std::string& text) override { errors.push_back(text); }
  // The box goes where the program's would without a window (the fixture catches it).
  void show_refusal_box(const std::string& text) override {
    vz::message_dlg_over(nullptr, text, vz::dlg_error, vz::btn_ok);
  }
  std::string note_text() override { return note; }
  void show_note(const std::string& text) override { note = text; }
  // Plain notes and error notes share one field, so a test sees the latest text but not which of
  // the two calls set it.
  void show_error_note(const std::string& text) override { note = text; }
  void clear_note() override { note.clear(); }
  void set_stage_caption(const std::string& text) override { caption = text; }
  void set_update_label(const std::string& text) override { label = text; }
  // Takes over the device and path of a run started by command and clears the box, so such a run
  // addresses the one device.
  void prepare_command_run(vz::trobot_vodudoduz_parameters& device, const std::string& path) override {
    target_device = &device;
    file = path;
    update_all = false;
  }
  void show_plain_progress() override { ++plain_progress; }
  // Called for each block shown. It samples the port hold and the queue's exclusive flag at that
  // moment, since both are released again by the time a test can look.
  void show_block_progress(const std::string& text, int32_t percent) override {
    labels.push_back(text);
    percents.push_back(percent);
    held_during.push_back(vz::fw_port_hold_is_port(held_port_to_check));
    exclusive_during.push_back(vz::get_async_queue()->exclusive);
    // Runs last, so the count it receives includes the current block and the samples above show
    // the state before the callback changes anything.
    if (on_block) on_block(labels.size());
  }
  void write_cut(const std::string& text) override { cuts.push_back(text); }
  void show_devices_list(const std::string& lines) override { device_lists.push_back(lines); }
  void update_done(bool ok) override {
    // Appended, not overwritten: a test comparing with a one-element list also proves that the end
    // was reported exactly once.
    done.push_back(ok);
    stage_now = vz::fw_stage_done;
  }
  void show_round_strips(int32_t round) override { strips_shown.push_back(round); }
  void set_update_all_enabled(bool enabled) override { update_all_enabled = enabled; }
  void paint_block_strip(int32_t strip) override { strips_painted.push_back(strip); }
  void show_error_blocks(const std::string& lines) override { error_lists.push_back(lines); }
  void repaint_window() override { ++repaints; }

  vz::fw_update_stage stage_now = vz::fw_stage_file_select;
  vz::trobot_vodudoduz_parameters* target_device = nullptr;
  bool update_all = false;
  int cancel_at_block = -1;
  std::string file, note, caption, label;
  // The port name that show_block_progress asks about; a test must set it before the write for
  // held_during to mean anything.
  std::string held_port_to_check;
  int backs = 0, plain_progress = 0;
  std::vector<std::string> errors, labels, device_lists;
  std::vector<int32_t> percents;
  std::vector<bool> held_during, exclusive_during, done;
  std::vector<int32_t> strips_shown, strips_painted;
  std::vector<std::string> error_lists;
  std::vector<std::string> cuts;
  std::function<void(size_t)> on_block;  // after each block shown, with the count so far
  bool update_all_enabled = true;
  int repaints = 0;
};

// Records what the write reports to the flash indicator as short strings that tests can compare
// whole. Its waits return at once, so pauses cost no test time.
class recording_flash : public vz::fw_flash_link {
 public:
  void flash_start(const std::string& device, const std::string& port, const std::string& file) override {
    // Joined with bars so that device, port and file can be checked as one string.
    starts.push_back(device + "|" + port + "|" + file);
  }
  void flash_refused(const std::string& device, const std::string& text) override {
    refusals.push_back(device + "|" + text);
  }
  void flash_commit(bool sent, bool accepted, const std::string&, int32_t address) override {
    // Builds texts such as "sent accepted adr=5" or "not sent adr=5", so a single comparison
    // covers whether the commit went out, how it was answered and for which address.
    commits.push_back(std::string(sent ? "sent" : "not sent") + (accepted ? " accepted" : "") + " adr=" +
                      std::to_string(address));
  }
  void flash_start_step(const std::string& text) override { steps.push_back(text); }
  void wait_ms(int32_t ms) override {
    // Adds up the requested time without sleeping; on_wait lets a test move its own clock by the
    // same amount.
    waited_ms += ms;
    waits.push_back(ms);
    if (on_wait) on_wait(ms);
  }
  void flash_note(const std::string& text) override { notes.push_back(text); }
  void flash_sticky_note(const std::string& text) override { sticky_notes.push_back(text); }
  void flash_cut(const std::string& text) override { cuts.push_back(text); }
  void flash_progress() override { ++progress_moves; }

  std::vector<std::string> starts, refusals, commits, steps, notes, sticky_notes, cuts;
  std::vector<int32_t> waits;
  int waited_ms = 0;
  int progress_moves = 0;
  std::function<void(int32_t)> on_wait;  // time passing during a wait, when a test needs it
};

// Passes every image and file name unless a test changes a field, so the write tests do not depend
// on the real rules for either.
class accepting_checks : public vz::fw_checks_link {
 public:
  bool image_window_ok(int32_t, int32_t, std::string& reason) override {
    // The reason is written in both cases; an empty one means the image is accepted.
    reason = window_refusal;
    return window_refusal.empty();
  }
  bool file_name_matches_device(const std::string&, const vz::trobot_vodudoduz_parameters&) override {
    return name_matches;
  }
  bool name_matches = true;
  std::string window_refusal;  // refuses the image with this reason when not empty
};

// Base of the write tests. It puts the fakes in place of the window, flash and checks links, then
// offers the steps of a run in their order: choose_hex prepares the image, start_and_run sends it,
// and target and event_lines show what came of it.
class fw_write_test : public sim_request_test {
 protected:
  void SetUp() override {
    sim_request_test::SetUp();
    vz::strings_init();
    // Replaces three links but carries the existing network link over, so requests still travel
    // the normal way to the simulator.
    vz::fw_links() = {&window, &flash, vz::fw_links().network, &checks};
    // From here on, state that lives for the whole process is cleared; otherwise a verdict, port
    // hold or image from one test would reach the next.
    vz::fw_verification_reset();
    vz::fw_port_hold_end();
    vz::fw_start_state() = {};
    vz::fw_two_stage() = {};
    vz::fw_write_progress() = {};
    vz::program_fw_image().reset();
    // Removes the pause between retries of the flash address, so tests with refused addresses do
    // not wait.
    vz::gparams().fw_adr_retry_ms = 0;
  }
  void TearDown() override {
    // The links point to members of this fixture, so they are reset before those members are
    // destroyed.
    vz::reset_fw_links();
    vz::fw_port_hold_end();
    vz::program_fw_image().reset();
    sim_request_test::TearDown();
  }

  // Dereferences the lookup directly, so the simulated network must have a firmware_target
  // attached.
  devsim::firmware_target& target() { return *sim.net.behaviour<devsim::firmware_target>(); }

  std::string write_file(const std::string& name, const std::string& text) {
    const std::string path = dir.file(name);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before anything loads it. Binary mode keeps package bytes unchanged.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // A HEX file of bytes at base, chosen in the window and loaded.
  std::string choose_hex(const std::string& name, uint32_t base, const std::vector<uint8_t>& bytes) {
    const std::string path = write_file(name, hex_text(base, bytes));
    const vz::fw_load_result loaded = vz::fw_hex_load(vz::program_fw_image(), path);
    // EXPECT is used because ASSERT needs a function returning void. A failed load is reported
    // here, but the test carries on.
    EXPECT_TRUE(loaded.ok) << loaded.refusal;
    window.file = path;
    vz::fw_start_state().write_mode = vz::fw_mode_hex;
    return path;
  }
  // The operator presses Next: the window enters its update stage and the job runs.
  void start_and_run(vz::trobot_vodudoduz_parameters* device) {
    // Must come first, because entering the stage starts the write for whatever target the window
    // names.
    window.target_device = device;
    window.enter_stage(vz::fw_stage_update);
    // Works through the queued requests, so the job has ended when this returns and its results
    // can be checked.
    drain();
  }
  // Lines of the events log of this run with this kind.
  static std::vector<std::string> event_lines(const std::string& kind) {
    // Reads the whole log for today's local date, which may hold lines from earlier tests. Callers
    // therefore note the count first and compare against it.
    std::ifstream in(vz::events_file_name(vz::now_local_days()));
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
      if (line.find("," + kind + ",") != std::string::npos) out.push_back(line);
    return out;
  }

  temp_folder dir;
  recording_window window;
  recording_flash flash;
  accepting_checks checks;
};

}  // namespace testsupport
