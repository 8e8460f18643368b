// The log player window offscreen: its status list, counter, view range, log copy and the
// progress window of a load.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "base/strings/string_table.h"
#include "base/util/date_time.h"
#include "live/player/play_log_form.h"
#include "live/player/player_ctrl_frame.h"
#include "live/player/player_window.h"
#include "live/player/progress_form.h"
#include "live/playback/playback_fixture.h"
#include "support/qt_app.h"

namespace vz {
namespace {

class player_window_test : public ::testing::Test {
 protected:
  player_window_test() {
    log_player_kernel_init();
    window.set_log_owner(&statistics);
    window.attach_tick();
  }
  ~player_window_test() override { reset_playback_links(); }
  // Samples at 17:30:00, :01, ... :09 of 2021-11-04.
  tlog_roviks_general& load_ten_seconds() {
    std::vector<std::string> lines;
    for (int i = 0; i < 10; ++i) lines.push_back(playtest::rovik_line(playtest::stamp_at(i * 1000), 14, i, 0));
    std::ofstream out(dir.file("log.csv"));
    for (const auto& l : lines) out << l << "\n";
    out.close();
    tlog_roviks_general& log = *window.attached();
    EXPECT_TRUE(log.load_log(dir.file("log.csv")));
    log.show_range(true);
    log.select_all();
    log.show_log_range();
    return log;
  }
  double at(int seconds) const { return unix_ms_to_datetime(1636047000000 + int64_t(seconds) * 1000); }
  void set_start(int seconds) {
    window.start_time_edit()->setTime(time_of_days(at(seconds)));
  }
  void set_end(int seconds) { window.end_time_edit()->setTime(time_of_days(at(seconds))); }
  QString status_text(int row) { return window.status_list()->item(row)->text(); }

