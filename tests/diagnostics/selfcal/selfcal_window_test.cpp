// The self-calibration window's model with a device list of its own: the labels during
// and outside a calibration, the progress time-out, the bench run from open to stage
// result, the commands' gates, the limit editor and the polling question.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "base/strings/string_table.h"
#include "base/util/message_dlg.h"
#include "diagnostics/selfcal/selfcal_window.h"
#include "tests/diagnostics/selfcal/selfcal_fakes.h"

using namespace vz;
using testsupport::fake_devices;
using testsupport::sent_command;
using testsupport::stage_report;

namespace {

// Plays the user, the device and the timers against one selfcal_window: clicks go in as method
// calls, the device's answers as command_done and state_received, and time as ticks. The results
// are read from the fake view, the recorded commands and the bench reports. States are 34 bytes:
// byte 0 counts the combinations done, from 0 to 31, and byte 1 + i holds the limit of combination
// i in steps of 50, so the default of 80 here means 4000. Order matters in the scripts, because a
// start confirmation counts only while a calibration is running.
std::array<uint8_t, 34> state_of(uint8_t progress, uint8_t limit_byte = 80) {
  std::array<uint8_t, 34> s{};
  s[0] = progress;
  for (int i = 1; i <= 31; ++i) s[size_t(i)] = limit_byte;
  return s;
}

}  // namespace

class selfcal_model : public ::testing::Test {
 protected:
  // The links, the dialog switch and the message hook are global, so they are pointed at this
  // fixture for one test at a time. The string table is global too and is built only if no earlier
  // test has filled it.
  void SetUp() override {
    if (string_entry_count() == 0) build_string_table();
    saved_ = selfcal_links();
    selfcal_links() = {&devices, &bench};
    // The view exists before the window that refers to it, so the way back from view to model can
    // only be set here.
    view.model = &window;
    dialogs_enabled_source() = [] { return true; };
    message_box_hook() = [this](const std::string& text, int, int) {
      boxes.push_back(text);
      return res_ok;
    };
  }
  // The hook holds this fixture's address and the links point to its members; left in place, they
  // would dangle once the test is over.
  void TearDown() override {
    selfcal_links() = saved_;
    dialogs_enabled_source() = [] { return false; };
    message_box_hook() = [](const std::string&, int, int) { return res_none; };
  }

  fake_devices devices;
  testsupport::bench_capture bench;
  testsupport::fake_selfcal_view view;
  // Declared after view, since members are built in order and the window takes a reference to the
  // view.
  selfcal_window window{view};
  std::vector<std::string> boxes;

 private:
  selfcal_link_set saved_;
};

// The index runs through the single sensors (0 to 4), the pairs (5 to 14), the triples (15 to 24),
// the fours (25 to 29) and all five (30). An index outside 0 to 30 gives an empty text.
TEST(selfcal_combinations, name_their_sensors_lowest_first) {
  const std::pair<int32_t, const char*> cases[] = {
      {0, "RX1"}, {4, "RX5"}, {5, "RX1+RX2"}, {6, "RX1+RX3"}, {14, "RX4+RX5"},
      {15, "RX1+RX2+RX3"}, {24, "RX3+RX4+RX5"}, {29, "RX2+RX3+RX4+RX5"}, {30, "RX1+RX2+RX3+RX4+RX5"},
      {-1, ""}, {31, ""}};
  for (const auto& [index, text] : cases) EXPECT_EQ(combination_text(index), text) << index;
}

TEST(selfcal_combinations, the_limit_of_a_sensor_mask_is_its_combinations_byte_times_50) {
  std::array<uint8_t, 34> s{};
  // Each byte is its index plus one, so a limit tells which combination was looked up: mask 0x05
  // is RX1+RX3, index 6, byte value 7, limit 350. A mask with no sensor, or with a bit above the
  // fifth, falls back to 4000.
  for (int i = 0; i < 31; ++i) s[size_t(1 + i)] = uint8_t(i + 1);
  const std::pair<uint8_t, int32_t> cases[] = {
      {0x01, 50}, {0x05, 7 * 50}, {0x1F, 31 * 50}, {0x1C, 25 * 50}, {0x00, 4000}, {0x20, 4000}, {0xFF, 4000}};
  for (const auto& [mask, limit] : cases) EXPECT_EQ(combination_limit(mask, s), limit) << int(mask);
}

