/*
 * Plays whole firmware writes against the flash indicator and compares its state, its texts on the
 * display, the marker file and the events-log lines. The fakes hold plain fields, and the fixture
 * hands their addresses to the indicator through flash_links(), so a test sets fields or advances
 * the fake clock and then calls refresh() to let the indicator notice. Calls such as start(),
 * cut(), commit() and acknowledge() bring in what polling cannot show. The marker and the day's
 * events log are real files, removed before each test because both carry state from one run to the
 * next.
 */
#include "firmware/fw_flash_indicator.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/logs/events_log.h"
#include "base/settings/global_params.h"
#include "base/util/date_time.h"
#include "support/fake_clock.h"
#include "support/qt_core_app.h"
#include "support/temp_folder.h"

namespace {

using namespace vz;

// A write is played by its fields: busy rising is the update stage, and busy falling is the end,
// with ok telling which end it was. The file, device and cpu start out filled, so a test that sets
// busy alone still gives the indicator names for its marker and a known target.
struct fake_write : fw_write_watch {
  bool busy = false, known = false, ok = false, two_stage = false;
  std::string fraction, file = "/fw/beacon_hw27_v7100.hex", device = "Beacon12", cpu = "A1B2C3";
  int32_t pct = 0;
  bool update_busy() override { return busy; }
  bool progress_known() override { return known; }
  std::string block_fraction_text() override { return fraction; }
  int32_t progress_percent() override { return pct; }
  bool write_ok() override { return ok; }
  std::string job_file_name() override { return file; }
  std::string job_device_name() override { return device; }
  bool two_stage_active() override { return two_stage; }
  std::string target_cpu_id() override { return cpu; }
};

// The verdict is set by the test and is changed here by the clear calls alone, since tick() does
// nothing. The three counters tell which clear call the indicator chose, which the resulting idle
// verdict by itself would not show.
struct fake_confirm : fw_confirm_watch {
  int32_t verdict = fw_confirm_idle;
  std::string verify;
  int cleared_failed = 0, cleared_confirmed = 0, cleared_watch = 0;
  void tick() override {}
  int32_t state() override { return verdict; }
  // The verdict's number is part of the text, so an expected "banner 2" or "banner 4" also proves
  // which verdict was announced.
  std::string banner() override { return "banner " + std::to_string(verdict); }
  std::string verify_short_text() override { return verify; }
  // Drops whatever verdict stands, while clear_if_confirmed() below leaves a verdict other than
  // confirmed alone.
  void clear_if_failed() override {
    ++cleared_failed;
    verdict = fw_confirm_idle;
  }
  void clear_if_confirmed() override {
    ++cleared_confirmed;
    if (verdict == fw_confirm_confirmed) verdict = fw_confirm_idle;
  }
  void clear_watch() override {
    ++cleared_watch;
    verdict = fw_confirm_idle;
  }
};

// Both answers ignore the cpu id they are asked about, so a test on an unknown target has to empty
// the id in fake_write instead.
struct fake_defaults : fw_default_watch {
  bool scheduled = false, confirmed = false;
  bool apply_scheduled(const std::string&) override { return scheduled; }
  bool default_confirmed(const std::string&) override { return confirmed; }
};

struct shown {
  std::string text;
  double seconds;
  uint32_t colour;
};

// Keeps each shown text with its seconds and colour, in order. Clearing the flash is just counted
// and leaves the record, so last() gives the newest text even after a clear; clearing the note
// adds an empty entry, so its place among the notes can be checked.
struct recording_display : fw_flash_display {
  std::vector<shown> flash, notes;
  int cleared = 0, repaints = 0;
  void show_flash(const std::string& t, double s, uint32_t c) override { flash.push_back({t, s, c}); }
  void clear_flash() override { ++cleared; }
  void show_note(const std::string& t, double s, uint32_t c) override { notes.push_back({t, s, c}); }
  void clear_note() override { notes.push_back({"", 0, 0}); }
  void repaint_now() override { ++repaints; }
  std::string last() const { return flash.empty() ? std::string() : flash.back().text; }
};

// The links point at members of this fixture, so they are valid for one test and TearDown must
// reset them before the members are destroyed.
class flash_indicator_test : public ::testing::Test {
 protected:
  // The links are set before reset() and before the first refresh(). A marker left by an earlier
  // test would be reported as an unfinished update, and old log lines would upset the tests that
  // count the journal, so both files go.
  void SetUp() override {
    set_global_params_defaults();
    flash_links() = {&write, &confirm, &defaults, &display};
    indicator.reset();
    std::filesystem::remove(fw_flash_marker_path());
    std::filesystem::remove(events_file_name(now_local_days()));
  }
  // A test may end with its marker still on disk, for example while a write is busy, so it is
  // removed here too.
  void TearDown() override {
    reset_flash_links();
    set_global_params_defaults();
    std::filesystem::remove(fw_flash_marker_path());
  }