  struct app_first {
    app_first() {
      testsupport::qt_app();
      build_string_table();
    }
  } app_;
  testsupport::temp_folder dir;
  Tplayer_new_form window;
  Tplay_log_form statistics{&window};
};

TEST_F(player_window_test, the_status_list_shows_the_play_state_and_a_message_until_it_ends) {
  EXPECT_EQ(window.status_list()->count(), 0);
  window.play_tick();
  ASSERT_EQ(window.status_list()->count(), 1);
  EXPECT_EQ(status_text(0), " - Not playing");
  EXPECT_EQ(window.status_list()->item(0)->foreground().color(), QColor(Qt::black));
  window.show_message("Saved", 60, 0x008000);
  window.play_tick();
  ASSERT_EQ(window.status_list()->count(), 2);
  EXPECT_EQ(status_text(1), " - Saved");
  window.show_message("Gone", -1, 0x008000);
  window.set_play_state(3);
  window.play_tick();
  ASSERT_EQ(window.status_list()->count(), 1);
  EXPECT_EQ(status_text(0), " - Paused");
}

TEST_F(player_window_test, the_counter_shows_parity_colours) {
  window.show_counter(-1);
  EXPECT_EQ(window.counter_label()->text(), "0");
  EXPECT_EQ(window.counter_label()->palette().color(QPalette::Window), QColor(0, 0x80, 0));
  window.show_counter(7);
  EXPECT_EQ(window.counter_label()->text(), "7");
  EXPECT_EQ(window.counter_label()->palette().color(QPalette::Window), QColor(0, 0, 0xFF));
}

TEST_F(player_window_test, the_view_range_keeps_to_the_log_and_limits_the_selection) {
  tlog_roviks_general& log = load_ten_seconds();
  EXPECT_EQ(window.first_index(), 1);  // the first sample strictly later than the start
  EXPECT_EQ(window.last_index(), 9);
  // A start after the last sample goes back to the previous start.
  set_start(20);
  EXPECT_EQ(window.start_time_edit()->time(), time_of_days(at(0)));
  // A start from 3 s on: samples from 4 s; an end past the log: the last sample.
  set_start(3);
  EXPECT_EQ(window.first_index(), 4);
  EXPECT_EQ(log.selection_start(), 4);
  // The start after the end: the start goes back.
  set_end(5);
  EXPECT_EQ(window.last_index(), 6);
  set_start(7);
  EXPECT_EQ(window.start_time_edit()->time(), time_of_days(at(3)));
  // A start before the first sample becomes the first sample's time.
  window.start_date_edit()->setDate(window.start_date_edit()->date().addDays(-1));
  EXPECT_EQ(window.start_date_edit()->date(), date_of_days(at(0)));
  EXPECT_EQ(window.start_time_edit()->time(), time_of_days(at(0)));
}

TEST_F(player_window_test, a_copy_without_an_extension_gets_csv) {
  load_ten_seconds();
  ASSERT_TRUE(window.save_log_copy(dir.file("copy")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("copy.csv")));
  ASSERT_TRUE(window.save_log_copy(dir.file("copy.txt")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("copy.txt")));
}

// A copy that cannot be written says so and is no success: "Save and close" keeps the
// window and its log.
TEST_F(player_window_test, a_copy_that_cannot_be_written_is_told_and_fails) {
  load_ten_seconds();
  EXPECT_FALSE(window.save_log_copy(dir.file("no_such_folder/copy.csv")));
  window.play_tick();
  bool told = false;
  for (int row = 0; row < window.status_list()->count(); ++row)
    told = told || status_text(row).startsWith(" - Log not saved as " + QString::fromStdString(dir.file("no_such_folder/copy.csv")));
  EXPECT_TRUE(told);
}

TEST_F(player_window_test, the_progress_window_counts_and_cancels) {
  Tprogress_form progress;
  progress.start("Processing log file ...");
  progress.set_percent(40);
  EXPECT_EQ(progress.percent_label()->text(), "40 %");
  EXPECT_EQ(progress.bar()->value(), 40);
  EXPECT_FALSE(progress.cancelled());
  progress.cancel_button()->click();
  EXPECT_TRUE(progress.cancelled());
  progress.start("again");
  EXPECT_FALSE(progress.cancelled());
}

// Starting and stopping playback swapped Play for Pause at the far end of the row, so that
// Stop and the step buttons slid under the cursor: Pause now stands where Play stood.
TEST_F(player_window_test, play_and_pause_share_one_place_and_no_button_moves) {
  load_ten_seconds();
  window.resize(700, 500);
  window.show();
  QCoreApplication::processEvents();
  Tplayer_ctrl_frame& frame = *window.frame();
  std::vector<QRect> before;
  for (int b = 0; b < Tplayer_ctrl_frame::button_count; ++b)
    before.push_back(frame.button_of(Tplayer_ctrl_frame::button(b))->geometry());
  QToolButton* play = frame.button_of(Tplayer_ctrl_frame::play);
  QToolButton* pause = frame.button_of(Tplayer_ctrl_frame::pause);
  ASSERT_TRUE(play->isVisible());
  play->click();
  QCoreApplication::processEvents();
  ASSERT_TRUE(pause->isVisible());
  ASSERT_FALSE(play->isVisible());
  EXPECT_EQ(pause->geometry(), before[Tplayer_ctrl_frame::play]);
  for (auto b : {Tplayer_ctrl_frame::to_start, Tplayer_ctrl_frame::step_minus, Tplayer_ctrl_frame::stop,
                 Tplayer_ctrl_frame::step_plus, Tplayer_ctrl_frame::to_end})
    EXPECT_EQ(frame.button_of(b)->geometry(), before[size_t(b)]) << frame.button_of(b)->objectName().toStdString();
  pause->click();
  QCoreApplication::processEvents();
  EXPECT_TRUE(play->isVisible());
  EXPECT_EQ(play->geometry(), before[Tplayer_ctrl_frame::play]);
}

}  // namespace
}  // namespace vz