TEST_F(selfcal_model, opening_shows_the_caption_and_every_limit_in_red_unless_it_is_the_default) {
  std::array<uint8_t, 34> s = state_of(31);
  s[1] = 30;   // RX1: 1500
  s[31] = 79;  // all five: 3950
  // The state arrives while the window is still hidden and has to be kept until opening draws the
  // labels from it.
  window.device_selected(s);
  window.open_window(0);
  EXPECT_TRUE(view.visible);
  EXPECT_TRUE(view.timer_on);
  EXPECT_EQ(view.caption, "Ultrasound amplifier self-calibration: N7");
  EXPECT_TRUE(view.start_enabled);
  EXPECT_EQ(view.labels[0], (combination_caption{"RX1:1500", true}));
  EXPECT_EQ(view.labels[5], (combination_caption{"RX1+RX2:4000", false}));
  EXPECT_EQ(view.labels[30], (combination_caption{"RX1+RX2+RX3+RX4+RX5:3950", true}));
  EXPECT_TRUE(devices.commands.empty());  // mode 0 starts nothing

  // A device that cannot calibrate: no start, no labels refreshed.
  devices.device = {true, false, false, 0};
  // Emptied by hand, so that a refresh on the second opening would show up as text.
  view.labels = {};
  window.open_window(0);
  EXPECT_EQ(view.caption, "Ultrasound amplifier self-calibration: select beacon");
  EXPECT_FALSE(view.start_enabled);
  EXPECT_EQ(view.labels[0].text, "");
  window.start_click();
  EXPECT_FALSE(window.running);
  EXPECT_TRUE(devices.commands.empty());
}

TEST_F(selfcal_model, a_running_calibration_shows_the_combinations_done_and_the_one_in_work) {
  window.open_window(0);
  view.threshold_value = 350;
  view.mask = 0x15;
  window.start_click();
  // The command carries the threshold and mask as the view holds them at the click, not those from
  // the opening.
  ASSERT_EQ(devices.commands, (std::vector<sent_command>{{selfcal_start, 350, 0x15}}));
  EXPECT_TRUE(window.running);
  EXPECT_FALSE(view.start_enabled);
  EXPECT_FALSE(window.accepted);
  window.command_done(selfcal_start);
  EXPECT_TRUE(window.accepted);

  // Progress 5 means that indexes 0 to 4 are done, each at 20 * 50 = 1000, and that index 5,
  // RX1+RX2, is in work. Unfinished combinations show dots even though their bytes are filled in
  // the received state.
  window.state_received(state_of(5, 20));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(view.labels[size_t(i)], (combination_caption{combination_text(i) + ":1000", true}));
  for (int i = 5; i < 31; ++i) EXPECT_EQ(view.labels[size_t(i)], (combination_caption{"...", false})) << i;
  EXPECT_EQ(view.progress_text, "Current sensors set: RX1+RX2");
  EXPECT_FALSE(view.progress_done);
  EXPECT_EQ(view.bar, 5);

  // 31 is the count of all combinations, so this state ends the run and releases the start button.
  window.state_received(state_of(31, 20));
  EXPECT_EQ(view.progress_text, "Finished");
  EXPECT_TRUE(view.progress_done);
  EXPECT_FALSE(window.running);
  EXPECT_FALSE(window.accepted);
  EXPECT_TRUE(window.finished);
  EXPECT_TRUE(view.start_enabled);
  EXPECT_EQ(devices.commands.size(), 1u);  // outside the bench nothing is saved by itself
}