  // The events-log lines of one kind, without their time stamps.
  static std::vector<std::string> journal(const std::string& kind) {
    std::vector<std::string> out;
    std::ifstream in(events_file_name(now_local_days()));
    std::string line;
    while (std::getline(in, line)) {
      // getline drops the line feed but keeps a carriage return, which would make every comparison
      // with an expected text fail.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const size_t comma = line.find(',');
      // The kind must stand right after the first comma and be closed by a comma itself, so a
      // longer kind with the same beginning does not match. For "firmware flash", 14 characters
      // long, the text starts 16 places after the first comma's position, past the kind and both
      // commas.
      if (comma != std::string::npos && line.compare(comma + 1, kind.size() + 1, kind + ",") == 0) {
        out.push_back(line.substr(comma + kind.size() + 2));
      }
    }
    return out;
  }
  static bool marker_exists() { return std::filesystem::exists(fw_flash_marker_path()); }

  // Declared first, so it is built before the indicator and destroyed after it.
  testsupport::fake_clock clock;
  fake_write write;
  fake_confirm confirm;
  fake_defaults defaults;
  recording_display display;
  fw_flash_indicator indicator;
};

// One write from its start to a confirmed version: the state after each step, the marker
// file while the write runs, and the lines it leaves in the events log.
TEST_F(flash_indicator_test, a_write_goes_through_its_states) {
  // One change to the fakes, then the state and the presence of the marker file expected after the
  // next refresh().
  struct step {
    const char* what;
    std::function<void()> act;
    int32_t state;
    bool marker;
  };
  // The steps build on each other: each sets just what changes and leaves the rest from the steps
  // before, so their order matters. The stall limit is tested on both sides: at 90 s without a new
  // block the write still counts as flashing, at 91.5 s it is stalled, and a changed fraction
  // brings it back. The marker goes when the write ends, well before the version is confirmed.
  const std::vector<step> steps = {
      {"start asked", [&] { indicator.start("Beacon12", "/dev/ttyACM0", "/fw/beacon_hw27_v7100.hex"); }, fw_flash_flashing,
       true},
      {"job in its update stage", [&] { write.busy = true; }, fw_flash_flashing, true},
      {"first blocks", [&] { write.known = true; write.fraction = "1/400"; write.pct = 0; }, fw_flash_flashing, true},
      {"counter stands 90 s", [&] { clock.advance(90); }, fw_flash_flashing, true},
      {"counter stands 91 s", [&] { clock.advance(1.5); }, fw_flash_stalled, true},
      {"next block", [&] { write.fraction = "2/400"; }, fw_flash_flashing, true},
      {"write ends well", [&] { write.busy = false; write.ok = true; confirm.verify = "400 blocks verified"; },
       fw_flash_streamed_ok, false},
      {"device restarting", [&] { confirm.verdict = fw_confirm_waiting; }, fw_flash_confirming, false},
      {"version confirmed, Default scheduled", [&] { confirm.verdict = fw_confirm_confirmed; defaults.scheduled = true; },
       fw_flash_applying_default, false},
      {"the device reports its Default", [&] { defaults.scheduled = false; defaults.confirmed = true; }, fw_flash_confirmed,
       false},
  };
  for (const step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    indicator.refresh();
    EXPECT_EQ(indicator.state(), s.state);
    EXPECT_EQ(marker_exists(), s.marker);
    // Bands and percent are checked once the block counter is known and the write is flashing,
    // which is the case in the "first blocks", "counter stands 90 s" and "next block" steps.
    if (s.state == fw_flash_flashing && s.marker && write.known) {
      EXPECT_TRUE(indicator.bands_visible());
      EXPECT_EQ(indicator.percent(), 0);
    }
  }
  // The whole run leaves one line of this kind, the one from start(); streaming, restart and
  // confirmation add none.
  const std::vector<std::string> lines = journal("firmware flash");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "start: FIRMWARE UPDATE STARTING - Beacon12 on /dev/ttyACM0 - beacon_hw27_v7100.hex - no answer from the "
            "device yet - DO NOT DISCONNECT");
  // What the operator was shown along the way.
  std::vector<std::string> texts;
  for (const shown& m : display.flash) texts.push_back(m.text);
  // Ten steps give four texts. The stall and its end add nothing, and the verdict is told once
  // although the state passes through applying_default before it becomes confirmed.
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "FIRMWARE UPDATE STARTING - Beacon12 on /dev/ttyACM0 - beacon_hw27_v7100.hex - no answer from "
                       "the device yet - DO NOT DISCONNECT",
                       "Firmware update started - streaming beacon_hw27_v7100.hex to Beacon12 - do not disconnect",
                       "Firmware STREAMED OK (400 blocks verified) - NOT confirmed yet, waiting for the device to restart",
                       "banner 2",  // waiting for the device is not announced; the verdict is
                   }));
  EXPECT_EQ(display.flash.back().text, "banner 2");
  EXPECT_EQ(display.flash.back().seconds, 30);
  EXPECT_EQ(display.flash.back().colour, kFlashDarkGreen);
  EXPECT_GE(display.repaints, 1);

  // Ten seconds after the verdict the bands go; the firmware window's close clears it.
  clock.advance(10.5);
  indicator.refresh();
  EXPECT_FALSE(indicator.bands_visible());
  // dismiss() takes effect without a refresh() and clears the confirmed verdict in the watch as
  // well; a verdict left standing there could be picked up again by the next refresh().
  indicator.dismiss();
  EXPECT_EQ(indicator.state(), fw_flash_idle);
  EXPECT_EQ(confirm.cleared_confirmed, 1);
}

