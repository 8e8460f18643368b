// The flash commands a script polls with: the expected version it states beforehand, the
// one-line verdict of the update, and the boot window that the tick's watchdog closes after
// 600 s on a stepped clock, giving the operator's own setting back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_file_unit.h"
#include "automation/command_file/command_files.h"
#include "automation/commands/command_families.h"
#include "automation/commands/flash_status.h"
#include "base/settings/global_params.h"
#include "base/state/global_state.h"
#include "devices/links/device_links.h"
#include "firmware/firmware_verification.h"
#include "support/fake_clock.h"
#include "support/temp_folder.h"

namespace vz {
namespace {

// Stands in for the program's automation link: it keeps the journalled texts in the order they
// came, so a test can search them, and it ignores the ends of router-timings writes.
class journal_capture final : public automation_link {
 public:
  std::vector<std::string> lines;
  void journal_write(const std::string& text) override { lines.push_back(text); }
  void router_timings_done(bool, uint8_t, const std::string&) override {}
};

// The commands work on process-wide state: the automation link, the activate_bootloader setting,
// the boot window and the armed version. SetUp saves the first two and resets the others, and
// TearDown undoes it again, so an open window or a stated version does not leak into the next
// test.
class flash_commands : public ::testing::Test {
 protected:
  command_dispatcher d;
  journal_capture journal;
  automation_link* saved_link = nullptr;
  bool saved_setting = false;
  void SetUp() override {
    add_command_families(d);
    saved_link = device_links().automation;
    // The link now points into this fixture object, so TearDown has to put the saved pointer back
    // before the object is destroyed.
    device_links().automation = &journal;
    saved_setting = gparams().activate_bootloader;
    boot_window_reset();
    fw_verification_reset();
  }
  void TearDown() override {
    device_links().automation = saved_link;
    gparams().activate_bootloader = saved_setting;
    boot_window_reset();
    fw_verification_reset();
    // The watchdog hook is process-wide too; clearing it leaves no hook behind for tests that run
    // later.
    set_flash_watchdog(nullptr);
    set_app_running(false);
  }
  // Sends one command and returns the text of the first line of the result file, without the 22
  // characters that precede the text. A missing line or one of 22 characters or fewer gives an
  // empty string, which also keeps substr within range. A command the dispatcher does not know
  // fails the test here, but the run goes on.
  std::string run(const std::string& line) {
    EXPECT_TRUE(d.dispatch(lower_ascii(line), line)) << line;
    const auto l = testsupport::read_crlf_lines(result_file_path());
    return l.empty() || l[0].size() <= 22 ? std::string() : l[0].substr(22);
  }
  // Searches everything captured since the test began. The list is not emptied between steps, so a
  // match may stem from an earlier step, and a check that something is absent has to come before
  // the step that writes it.
  bool journalled(const std::string& part) const {
    for (const std::string& l : journal.lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
};

TEST(flash_expectation, versions_and_the_texts_that_are_not_one) {
  struct row {
    const char* text;
    bool valid;
    // The third number packs the build letter above the four bits of the digit part: letter
    // position * 16 + number. "1b" gives 2 * 16 + 1 = 33, "15z" gives 26 * 16 + 15 = 431, and
    // without a letter the number stands alone.
    int major, minor, third;
  };
  const row rows[] = {
      {"8.44.1b", true, 8, 44, 2 * 16 + 1},
      {"8.44.1", true, 8, 44, 1},
      {" 8 . 44 . 15z ", true, 8, 44, 26 * 16 + 15},
      {"0.0.0", true, 0, 0, 0},
      {"8.44.16", false, 0, 0, 0},  // the second minor number has four bits
      {"8.44.1B", false, 0, 0, 0},  // only a lower-case letter is a build letter
      {"8.44", false, 0, 0, 0},     // the third part is missing
      {"8", false, 0, 0, 0},
      {"8.x.1", false, 0, 0, 0},
      {"-8.44.1", false, 0, 0, 0},
      {"8.44.1.2", false, 0, 0, 0},  // at most three parts: the third reads "1.2"
      {"8.44.b", false, 0, 0, 0},    // a letter with no digit before it
      {"99999999999.1.1", false, 0, 0, 0},
  };
  for (const row& r : rows) {
    const auto v = parse_flash_expectation(r.text);
    // ASSERT ends the test on a mismatch, so the comparisons below run only where a version was
    // both expected and parsed.
    ASSERT_EQ(v.has_value(), r.valid) << r.text;
    // The zeros in the refused rows are fillers and are not compared.
    if (!v) continue;
    EXPECT_EQ(v->major, r.major) << r.text;
    EXPECT_EQ(v->minor, r.minor) << r.text;
    EXPECT_EQ(v->third, r.third) << r.text;
  }
}

TEST_F(flash_commands, flashexpect_arms_shows_clears_and_a_bad_version_keeps_what_was_armed) {
  // rfind with position 0 matches only at the very start, so this checks the beginning of the
  // answer and leaves the rest of the wording open.
  EXPECT_EQ(run("flashexpect").rfind("flashexpect: nothing stated - the next flash will be judged by", 0),
            0u);
  const std::string ok = run("flashexpect 8.44.1b");
  EXPECT_EQ(ok.rfind("OK flashexpect " + fw_expect_text() + " - the next flash is CONFIRMED only if", 0), 0u)
      << ok;
  const std::string armed = fw_expect_text();
  EXPECT_FALSE(armed.empty());
  // 16 does not fit the four bits of the third part, so the command is refused before it touches
  // the armed version.
  EXPECT_EQ(run("flashexpect 8.44.16"),
            "ERROR flashexpect: expected <major>.<minor>.<minor2>[letter], e.g. \"flashexpect 8.44.1\" (a "
            "build letter "
            "may follow the last digit)");
  EXPECT_EQ(fw_expect_text(), armed) << "a refused version leaves the armed one";
  // Without an argument the command only reports; the version stays armed.
  EXPECT_EQ(run("flashexpect"), "flashexpect: armed for " + armed);
  // The keyword is accepted in capitals as well.
  EXPECT_EQ(run("flashexpect CLEAR"),
            "OK flashexpect cleared - the next flash is judged by \"the version must change\".");
  EXPECT_TRUE(fw_expect_text().empty());
}

TEST_F(flash_commands, flashstatus_before_any_flash_says_nothing_runs) {
  EXPECT_EQ(run("flashstatus")
                .rfind("FLASH NOT RUNNING; last result: not ok (either nothing was started, or the last "
                       "update failed) - block ",
                       0),
            0u);
}

TEST(flash_status_line, each_state_of_the_update_gives_its_own_line) {
  // The common starting point for the rows. It fills every text, so a row shows which of them its
  // state prints: the install command, for instance, turns up only in the "failed" row.
  auto facts = [] {
    flash_status_facts f;
    f.progress = "block 40 of 40";
    f.image_verification = "IMAGE VERIFIED before commit: all";
    f.restart_verdict = "FLASH CONFIRMED - Beacon 3 restarted";
    f.install_command = "install command ACCEPTED on pts/3 (adr 3)";
    return f;
  };
  struct row {
    const char* what;
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*change)(flash_status_facts&);
    const char* line;
  };
  // restart_state chooses the verdict, not the wording of restart_verdict: the FAIL rows still
  // carry the "FLASH CONFIRMED" text of the starting point. 1 gives CONFIRMING, 2 PASS, 3 and 4
  // FAIL, 5 NOT CONFIRMED; completion and two_stage_pending can still turn the PASS of state 2
  // into something else.
  const row rows[] = {
      {"writing", [](flash_status_facts& f) { f.update_running = true; },
       "FLASH RUNNING: block 40 of 40 | IMAGE VERIFIED before commit: all"},
      {"waiting for the restart", [](flash_status_facts& f) { f.restart_state = 1; },
       "STREAM DELIVERED (block 40 of 40) | IMAGE VERIFIED before commit: all | CONFIRMING: waiting for the "
       "device to "
       "restart and report its version. Not a success yet - poll flashstatus again."},
      {"confirmed, Default confirmed", [](flash_status_facts& f) { f.restart_state = 2; },
       "PASS - FLASH CONFIRMED - Beacon 3 restarted | IMAGE VERIFIED before commit: all | Default confirmed "
       "by the "
       "device (-d)"},
      {"confirmed, no Default needed",
       [](flash_status_facts& f) {
         f.restart_state = 2;
         // When no Default is needed, its part of the line disappears together with the separator.
         f.needs_default = false;
       },
       "PASS - FLASH CONFIRMED - Beacon 3 restarted | IMAGE VERIFIED before commit: all"},
      {"confirmed, Default skipped by the operator",
       [](flash_status_facts& f) {
         f.restart_state = 2;
         // completion keeps its initial value, so the line stays a PASS and this text takes the
         // place of "Default confirmed by the device (-d)".
         f.completion_text = "Default skipped (Apply default after update is OFF)";
       },
       "PASS - FLASH CONFIRMED - Beacon 3 restarted | IMAGE VERIFIED before commit: all | Default skipped "
       "(Apply "
       "default after update is OFF)"},
      {"confirmed, Default being applied",
       [](flash_status_facts& f) {
         f.restart_state = 2;
         // A Default still in progress withholds the PASS and asks the script to poll again.
         f.completion = 1;
         f.completion_text = "applying default (waiting for the device to confirm)";
       },
       "FLASHED - applying default (waiting for the device to confirm) - FLASH CONFIRMED - Beacon 3 "
       "restarted | IMAGE "
       "VERIFIED before commit: all | poll flashstatus again"},
      {"confirmed, Default not applied",
       [](flash_status_facts& f) {
         f.restart_state = 2;
         // Here the Default has ended without being applied: no PASS, and no request to poll again
         // either.
         f.completion = 3;
         f.completion_text = "NOT COMPLETE: the Default is not applied";
       },
       "FLASHED, NOT COMPLETE - FLASH CONFIRMED - Beacon 3 restarted | IMAGE VERIFIED before commit: all | "
       "NOT "
       "COMPLETE: the Default is not applied"},
      {"first of two stages",
       [](flash_status_facts& f) {
         f.restart_state = 2;
         // A confirmed restart after the first stage is not the end of the update, so the line
         // begins with the stage and asks for another poll.
         f.two_stage_pending = true;
         f.restart_verdict = "STAGE 1 OF 2 DONE - Beacon 3";
       },
       "STAGE 1 OF 2 - STAGE 1 OF 2 DONE - Beacon 3 | IMAGE VERIFIED before commit: all | poll flashstatus "
       "again"},
      {"failed", [](flash_status_facts& f) { f.restart_state = 3; },
       "FAIL - FLASH CONFIRMED - Beacon 3 restarted | IMAGE VERIFIED before commit: all | install command "
       "ACCEPTED on "
       "pts/3 (adr 3)"},
      {"no answer, no install command",
       [](flash_status_facts& f) {
         f.restart_state = 4;
         // An empty install command drops the last separator too.
         f.install_command.clear();
       },
       "FAIL - FLASH CONFIRMED - Beacon 3 restarted | IMAGE VERIFIED before commit: all"},
      {"not confirmed", [](flash_status_facts& f) { f.restart_state = 5; },
       "NOT CONFIRMED - FLASH CONFIRMED - Beacon 3 restarted | IMAGE VERIFIED before commit: all"},
      {"written, not watched", [](flash_status_facts& f) { f.last_write_ok = true; },
       "STREAM DELIVERED (block 40 of 40) - NOT a success yet. IMAGE VERIFIED before commit: all The "
       "bootloader copies "
       "the image after the reset; the ONLY proof is the version read back. If it still shows the old/boot "
       "version, "
       "the update did NOT take."},
      {"refused before the commit",
       [](flash_status_facts& f) {
         // A refusal prints just the verification text; the progress is left out.
         f.image_refused = true;
         f.image_verification = "IMAGE REFUSED - block 7";
       },
       "FLASH REFUSED BEFORE COMMIT - IMAGE REFUSED - block 7"},
      {"nothing started", [](flash_status_facts&) {},
       "FLASH NOT RUNNING; last result: not ok (either nothing was started, or the last update failed) - "
       "block 40 of "
       "40"},
  };
  for (const row& r : rows) {
    // A fresh copy for each row, so one row's changes do not carry over into the next.
    flash_status_facts f = facts();
    r.change(f);
    EXPECT_EQ(flash_status_line(f), r.line) << r.what;
  }
}

// In clock time: the window opens at 0 and is renewed at 400. At 999 it is still open, 599 s after
// the renewal though well past 600 s from the opening; at 1001, 601 s after the renewal, the tick
// closes it.
TEST_F(flash_commands, the_watchdog_closes_the_boot_window_after_600_s_and_gives_the_setting_back) {
  // Created before the window opens, so that the opening and the later checks are measured on the
  // same stepped clock.
  testsupport::fake_clock clock;
  set_app_running(true);
  gparams().activate_bootloader = false;
  command_file_tick();  // the first tick: the saved setting is off, no note
  EXPECT_FALSE(journalled("the SAVED setting says"));
  EXPECT_EQ(run("bootwindow on")
                .rfind("OK bootwindow on - a connecting device is held in its bootloader for 10 s. "
                       "This is SCOPED: it disarms itself after 600 s and restores your previous "
                       "setting (False).",
                       0),
            0u);
  // Opening the window switches the setting itself on; the False it had before is kept as the
  // baseline to restore.
  EXPECT_TRUE(activate_bootloader_get());
  EXPECT_TRUE(
      journalled("BOOT-WINDOW ARMED for [manual bootwindow on] - operator setting was False; auto-disarm "
                 "after 30 s idle or 600 s hard limit"));
  clock.advance(400);
  run("bootwindow on");  // renewed: the limit counts from here
  clock.advance(599);
  command_file_tick();
  EXPECT_TRUE(boot_window_armed());
  EXPECT_TRUE(activate_bootloader_get());
  clock.advance(2);
  command_file_tick();
  EXPECT_FALSE(boot_window_armed());
  EXPECT_FALSE(activate_bootloader_get()) << "the operator's setting is back";
  EXPECT_TRUE(
      journalled("BOOT-WINDOW DISARMED (HARD TIMEOUT 600 s - the operation never reported an end) - "
                 "restored to the operator setting False"));
}

TEST_F(flash_commands, closing_the_window_keeps_the_operators_own_choice) {
  testsupport::fake_clock clock;
  // The setting already on: the window leaves it on when it closes.
  gparams().activate_bootloader = true;
  // Called directly instead of through command_file_tick, so this test does not need the
  // application marked as running.
  flash_operation_watchdog();
  EXPECT_TRUE(journalled("BOOT-WINDOW: the SAVED setting says activate_bootloader=TRUE at startup."));
  flash_operation_watchdog();
  size_t notes = 0;
  // Each comparison adds 0 or 1, so notes counts the lines that hold the text.
  for (const std::string& l : journal.lines) notes += l.find("the SAVED setting says") != std::string::npos;
  EXPECT_EQ(notes, 1u) << "the note comes once a run";
  run("bootwindow on");
  // One second past the limit, with no renewal in between.
  clock.advance(601);
  flash_operation_watchdog();
  EXPECT_TRUE(activate_bootloader_get());
  EXPECT_TRUE(journalled("restored to the operator setting True"));
  // The operator unticks it during the window: it stays off.
  gparams().activate_bootloader = false;
  // The baseline is False and opening turns the setting on, so the False set next is a real change
  // from on to off, standing for the operator's untick.
  run("bootwindow on");
  gparams().activate_bootloader = false;
  clock.advance(601);
  flash_operation_watchdog();
  // Restoring the baseline would give False as well, so the value alone does not tell the two
  // cases apart; the journal text below does.
  EXPECT_FALSE(activate_bootloader_get());
  EXPECT_TRUE(
      journalled("the operator turned it off during the window; their choice kept, baseline False NOT "
                 "restored"));
  // "off" closes an open window and switches the setting off whatever the baseline.
  gparams().activate_bootloader = true;
  run("bootwindow on");
  // The baseline is True here, so the False checked below shows that "off" does not restore it,
  // unlike a timeout.
  EXPECT_EQ(run("bootwindow off"), "OK bootwindow off - the bootloader window is closed.");
  EXPECT_FALSE(boot_window_armed());
  EXPECT_FALSE(activate_bootloader_get());
  // A wrong argument still counts as a handled command, as run() expects, and is answered with the
  // usage.
  EXPECT_EQ(run("bootwindow maybe"), "ERROR bootwindow: usage: bootwindow on|off");
}

}  // namespace
}  // namespace vz
