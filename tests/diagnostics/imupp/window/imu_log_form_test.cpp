// The IMU log window off screen: recording and its pause, the save dialog's refusals, the
// automatic and end-of-search files, a search run from the window to its end, the gyroscope
// zero calibration and its time-out, and the deep view's button that only the admin mode shows.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include <filesystem>
#include <fstream>
#include <tuple>

#include "base/strings/string_table.h"
#include "base/util/message_dlg.h"
#include "base/util/mono_clock.h"
#include "diagnostics/imupp/window/imu_log_file.h"
#include "diagnostics/imupp/window/imu_log_form.h"
#include "support/doc_picture.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"

namespace vz {
namespace {

// Runs the real window with its surroundings replaced: fake_host records what the window asks of
// the program around it, answering_form answers the file questions, and samples and fixes are
// handed in directly. No event loop runs, so the tests call the click handlers and timer methods
// themselves, and the search's queued steps run only when gui is told to run them. A Qt
// application has to exist before a form is made, and the fixture's three timer calls after open()
// fill the beacon list that the calibration tests select from.
constexpr int32_t kA = 7;

// Calls that pass something out are appended to lists, so a test can check their number, order and
// arguments. Calls that ask something return fixed values or the members admin and acc, which a
// test may change while the window is open.
class fake_host : public imu_log_host {
 public:
  void start_new_log(const std::string& ending) override { new_logs.push_back(ending); }
  void log_gyro_zero(double, int32_t address, const tvector_3d&) override { zero_lines.push_back(address); }
  void store_gyro_calibration(int32_t address, const tvector_3d& zero, double) override {
    stored.emplace_back(address, zero);
  }
  bool device_active(int32_t) override { return true; }
  // No value means that no mobile beacon is selected.
  std::optional<std::array<double, 6>> selected_acc_calibration() override { return acc; }
  Taccel_cal_form* accel_calibration_window() override { return nullptr; }
  imupp_dot_sink& dots() override { return recorded; }
  imupp_post_player& post_player() override { return echo; }
  bool modem_positions_usable() override { return true; }
  bool admin_mode() override { return admin; }
  void set_player_counts(int32_t forward, int32_t backward, float smoothing) override {
    counts = {forward, backward, smoothing};
  }

  std::vector<std::string> new_logs;
  std::vector<int32_t> zero_lines;
  std::vector<std::pair<int32_t, tvector_3d>> stored;
  imupp_recorded_dots recorded;
  imupp_echo_player echo;
  bool admin = false;
  std::optional<std::array<double, 6>> acc;  // the selected mobile beacon's rows
  // The -1 values differ from the window's defaults of 5, 0 and 0.9, so a test can tell that the
  // window has really passed its counts on.
  std::tuple<int32_t, int32_t, float> counts{-1, -1, -1};
};

// Overrides the window's file questions, so no dialog opens and waits for a user. The answers are
// members that a test sets before it clicks.
class answering_form : public Timu_log_form {
 public:
  using Timu_log_form::Timu_log_form;
  std::string save_answer, load_answer;
  bool overwrite = true;
  std::vector<std::string> offered;
  std::vector<std::string> not_found;

 protected:
  std::string choose_save_file(const std::string& folder, const std::string& name) override {
    // Noted before the answer is given, so the offered name can be checked even when nothing gets
    // saved.
    offered.push_back(folder + name);
    return save_answer;
  }
  std::string choose_load_file(const std::string&) override { return load_answer; }
  bool confirm_overwrite(const std::string&) override { return overwrite; }
  void tell_file_not_found(const std::string& name) override { not_found.push_back(name); }
};

raw_imu imu(int32_t address, int64_t t, int16_t gx = 0) {
  raw_imu r{};
  // The packet holds the address in one byte, so test addresses must stay below 256.
  r.address = uint8_t(address);
  r.timestamp_ms = uint64_t(t);
  r.realtime_stamp = 1;
  r.accel[2] = 1000;
  r.gyro[0] = gx;
  return r;
}

rovik_coordinates fix(int32_t address, int64_t t, int32_t x_mm) {
  rovik_coordinates c{};
  c.address = uint8_t(address);
  c.timestamp_ms = uint64_t(t);
  c.realtime_stamp = 1;
  c.x_mm = x_mm;
  return c;
}

std::vector<std::string> files_in(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename().string());
  // The directory iterator promises no order, so the names are sorted to give the same list on
  // every run.
  std::sort(out.begin(), out.end());
  return out;
}

struct form_fixture : ::testing::Test {
  void SetUp() override {
    testsupport::qt_app();
    // The table is shared by all tests of the process, so it is built only when no earlier test
    // has left one.
    if (string_entry_count() == 0) build_string_table();
    devices.exists = true;
    devices.list = {{kA, false, true, false, true, false, true}};
    form = std::make_unique<answering_form>(host, devices, gui);
    // Has to come before any save, so that the automatic and end-of-search files land in the
    // temporary folder.
    form->set_log_folder(folder.path());
    form->open();
    form->Timer100Timer();
    form->Timer100Timer();
    form->Timer100Timer();  // the beacon list is built
  }
  // Drops the form while the host, the device list and the call queue it was given still exist.
  void TearDown() override { form.reset(); }