// start() is given other names than the write reports, to show which win: once the write is busy,
// the marker holds the device and file from the write watch, not "Modem" and "modem_hw32.hex".
TEST_F(flash_indicator_test, a_failed_write_and_its_marker) {
  indicator.start("Modem", "", "modem_hw32.hex");
  write.busy = true;
  indicator.refresh();
  const std::string line = testsupport::read_file(fw_flash_marker_path());
  EXPECT_NE(line.find(" | Beacon12 | beacon_hw27_v7100.hex\n"), std::string::npos) << line;
  // The end is recognised by busy going from true to false between two refreshes, so the refresh()
  // made while busy was true is needed for the failure to be seen.
  write.busy = false;
  write.ok = false;
  indicator.refresh();
  EXPECT_EQ(indicator.state(), fw_flash_failed);
  EXPECT_EQ(display.last(), "Firmware update FAILED");
  EXPECT_EQ(display.flash.back().colour, kFlashRed);
  EXPECT_FALSE(marker_exists());
  clock.advance(10.5);
  indicator.refresh();
  EXPECT_EQ(indicator.state(), fw_flash_idle);  // the end is shown for 10 s only
}

// A write that follows another without an idle moment between them (Repeat, the next unit)
// names its own file in the marker: a crash during it must warn of that file.
TEST_F(flash_indicator_test, the_marker_names_the_file_being_written_now) {
  write.file = "/fw/lumetor_4_9_app2.hex";
  indicator.start("Beacon12", "", write.file);
  write.busy = true;
  indicator.refresh();
  EXPECT_NE(testsupport::read_file(fw_flash_marker_path()).find(" | Beacon12 | lumetor_4_9_app2.hex"), std::string::npos);
  write.file = "/fw/lumetor_4_9_big.hex";
  write.device = "Beacon14";
  // busy stays true across this second start, so there is no end of the first write to react to;
  // the marker has to be rewritten all the same.
  indicator.start("Beacon14", "", write.file);
  indicator.refresh();
  const std::string line = testsupport::read_file(fw_flash_marker_path());
  EXPECT_NE(line.find(" | Beacon14 | lumetor_4_9_big.hex"), std::string::npos) << line;
}