// The limit is four ticks in a row without a higher progress count. A state that repeats the last
// count does not restart them, so a device that answers but stands still is given up as well.
TEST_F(selfcal_model, a_calibration_without_progress_is_given_up_after_four_ticks) {
  window.open_window(0);
  window.start_click();
  window.command_done(selfcal_start);
  window.state_received(state_of(3));
  for (int tick = 0; tick < 3; ++tick) window.progress_timer_tick();
  window.state_received(state_of(4));  // progress: the count starts again
  for (int tick = 0; tick < 3; ++tick) window.progress_timer_tick();
  window.state_received(state_of(4));  // no progress: the count goes on
  EXPECT_TRUE(window.running);
  // The fourth tick since progress went from 3 to 4, and the seventh in all; without the restart
  // the run would have ended three ticks ago.
  window.progress_timer_tick();
  EXPECT_FALSE(window.running);
  EXPECT_FALSE(window.accepted);
  EXPECT_EQ(view.progress_text, "");
  EXPECT_TRUE(view.start_enabled);
  window.progress_timer_tick();  // idle ticks change nothing
  EXPECT_FALSE(window.running);

  // A start the device never got still waits its four ticks.
  devices.takes_commands = false;
  // The send is refused, yet the window counts as running; no confirmation will follow, so only
  // the ticks can end it.
  window.start_click();
  EXPECT_TRUE(window.running);
  for (int tick = 0; tick < 4; ++tick) window.progress_timer_tick();
  EXPECT_FALSE(window.running);
}

// The chain under test is start on opening, save at progress 31, close on the save's confirmation
// and the report from the close handler. Each link waits for the one before: progress 30 sends
// nothing, and after the save is sent the window stays visible until the confirmation.
TEST_F(selfcal_model, bench_mode_starts_at_once_saves_when_finished_and_reports_on_close) {
  window.open_window(1);
  ASSERT_EQ(devices.commands.size(), 1u);
  EXPECT_EQ(devices.commands[0].command, selfcal_start);
  window.command_done(selfcal_start);
  window.state_received(state_of(30, 25));
  EXPECT_EQ(devices.commands.size(), 1u);
  window.state_received(state_of(31, 25));
  ASSERT_EQ(devices.commands.size(), 2u);
  EXPECT_EQ(devices.commands[1].command, selfcal_save);
  EXPECT_TRUE(view.visible);
  window.command_done(selfcal_save);  // the save confirmed: the window closes
  EXPECT_FALSE(view.visible);
  // The same confirmation brings up a message box outside the bench; here it would hold up an
  // unattended run.
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(bench.reports, (std::vector<stage_report>{{0, true, true}}));

  // A bench run closed before the calibration finished reports a failed stage.
  window.open_window(1);
  // The first run finished and was saved, so a report of false for both shows that opening again
  // cleared those results.
  window.close_click();
  EXPECT_EQ(bench.reports.back(), (stage_report{0, false, false}));
  // Closing a hidden window shows it first, so that its close handler runs.
  window.close_click();
  // One close by the confirmed save and two by close_click, each with its own report.
  EXPECT_EQ(view.closes, 3);
  EXPECT_EQ(bench.reports.size(), 3u);
}

// Confirmations are fed in by hand, since the fake devices record a command but do not answer it.
TEST_F(selfcal_model, confirmations_of_save_and_erase) {
  window.open_window(0);
  window.save_click();
  window.command_done(selfcal_save);
  EXPECT_TRUE(window.saved);
  EXPECT_TRUE(view.visible);
  EXPECT_EQ(boxes, std::vector<std::string>{"Self calibration saved"});
  window.erase_click();
  window.command_done(selfcal_erase);
  // An erase also takes back the saved mark that the earlier confirmation had set.
  EXPECT_FALSE(window.saved);
  EXPECT_EQ(devices.rereads, 1);
  EXPECT_EQ(devices.commands.size(), 2u);
  EXPECT_EQ(devices.commands[1].command, selfcal_erase);
  window.command_done(selfcal_set_limit);  // a corrected limit: the record reads the state too
  EXPECT_EQ(devices.rereads, 2);
  // A start confirmation while nothing runs from here is not taken as accepted.
  window.command_done(selfcal_start);
  EXPECT_FALSE(window.accepted);
  // With a robot selected no confirmation counts.
  devices.device = {true, true, false, 9};
  window.command_done(selfcal_save);
  window.command_done(selfcal_erase);
  // Both counts are still those from before the robot was selected, so neither confirmation had an
  // effect.
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(devices.rereads, 2);
}

