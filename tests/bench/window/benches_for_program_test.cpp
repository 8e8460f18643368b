// The two benches' windows off screen: a stage window's report goes to the beacon bench
// while it shows, else to the robot bench while that shows; the oscilloscope's pictures go
// to the beacon bench's run folder while it tests, else to the tests folder while the robot
// bench tests, else nowhere.
#include "bench/window/benches_for_program.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <memory>

#include "base/settings/global_params.h"
#include "bench/links/rxosc_benches_on_bench_windows.h"
#include "bench/multitest/devices_bench.h"
#include "bench/multitest/window/devices_db_form.h"
#include "bench/robot/robot_bench.h"
#include "bench/robot/window/robot_bench_form.h"
#include "bench/run_folder.h"
#include "devices/blocks/network_fixture.h"
#include "support/qt_app.h"

using namespace vz;

namespace {

// Both bench windows are built and registered for each test, and reports, which is given no
// window, has to find them through that registration. The tests then set visibility and test mode
// and look at which bench changed.
class benches_for_program_test : public testsupport::network_test {
 protected:
  void SetUp() override {
    // The Qt application must exist before any widget is constructed, so it comes ahead of both
    // forms.
    testsupport::qt_app();
    network_test::SetUp();
    gparams().test_folder = "tests";
    // Links left from an earlier test are cleared before the new windows are registered below;
    // clearing them afterwards could undo the registration.
    reset_devices_bench_links();
    reset_robot_bench_links();
    beacon = std::make_unique<Tdevices_db_form>(devices);
    robot = std::make_unique<Tdevices_db_robot_form>(nullptr);
    set_beacon_bench_window(beacon.get());
    set_robot_bench_window(robot.get());
  }
  void TearDown() override {
    // The windows are unregistered while they still exist, so the links do not hold a pointer to a
    // destroyed form. The forms then go before the base fixture takes down the network that the
    // beacon bench's device link refers to.
    set_beacon_bench_window(nullptr);
    set_robot_bench_window(nullptr);
    robot.reset();
    beacon.reset();
    reset_robot_bench_links();
    reset_devices_bench_links();
    network_test::TearDown();
  }
  // Each bench shown or hidden, testing or idle.
  void benches(bool beacon_shown, bool beacon_testing, bool robot_shown, bool robot_testing) {
    // Visibility is set first and its pending events are delivered, and only then are the test
    // modes written, so the modes a row asks for are the last thing set before the report.
    beacon->setVisible(beacon_shown);
    robot->setVisible(robot_shown);
    QApplication::processEvents();
    beacon->bench().test_mode = beacon_testing ? kBenchRunning : kBenchIdle;
    robot->bench().test_mode = robot_testing ? kRobotRunning : kRobotIdle;
  }

  // The beacon form is constructed on this link, so the link is declared ahead of it and outlives
  // it.
  bench_list_devices devices{&list};
  std::unique_ptr<Tdevices_db_form> beacon;
  std::unique_ptr<Tdevices_db_robot_form> robot;
  rxosc_benches_on_bench_windows reports;
};

}  // namespace

TEST_F(benches_for_program_test, a_stage_report_goes_to_the_beacon_bench_while_it_shows_else_to_the_robot_bench) {
  struct row {
    bool beacon_shown, robot_shown;
    bool beacon_takes, robot_takes;
  };
  // The beacon bench is testing and the robot bench idle in each row, so only visibility can
  // decide. In the second row the idle robot bench takes the report although the hidden beacon
  // bench is testing.
  const row rows[] = {
      {true, true, true, false},
      {false, true, false, true},
      {true, false, true, false},
      {false, false, false, false},
  };
  for (const row& r : rows) {
    benches(r.beacon_shown, true, r.robot_shown, false);
    // A report that is taken clears the flag, so both flags are raised again for each row.
    // Afterwards a cleared flag tells which bench took the report, and in the last row both stay
    // raised.
    beacon->bench().pending[0] = true;
    robot->bench().pending[0] = true;
    reports.stage_result(0, true, true);
    const std::string where = std::string("beacon ") + (r.beacon_shown ? "shown" : "hidden") + ", robot " +
                              (r.robot_shown ? "shown" : "hidden");
    EXPECT_EQ(!beacon->bench().pending[0], r.beacon_takes) << where;
    EXPECT_EQ(!robot->bench().pending[0], r.robot_takes) << where;
  }
}

TEST_F(benches_for_program_test, the_pictures_go_to_the_testing_benchs_folder) {
  struct row {
    bool beacon_testing, robot_testing;
    std::string folder;
  };
  // The rows below compare against this path, so they hold only while later requests are given the
  // same run folder.
  const std::string run = tests_run_folder();
  ASSERT_FALSE(run.empty());
  // If the run folder fell back to the tests folder itself, the rows could not tell the beacon
  // bench's choice from the robot bench's.
  ASSERT_NE(run, tests_folder());
  // Both windows are shown throughout, so only the test modes differ. With both benches testing
  // the beacon bench wins, and with neither the path is empty.
  const row rows[] = {
      {true, true, run},
      {false, true, tests_folder()},
      {true, false, run},
      {false, false, ""},
  };
  for (const row& r : rows) {
    benches(true, r.beacon_testing, true, r.robot_testing);
    EXPECT_EQ(reports.result_folder(), r.folder) << "beacon testing " << r.beacon_testing << ", robot testing "
                                                 << r.robot_testing;
  }
}

// The RSSI window's verdict settles the beacon bench's stage 4, and a workbook complaint
// shows in red on it; without the bench window neither goes anywhere.
TEST_F(benches_for_program_test, the_rssi_verdict_is_stage_4_and_a_workbook_complaint_is_red_on_the_beacon_bench) {
  benches(true, true, false, false);
  // Every stage is made pending, so a verdict that settled a wrong stage, or more than stage 4,
  // would show in the loop below.
  for (int32_t stage = 0; stage < kBenchStages; ++stage) beacon->bench().pending[size_t(stage)] = true;
  rssi_stage_result(true, true);
  for (int32_t stage = 0; stage < kBenchStages; ++stage)
    EXPECT_EQ(beacon->bench().pending[size_t(stage)], stage != 4) << stage;
  beacon_bench_warn("Results file is locked");
  EXPECT_EQ(beacon->notify_label->text(), "Results file is locked");
  // The style sheet is searched for the colour's name as Qt writes it, "#ff0000", so a style that
  // spelled it "red" would not match.
  EXPECT_TRUE(beacon->notify_label->styleSheet().contains(QColor(Qt::red).name())) << beacon->notify_label->styleSheet().toStdString();

  // Only the registration is dropped. The fixture still owns the window, so its flag and label can
  // be read to prove that nothing arrived.
  set_beacon_bench_window(nullptr);
  // The first verdict cleared this flag; it is raised again so that a second verdict getting
  // through would be noticed.
  beacon->bench().pending[4] = true;
  rssi_stage_result(true, true);
  beacon_bench_warn("Nobody hears this");
  EXPECT_TRUE(beacon->bench().pending[4]);
  EXPECT_EQ(beacon->notify_label->text(), "Results file is locked");
}