// A write the link cut off: told in red with what it left; the watch that follows it
// only waits to see the device again, and closing the window ends that watch and its
// bands, where a write that was installed keeps its restart watch.
TEST_F(flash_indicator_test, a_cut_off_write_is_told_and_closing_the_window_ends_its_watch) {
  indicator.start("Beacon12", "pts/3", write.file);
  write.busy = true;
  indicator.refresh();
  indicator.cut("FIRMWARE UPDATE CUT OFF - the port pts/3 went away after 10 of 40 blocks");
  EXPECT_EQ(display.last(), "FIRMWARE UPDATE CUT OFF - the port pts/3 went away after 10 of 40 blocks");
  EXPECT_EQ(display.flash.back().colour, kFlashRed);
  EXPECT_EQ(journal("firmware flash").back(), "cut off: FIRMWARE UPDATE CUT OFF - the port pts/3 went away after 10 of 40 blocks");
  // Both flags are false here, in contrast to the accepted install further down, which passes true
  // for both.
  indicator.commit(false, false, "pts/3", 3);
  write.busy = false;
  confirm.verdict = fw_confirm_waiting;
  indicator.refresh();
  EXPECT_EQ(indicator.state(), fw_flash_confirming);
  indicator.dismiss();
  // The clear also sets the fake verdict back to idle, which is why the next refresh() finds
  // nothing to confirm and the bands go.
  EXPECT_EQ(confirm.cleared_watch, 1);
  indicator.refresh();
  EXPECT_EQ(indicator.state(), fw_flash_idle);
  EXPECT_FALSE(indicator.bands_visible());

  // An installed write keeps its watch when the window closes; a new start forgets the cut.
  indicator.start("Beacon12", "pts/3", write.file);
  EXPECT_TRUE(indicator.run().cut_text.empty());
  write.busy = true;
  indicator.refresh();
  indicator.commit(true, true, "pts/3", 3);
  write.busy = false;
  write.ok = true;
  confirm.verdict = fw_confirm_waiting;
  indicator.refresh();
  indicator.dismiss();
  // Still 1 from the first half of the test: this dismiss() did not touch the watch, so the
  // verdict stays waiting and the state stays confirming.
  EXPECT_EQ(confirm.cleared_watch, 1);
  indicator.refresh();
  EXPECT_EQ(indicator.state(), fw_flash_confirming);
}

TEST_F(flash_indicator_test, an_update_cut_short_is_reported_at_the_next_start) {
  {
    // The temporary stream closes at the end of the statement, so the line is on disk before
    // refresh() reads it. No start() is called: a marker found without a running write is what
    // makes the update count as unfinished. The line end is not part of the text shown later.
    std::ofstream(fw_flash_marker_path()) << "2026-12-14 19:55:35 | Beacon12 | beacon_hw27.hex\r\n";
  }
  indicator.refresh();
  EXPECT_EQ(indicator.state(), fw_flash_previous_unfinished);
  ASSERT_FALSE(display.flash.empty());
  EXPECT_EQ(display.last(),
            "PREVIOUS FIRMWARE UPDATE DID NOT FINISH - 2026-12-14 19:55:35 | Beacon12 | beacon_hw27.hex - the device "
            "may be half-written");
  EXPECT_EQ(display.flash.back().seconds, 60);
  EXPECT_EQ(display.flash.back().colour, kFlashRed);
  EXPECT_EQ(journal("fw flash indicator failure"),
            (std::vector<std::string>{
                "startup: previous firmware update did not finish: 2026-12-14 19:55:35 | Beacon12 | beacon_hw27.hex"}));

  clock.advance(3600);  // it stays until acknowledged
  indicator.refresh();
  EXPECT_EQ(indicator.state(), fw_flash_previous_unfinished);
  // The marker stays on disk as long as the warning is open and goes with the acknowledgement; the
  // refresh() after that must not raise the warning again.
  EXPECT_TRUE(marker_exists());
  indicator.acknowledge();
  EXPECT_EQ(indicator.state(), fw_flash_idle);
  EXPECT_FALSE(marker_exists());
  EXPECT_EQ(display.last(), "Unfinished firmware update acknowledged");
  indicator.refresh();
  EXPECT_EQ(indicator.state(), fw_flash_idle);
}