// The stored byte is the typed limit divided by 50 with the remainder dropped, while the device is
// sent the limit as typed: 1525 is stored as 30 and sent as 1525. Combination 6 sits in byte 7 of
// the state.
TEST_F(selfcal_model, limit_edits_store_the_byte_and_send_the_limit) {
  struct edit_case {
    const char* name;
    selfcal_device device;
    int32_t clicked;
    int32_t typed;
    uint8_t stored;     // the window's byte of combination 6 afterwards
    bool sent;
  };
  const edit_case cases[] = {
      {"a beacon", {true, false, true, 7}, 6, 1525, 30, true},
      {"the default", {true, false, true, 7}, 6, 4000, 80, true},
      {"a modem stores but sends nothing", {true, false, false, 0}, 6, 500, 10, false},
      {"a robot edits nothing", {true, true, false, 12}, 6, 500, 40, false},
      {"no combination under the click", {true, false, true, 7}, 31, 500, 40, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same beacon with every limit at 40 * 50 = 2000, and changes to its
    // own device only after the opening, so that only the edit meets that device.
    devices.device = {true, false, true, 7};
    window.device_selected(state_of(31, 40));
    window.open_window(0);
    devices.limits.clear();
    devices.device = c.device;
    window.limit_label_click(c.clicked);
    if (c.clicked == 6) {
      // The editor opens even for the robot; it is the commit that leaves the robot's byte at 40.
      EXPECT_EQ(view.editor_index, 6);
      EXPECT_EQ(view.editor_value, 2000);
      if (c.device.beacon_or_rovik) {
        EXPECT_EQ(view.labels[6].text, "RX1+RX3:");  // the value is in the editor
      }
    }
    view.editor_value = c.typed;
    window.commit_limit_edit();
    EXPECT_EQ(window.selfcal_state[7], c.stored);
    const std::vector<std::pair<int32_t, int32_t>> expected =
        c.sent ? std::vector<std::pair<int32_t, int32_t>>{{6, c.typed}} : std::vector<std::pair<int32_t, int32_t>>{};
    EXPECT_EQ(devices.limits, expected);
    if (!c.device.robot) {
      EXPECT_EQ(window.edit_index, -1);
    }
  }
}

// The typed value has not been committed when the window closes, so closing has to store it (2500
// / 50 = 50 in byte 31) and send it before the editor goes.
TEST_F(selfcal_model, closing_during_an_edit_commits_it) {
  window.open_window(0);
  window.limit_label_click(30);
  view.editor_value = 2500;
  window.close_click();
  EXPECT_EQ(devices.limits, (std::vector<std::pair<int32_t, int32_t>>{{30, 2500}}));
  EXPECT_EQ(window.selfcal_state[31], 50);
  EXPECT_EQ(view.editor_index, -1);
  EXPECT_FALSE(view.timer_on);
}

// Polling needs a confirmed start, a selected device that can calibrate and a matching address.
// The selection is looked up at each question, so changing the address to 8 moves the polling
// there without a new start.
TEST_F(selfcal_model, the_polling_reads_only_the_selected_calibrating_device_after_it_accepted) {
  window.open_window(0);
  EXPECT_FALSE(window.selfcal_poll_wanted(7));
  window.start_click();
  EXPECT_FALSE(window.selfcal_poll_wanted(7));  // not confirmed yet
  window.command_done(selfcal_start);
  EXPECT_TRUE(window.selfcal_poll_wanted(7));
  EXPECT_FALSE(window.selfcal_poll_wanted(8));
  devices.device.address = 8;
  EXPECT_TRUE(window.selfcal_poll_wanted(8));
  devices.device.beacon_or_rovik = false;
  EXPECT_FALSE(window.selfcal_poll_wanted(8));
}

// The window is not opened here, so the first sync shows that the timer works while it is hidden.
// The robot and the empty selection leave the count at 1.
TEST_F(selfcal_model, the_follow_timer_syncs_only_a_calibrating_device_shown_or_not) {
  window.follow_timer_tick();
  EXPECT_EQ(devices.syncs, 1);
  devices.device = {true, true, false, 12};
  window.follow_timer_tick();
  devices.device = {};
  window.follow_timer_tick();
  EXPECT_EQ(devices.syncs, 1);
}