  // Feeds n samples 10 ms apart and a fix after every tenth one, starting with the sixth. A fix is
  // dated 5 ms before its sample and moves 20 mm per sample, which is 2 m/s: i = 15 gives a sample
  // at 10150 and a fix at 10145 with x = 300 mm.
  void record(int32_t n, int64_t from = 10000) {
    for (int32_t i = 0; i < n; ++i) {
      form->add_imu_sample(imu(kA, from + i * 10), 1, 0);
      if (i % 10 == 5) form->add_position_fix(fix(kA, from + i * 10 - 5, i * 20));
    }
  }

  testsupport::temp_folder folder;
  fake_host host;
  imupp_devices_standin devices;
  imupp_posted_calls gui;
  std::unique_ptr<answering_form> form;
};

TEST_F(form_fixture, recording_pause_drops_samples_and_stop_clears_the_pause) {
  EXPECT_FALSE(form->pause_button->isEnabled());
  form->start_stop_record_buttonClick();
  EXPECT_EQ(form->start_stop_record_button->text(), "STOP LOG RECORDING");
  // Starting a recording asks the host for a new log and writes the gyroscope zero of the one
  // listed beacon into it.
  EXPECT_EQ(host.new_logs, std::vector<std::string>{"_IMU"});
  EXPECT_EQ(host.zero_lines, std::vector<int32_t>{kA});
  record(10);
  EXPECT_EQ(form->samples().size(), 10u);

  form->pause_buttonClick();
  EXPECT_EQ(form->pause_button->text(), "Continue");
  record(10, 20000);
  // Samples that come during the pause are dropped, not kept for later, so the total after the
  // pause is 10 + 5 = 15.
  EXPECT_EQ(form->samples().size(), 10u);
  form->pause_buttonClick();
  record(5, 30000);
  EXPECT_EQ(form->samples().size(), 15u);

  // Paused again before the stop: the next recording would begin paused if the stop left the pause
  // set.
  form->pause_buttonClick();
  form->start_stop_record_buttonClick();
  EXPECT_FALSE(form->paused());
  EXPECT_EQ(form->pause_button->text(), "Pause");
  EXPECT_FALSE(form->pause_button->isEnabled());
  EXPECT_EQ(host.new_logs.back(), "");
  testsupport::save_doc_picture(*form, "imu_log_window.png");
}

TEST_F(form_fixture, save_dialog_refusals_and_save_and_close) {
  form->start_stop_record_buttonClick();
  record(20);
  form->start_stop_record_buttonClick();

  form->save_answer = "";
  form->save_and_close_buttonClick();
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(form->saved());
  ASSERT_EQ(form->offered.size(), 1u);
  EXPECT_NE(form->offered[0].find("_IMU_post_processing.csv"), std::string::npos);

  // Typed without an extension: the window adds .csv, and the question about overwriting has to be
  // about run.csv, the file that already exists.
  const std::string typed = folder.file("run");
  std::ofstream(typed + ".csv") << "old";
  form->save_answer = typed;
  form->overwrite = false;
  form->save_and_close_buttonClick();
  EXPECT_TRUE(form->isVisible());
  // A refused overwrite leaves the old file as it was and the window open, so the user can choose
  // another name.
  EXPECT_EQ(testsupport::read_file(typed + ".csv"), "old");

  form->overwrite = true;
  form->save_and_close_buttonClick();
  EXPECT_FALSE(form->isVisible());
  EXPECT_NE(testsupport::read_file(typed + ".csv"), "old");
  // A typed name with a dot of its own is used as typed.
  form->open();
  form->save_answer = folder.file("run.1");
  form->save_buttonClick();
  EXPECT_TRUE(std::filesystem::exists(folder.file("run.1")));
}

TEST_F(form_fixture, automatic_saves_of_a_minute_share_a_file_and_end_saves_name_the_end) {
  form->start_stop_record_buttonClick();
  record(20);
  form->start_stop_record_buttonClick();
  form->save_log_auto();
  form->save_log_auto();
  // The argument picks between the two end names, so this pair of calls leaves one file of each.
  form->save_log_final(true);
  form->save_log_final(false);
  const std::vector<std::string> names = files_in(folder.path());
  int autosaves = 0, interrupted = 0, finals = 0;
  for (const std::string& n : names) {
    // A true condition adds 1, so each sum counts the files whose names match.
    autosaves += n.find("XX__") != std::string::npos && n.ends_with("_autosave.csv");
    interrupted += n.ends_with("_IMU_post_processing_interrupted.csv");
    finals += n.ends_with("_IMU_post_processing_final.csv");
  }
  // Two autosaves can fall into two minutes only at a minute's turn.
  EXPECT_GE(autosaves, 1);
  EXPECT_LE(autosaves, 2);
  EXPECT_EQ(interrupted, 1);
  EXPECT_EQ(finals, 1);
}

TEST_F(form_fixture, load_replaces_the_recording_and_tells_a_missing_file) {
  form->start_stop_record_buttonClick();
  record(30);
  form->start_stop_record_buttonClick();
  const std::string path = folder.file("kept.csv");
  ASSERT_TRUE(form->save_log_main(path));
  // A copy, because the clear and the load below change the window's own list.
  const std::vector<timu_log_item> before = form->samples();

  form->load_answer = folder.file("missing.csv");
  form->load_buttonClick();
  EXPECT_EQ(form->not_found.size(), 1u);
  // A file that is not found must not cost the user the recording already in the window.
  EXPECT_EQ(form->samples().size(), before.size());

  // Emptied first, so the samples compared below can only have come from the file.
  form->clear_buttonClick();
  EXPECT_TRUE(form->samples().empty());
  form->load_answer = path;
  form->load_buttonClick();
  ASSERT_EQ(form->samples().size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(form->samples()[i].time, before[i].time);
    // Equal only if the load applies the same time shift as the recording did.
    EXPECT_EQ(form->samples()[i].corrected_time, before[i].corrected_time);
    EXPECT_EQ(form->samples()[i].primary_fix_valid, before[i].primary_fix_valid);
  }
}

// Runs the window's timer and the search's posted steps until the search is idle.
void run_search(form_fixture& f, bool stop_early) {
  // Bounds the wait at 60 s: a search that hangs leaves the loop and fails the caller's check
  // instead of blocking the test run.
  const double until = mono_now() + 60;
  int ticks = 0;
  while (mono_now() < until) {
    // The search thread only posts its steps; they run here, on the test's thread, and without
    // this call the search would stand still.
    f.gui.run_pending();
    f.form->Timer100Timer();
    // Compared with ==, so the button is clicked once only. The same button starts a search, and a
    // second click on an idle window would begin a new one.
    if (++ticks == 20 && stop_early) f.form->search_stop_buttonClick();
    // Both must have ended: the search itself and the thread that posts its steps.
    if (!f.form->processing_active() && !f.form->search().thread_running()) break;
  }
  // One more timer call that finds the search idle, before the caller looks at files and labels.
  f.form->Timer100Timer();
}

TEST_F(form_fixture, a_search_runs_from_the_window_to_its_final_file) {
  // Small limits keep the search short; the test is about how a run ends, not about the quality of
  // its track.
  for (QLineEdit* e : {form->start_max_search_edit, form->max_search_edit}) e->setText("10");
  for (QLineEdit* e : {form->start_best_search_edit, form->best_search_edit}) e->setText("1");
  form->start_stop_record_buttonClick();
  // 200 samples make 2 s of data, from 10000 to 11990 ms, with 20 fixes among them.
  record(200);
  form->start_stop_record_buttonClick();

  // The stopped run comes first, so the second pass also shows that a search can start again on
  // the same recording and reach its end.
  for (const bool stop : {true, false}) {
    SCOPED_TRACE(stop);
    // Clears what the earlier pass and the recording left, so the counts below belong to this pass
    // alone.
    for (const std::string& n : files_in(folder.path())) std::filesystem::remove(folder.file(n));
    form->search_stop_buttonClick();
    EXPECT_TRUE(form->processing_active());
    EXPECT_FALSE(form->search_finished_label->isVisibleTo(form.get()));
    run_search(*this, stop);
    ASSERT_FALSE(form->processing_active());
    int interrupted = 0, finals = 0;
    for (const std::string& n : files_in(folder.path())) {
      interrupted += n.ends_with("_interrupted.csv");
      finals += n.ends_with("_final.csv");
    }
    EXPECT_EQ(interrupted, stop ? 1 : 0);
    EXPECT_EQ(finals, stop ? 0 : 1);
    // The finished label belongs to a search that ran to its end; a stopped one does not show it.
    EXPECT_EQ(form->search_finished_label->isVisibleTo(form.get()), !stop);
    EXPECT_EQ(form->search_stop_button->text(), "Search track");
  }
  // The tracks went onto the map's IMU path.
  EXPECT_FALSE(host.recorded.dots.empty());
}

TEST_F(form_fixture, gyroscope_zero_is_the_mean_of_100_samples_of_the_calibrated_beacon) {
  ASSERT_EQ(form->beacons_listbox->count(), 1);
  form->beacons_listbox->setCurrentRow(0);
  form->calibrate_gyro_buttonClick();
  EXPECT_FALSE(form->calibrate_gyro_button->isEnabled());
  EXPECT_NE(form->beacons_listbox->item(0)->text().indexOf("n7 calibrating..."), -1);
  // Even i gives 32 and odd i gives 31, so these are 50 samples of 32 and 49 of 31, one short of a
  // result.
  for (int i = 0; i < 99; ++i) form->add_imu_sample(imu(kA, 1000 + i, int16_t(i % 2 ? 31 : 32)), 1, 0);
  EXPECT_TRUE(host.stored.empty());
  form->add_imu_sample(imu(kA, 2000, 32), 1, 0);
  ASSERT_EQ(host.stored.size(), 1u);
  EXPECT_EQ(host.stored[0].first, kA);
  // The 100th sample adds 32 more: (1600 + 1519 + 32) / 100 = 31.51. A mean cut to a whole number
  // would fail here.
  EXPECT_DOUBLE_EQ(host.stored[0].second.x, (50 * 32 + 49 * 31 + 32) / 100.0);
  // Calibration samples are not recorded.
  EXPECT_TRUE(form->samples().empty());
  EXPECT_NE(form->beacons_listbox->item(0)->text().indexOf("n7 calibrated"), -1);
}

TEST_F(form_fixture, a_calibration_without_enough_samples_ends_after_5_s_with_no_result) {
  form->beacons_listbox->setCurrentRow(0);
  form->calibrate_gyro_buttonClick();
  for (int i = 0; i < 50; ++i) form->add_imu_sample(imu(kA, 1000 + i, 40), 1, 0);
  // The time is passed in, so the test need not wait. The half second on either side of the 5 s
  // limit covers the time gone by since the click.
  form->check_gyro_calibration_timeout(mono_now() + 4.5);
  EXPECT_TRUE(form->intake().gyro_calibration_running);
  form->check_gyro_calibration_timeout(mono_now() + 5.5);
  EXPECT_FALSE(form->intake().gyro_calibration_running);
  // With the 50 samples from before, these make 110, enough for a mean of 100. That nothing is
  // stored shows the time-out ended the calibration and the late samples do not complete it.
  for (int i = 0; i < 60; ++i) form->add_imu_sample(imu(kA, 2000 + i, 40), 1, 0);
  EXPECT_TRUE(host.stored.empty());
}

TEST_F(form_fixture, deep_mode_button_only_in_admin_mode) {
  EXPECT_FALSE(form->mode_button->isVisibleTo(form.get()));
  host.admin = true;
  // The change of mode reaches the button through this call, so it is repeated after each change
  // of host.admin.
  form->refresh_mode_button();
  EXPECT_TRUE(form->mode_button->isVisibleTo(form.get()));
  form->mode_buttonClick();
  EXPECT_TRUE(form->panel_deep->isVisibleTo(form.get()));
  EXPECT_FALSE(form->panel_user->isVisibleTo(form.get()));
  EXPECT_EQ(form->close_button->text(), "Close");
  testsupport::save_doc_picture(*form, "imu_log_deep_view.png");
  host.admin = false;
  form->refresh_mode_button();
  EXPECT_FALSE(form->mode_button->isVisibleTo(form.get()));
}

// The window is made at start-up, possibly before the string table is filled: its caption
// and the deep view's Close follow the table once it is there, as every language switch.
TEST(imu_log_form_captions, the_caption_and_close_follow_the_string_table) {
  testsupport::qt_app();
  // An earlier test may have filled the table; emptying it makes the form start without texts, so
  // the captions checked below have to come from the two calls that follow its creation.
  clear_string_table();
  fake_host host;
  imupp_devices_standin devices;
  imupp_posted_calls gui;
  Timu_log_form form(host, devices, gui);
  build_string_table();
  // Has to follow build_string_table, since it gives the existing window the texts that the table
  // holds at that moment.
  apply_language();
  EXPECT_EQ(form.close_button->text(), "Close");
  EXPECT_EQ(form.windowTitle(), "Ultrasound+IMU sensor fusion post-processing");
}

TEST_F(form_fixture, data_grid_titles_and_shading) {
  ASSERT_EQ(form->log_grid->columnCount(), 39);
  // Row 0 of the grid holds the titles, so data begins at row 1.
  EXPECT_EQ(form->log_grid->item(0, 0)->text(), "Time mech,ms");
  EXPECT_EQ(form->log_grid->item(0, 37)->text(), "RTPVz,m/s");
  EXPECT_EQ(form->log_grid->item(0, 38)->text(), "");
  EXPECT_EQ(form->log_grid->columnWidth(1), 60);
  EXPECT_EQ(form->log_grid->columnWidth(13), 35);
  EXPECT_EQ(form->log_grid->columnWidth(14), 45);
  ASSERT_NE(form->log_grid->item(1, 2), nullptr);
  // A shaded cell needs an item to carry its background. Column 5 is not shaded, and its cell has
  // no item at all, so code that reads the grid must expect null.
  EXPECT_EQ(form->log_grid->item(1, 2)->background().color(), QColor(0xF0, 0xF0, 0xF0));
  EXPECT_EQ(form->log_grid->item(1, 5), nullptr);
  // The scale rows of the accelerometer calibration stay empty.
  for (int r = 3; r < 6; ++r) EXPECT_EQ(form->acal_grid->item(r, 1), nullptr);
  EXPECT_EQ(form->acal_grid->item(0, 1)->text(), "0");
}

// Every second the selected mobile beacon's accelerometer rows become the window's
// calibration; without a selected mobile beacon the last ones stay.
TEST_F(form_fixture, the_selected_beacons_accelerometer_rows_reach_the_calibration_grid) {
  // The first three values go to rows 0 to 2 of column 1.
  host.acc = std::array<double, 6>{12, -5, 1003, 1.01, 0.99, 1.0};
  form->Timer1Timer();
  EXPECT_EQ(form->acal_grid->item(0, 1)->text(), "12");
  EXPECT_EQ(form->acal_grid->item(1, 1)->text(), "-5");
  EXPECT_EQ(form->acal_grid->item(2, 1)->text(), "1003");
  host.acc.reset();
  form->Timer1Timer();
  EXPECT_EQ(form->acal_grid->item(2, 1)->text(), "1003");
  // Only the third value changes, to show that updates go on after a time without a selected
  // beacon.
  host.acc = std::array<double, 6>{12, -5, 990, 1.01, 0.99, 1.0};
  form->Timer1Timer();
  EXPECT_EQ(form->acal_grid->item(2, 1)->text(), "990");
}

// The typed value taken as Enter takes it.
void enter(QLineEdit* box, const QString& text) {
  box->setText(text);
  QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // sendEvent delivers the key before it returns, so the host's counts can be checked on the next
  // line; the event stays owned by this function.
  QCoreApplication::sendEvent(box, &key);
}

// The real-time player's smoothed law takes the deep view's counts and smoothing factor as
// they are at the start and at every change; a value out of range is not passed on.
TEST_F(form_fixture, the_players_counts_and_smoothing_follow_the_deep_view) {
  EXPECT_EQ(host.counts, std::make_tuple(5, 0, 0.9f)) << "the defaults, at creation";
  enter(form->rtp_forward_edit, "7");
  EXPECT_EQ(host.counts, std::make_tuple(7, 0, 0.9f));
  enter(form->rtp_backward_edit, "2");
  enter(form->smooth_k_edit, "0.5");
  EXPECT_EQ(host.counts, std::make_tuple(7, 2, 0.5f));
  const message_box_fn saved = message_box_hook();
  message_box_hook() = [](const std::string&, int, int) { return 0; };
  enter(form->rtp_forward_edit, "21");
  message_box_hook() = saved;
  EXPECT_EQ(std::get<0>(host.counts), 20) << "above 20: the largest allowed";
}

TEST(imu_log_grid, shaded_columns) {
  struct row {
    int32_t column, row;
    bool shaded;
  };
  // Column 2 is shaded in row 1 but not in row 0, the title row. The neighbours 4 and 5, 7 and 8,
  // and 34 and 35 fix the places where the shading begins or ends.
  for (const row& r : {row{2, 1, true}, row{4, 5, true}, row{2, 0, false}, row{5, 1, false}, row{7, 1, false},
                       row{8, 1, true}, row{13, 1, false}, row{34, 1, true}, row{35, 1, false}, row{38, 1, false}})
    EXPECT_EQ(imu_log_grid_shaded(r.column, r.row), r.shaded) << r.column << "," << r.row;
}

}  // namespace
}  // namespace vz