// A missing marker reads as an empty string, while a marker with nothing but blanks reads as a
// text of its own, so an unfinished update is noticed even when its details were lost.
TEST_F(flash_indicator_test, a_marker_without_details_and_no_marker) {
  EXPECT_EQ(indicator.marker_read(), "");
  { std::ofstream(fw_flash_marker_path()) << "  \n"; }
  EXPECT_EQ(indicator.marker_read(), "(no details recorded)");
  indicator.marker_write("Beacon 7", "/a/b/c.hex");
  const std::string line = indicator.marker_read();
  // The time stamp "yyyy-mm-dd hh:nn:ss" is 19 characters long, so the rest starts at the first
  // separator. The folder is cut from the file name: "/a/b/c.hex" becomes "c.hex". The stamp holds
  // the current time, so just its punctuation is checked.
  EXPECT_EQ(line.substr(19), " | Beacon 7 | c.hex");
  EXPECT_EQ(line[4], '-');
  EXPECT_EQ(line[10], ' ');
  EXPECT_EQ(line[13], ':');
  // The time is a day count from 30 December 1899 with the time of day as its fraction: 45000 is
  // 15 March 2023 and .5 is noon.
  EXPECT_EQ(fw_flash_marker_line(45000.5, "D", "f.hex"), "2023-03-15 12:00:00 | D | f.hex");
}

// busy is never set, so the flashing state rests on start() alone. It holds at 19 s and is given
// up by 21 s; the further 11 s outlast the 10 s for which an ended write is shown, and the state
// is idle.
TEST_F(flash_indicator_test, a_start_that_never_reaches_the_update_stage_falls_back) {
  indicator.start("Beacon12", "/dev/ttyACM0", "beacon.hex");
  clock.advance(19);
  indicator.refresh();
  EXPECT_EQ(indicator.state(), fw_flash_flashing);
  clock.advance(2);
  indicator.refresh();  // the latch drops; the write "ends" unsuccessfully
  clock.advance(11);
  indicator.refresh();
  EXPECT_EQ(indicator.state(), fw_flash_idle);
  EXPECT_FALSE(marker_exists());
  EXPECT_EQ(journal("fw flash indicator failure"),
            (std::vector<std::string>{"start latch: the flash of Beacon12 never reached the update stage"}));
}

TEST_F(flash_indicator_test, a_refusal_shows_at_once_until_acknowledged) {
  indicator.refused("Beacon12", "file name does not match the target device family: modem_hw32.hex");
  // The refusal is visible straight from the call, with no refresh() in between. After 60 s the
  // bands are gone, but the state waits for acknowledge(), which itself adds no line to the
  // journal.
  EXPECT_EQ(indicator.state(), fw_flash_refused);
  EXPECT_TRUE(indicator.bands_visible());
  EXPECT_EQ(display.last(),
            "FIRMWARE NOT FLASHED - REFUSED to Beacon12 - file name does not match the target device family: "
            "modem_hw32.hex - NOTHING WAS WRITTEN");
  EXPECT_EQ(display.flash.back().seconds, 120);
  clock.advance(60);
  indicator.refresh();
  EXPECT_EQ(indicator.state(), fw_flash_refused);
  EXPECT_FALSE(indicator.bands_visible());
  indicator.acknowledge();
  EXPECT_EQ(indicator.state(), fw_flash_idle);
  EXPECT_EQ(display.last(), "Firmware refusal acknowledged");
  EXPECT_EQ(journal("firmware flash").size(), 1u);
}

TEST_F(flash_indicator_test, a_failed_confirmation_is_acknowledged) {
  // No write was started in this run: a verdict from the confirm watch is enough to set the state
  // and show the banner.
  confirm.verdict = fw_confirm_no_answer;
  indicator.refresh();
  EXPECT_EQ(indicator.state(), fw_flash_not_confirmed);
  EXPECT_EQ(display.last(), "banner 4");
  EXPECT_EQ(display.flash.back().seconds, 120);
  indicator.acknowledge();
  // The acknowledgement has to reach the watch too, because the state is taken from its verdict.
  EXPECT_EQ(confirm.cleared_failed, 1);
  EXPECT_EQ(indicator.state(), fw_flash_idle);
  EXPECT_EQ(display.last(), "Firmware confirmation warning acknowledged");
}

TEST_F(flash_indicator_test, install_command_results) {
  EXPECT_EQ(indicator.commit_text(), "");
  // An accepted install is kept for commit_text() and logged but not shown; a refused one is shown
  // as well. An empty port and address -1 leave out the "on ... (adr ...)" part.
  indicator.commit(true, true, "/dev/ttyACM0", 12);
  EXPECT_EQ(indicator.commit_text(), "install command ACCEPTED on /dev/ttyACM0 (adr 12)");
  EXPECT_TRUE(display.flash.empty());
  indicator.commit(true, false, "", -1);
  EXPECT_EQ(indicator.commit_text(), "INSTALL COMMAND REFUSED BY THE DEVICE");
  EXPECT_EQ(display.last(), "FIRMWARE NOT INSTALLED - install command REFUSED BY THE DEVICE - the device kept its old firmware");
  EXPECT_EQ(journal("firmware flash"),
            (std::vector<std::string>{"commit: install command ACCEPTED on /dev/ttyACM0 (adr 12)",
                                      "commit: install command REFUSED BY THE DEVICE"}));
}

TEST_F(flash_indicator_test, the_default_status_after_a_confirmed_update) {
  // The first six fields are the settings and device answers put in place before the call; status
  // and text are what default_status() must give back.
  struct default_case {
    bool needs, apply, no_wait, scheduled, confirmed, two_stage;
    std::string cpu;
    int32_t status;
    std::string text;
  };
  // Status 0 means nothing is left to wait for, though it can carry a text: with apply off,
  // no_wait decides between 0 with "Default skipped" and 3 with "NOT COMPLETE". With apply on, a
  // scheduled Default gives 1, one no longer scheduled but not yet confirmed gives 2, and a
  // confirmed one gives 0.
  const std::vector<default_case> cases = {
      {true, true, true, true, false, false, "A1B2C3", 1, "applying default (waiting for the device to confirm)"},
      {true, true, true, false, false, false, "A1B2C3", 2, "default applied, waiting for -d from the device"},
      {true, true, true, false, true, false, "A1B2C3", 0, ""},
      {true, false, true, false, false, false, "A1B2C3", 0, "Default skipped (Apply default after update is OFF)"},
      {true, false, false, false, false, false, "A1B2C3", 3,
       "NOT COMPLETE: the Default is not applied (Apply default after update is OFF)"},
      {false, true, true, true, false, false, "A1B2C3", 0, ""},
      {true, true, true, true, false, true, "A1B2C3", 0, ""},  // stage 1 of a two-stage update
      {true, true, true, true, false, false, "", 0, ""},       // target unknown
  };
  for (const default_case& c : cases) {
    SCOPED_TRACE(c.text + "/" + c.cpu);
    gparams().flash_needs_default = c.needs;
    gparams().apply_default_after_update = c.apply;
    gparams().fw_default_off_no_wait = c.no_wait;
    defaults.scheduled = c.scheduled;
    defaults.confirmed = c.confirmed;
    write.two_stage = c.two_stage;
    write.cpu = c.cpu;
    std::string text;
    EXPECT_EQ(indicator.default_status(text), c.status);
    EXPECT_EQ(text, c.text);
    confirm.verdict = fw_confirm_confirmed;
    indicator.refresh();
    // A nonzero status holds the confirmed verdict back as applying_default. The cases share one
    // indicator, so the state must also be able to return from confirmed to applying_default, as
    // between the fourth and fifth case.
    EXPECT_EQ(indicator.state(), c.status != 0 ? fw_flash_applying_default : fw_flash_confirmed);
  }
}

// Commit and note share one limit. The commit at 0 s is written; the notes at 0 s and 59 s fall
// within its minute and are dropped, not kept for later; the note at 61 s is written.
TEST_F(flash_indicator_test, without_the_event_log_failures_are_written_once_a_minute) {
  gparams().fw_flash_event_log = false;
  indicator.commit(true, true, "", -1);
  indicator.note("waiting for the device");
  clock.advance(59);
  indicator.note("still waiting");
  clock.advance(2);
  indicator.note("answered");
  EXPECT_TRUE(journal("firmware flash").empty());
  EXPECT_EQ(journal("fw flash indicator failure"),
            (std::vector<std::string>{"commit: install command ACCEPTED", "note: answered"}));
}

TEST_F(flash_indicator_test, notes_go_to_their_own_slot_or_the_flash_slot) {
  // An empty note is ignored, whereas an empty sticky note clears the slot. That makes three
  // records from four calls: 60 s, 3600 s and the clear.
  indicator.note("");
  indicator.note("waking the network");
  indicator.sticky_note("keep the modem powered");
  indicator.sticky_note("");
  ASSERT_EQ(display.notes.size(), 3u);
  EXPECT_EQ(display.notes[0].seconds, 60);
  EXPECT_EQ(display.notes[1].seconds, 3600);
  EXPECT_EQ(display.notes[2].text, "");
  EXPECT_TRUE(display.flash.empty());
  // Without its own slot a plain note goes to the flash line for 30 s and a sticky note is
  // dropped, so the notes stay at three.
  gparams().fw_note_own_slot = false;
  indicator.note("waking the network");
  indicator.sticky_note("ignored without the note slot");
  ASSERT_EQ(display.flash.size(), 1u);
  EXPECT_EQ(display.flash[0].seconds, 30);
  EXPECT_EQ(display.notes.size(), 3u);
}

TEST_F(flash_indicator_test, a_role_change_marks_the_write_until_it_ends) {
  indicator.role_change("Modem", "ROLE CHANGE: MODEM -> RHU", "operator choice: fw_rhu.hex -> Modem");
  EXPECT_TRUE(indicator.run().role_change);
  EXPECT_EQ(display.last(), "ROLE CHANGE: MODEM -> RHU on Modem - operator choice: fw_rhu.hex -> Modem");
  EXPECT_EQ(display.flash.back().colour, 0x0080FFu);  // orange (255, 128, 0) as 0x00BBGGRR
  // start() must keep the role change announced before it, because run().recovery is expected to
  // be set during the write; the end of the write clears both flags.
  indicator.start("Modem", "", "fw_rhu.hex");
  write.busy = true;
  indicator.refresh();
  EXPECT_TRUE(indicator.run().recovery);
  write.busy = false;
  indicator.refresh();
  EXPECT_FALSE(indicator.run().role_change);
  EXPECT_FALSE(indicator.run().recovery);
  EXPECT_EQ(journal("firmware flash")[0], "role change: Modem - operator choice: fw_rhu.hex -> Modem");
}

TEST(fw_wait_ms_test, pending_calls_run_during_a_wait_on_the_gui_thread) {
  testsupport::qt_core_app();
  bool ran = false;
  // A timer of 0 ms fires when events are next processed, so a wait that merely slept would leave
  // ran false.
  QTimer::singleShot(0, [&] { ran = true; });
  fw_wait_ms(30);
  EXPECT_TRUE(ran);
}

}  // namespace
