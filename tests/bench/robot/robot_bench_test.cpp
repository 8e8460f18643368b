// The robot bench's verdicts on what the robot reports of its own tests, its stage
// sequence, its stop commands, the camera and lidar time-outs and the label, with the
// device list and the oscilloscope as small fakes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/strings/string_table.h"
#include "base/settings/global_params.h"
#include "base/state/global_state.h"
#include "base/util/mono_clock.h"
#include "bench/robot/robot_bench.h"

using namespace vz;

namespace {

// White marks two different outcomes in these tests: a stage that ended without a result ("Not
// executed"), and a lidar test that completed with at least one nonzero status. A check for "not
// green" therefore can't stand in for a check for red.
constexpr uint32_t kGreen = kResultGreen, kRed = kResultRed, kWhite = kResultWhite;

class fake_devices : public robot_bench_devices_stand_in {
 public:
  // Handed out afresh by selected(), so a test can edit this struct halfway through. The rows keep
  // their old texts until the bench is told to read the facts again.
  robot_facts facts;
  bool usb = false;
  std::optional<int32_t> beacon = 12;
  std::vector<int> sent;  // the codes of the bench-test commands, in order
  robot_facts selected() override { return facts; }
  bool on_usb(int32_t) override { return usb; }
  std::optional<int32_t> first_beacon_address() override { return beacon; }
  // Address 12 matches the default `beacon` above, so the bench can turn the first beacon's
  // address into the text "BEAC12". Other addresses give nullopt.
  std::optional<std::string> cpu_text_at(int32_t a) override {
    if (a == 12) return std::string("BEAC12");
    return std::nullopt;
  }
  // Each command counts as delivered and the address is dropped, so tests judge the bench by which
  // codes it sent and how often. Code 0 is the stop command.
  bool send_test_command(int32_t, uint8_t code) override {
    sent.push_back(code);
    return true;
  }
  int count(int code) const { return int(std::count(sent.begin(), sent.end(), code)); }
};

class fake_windows : public robot_bench_windows_stand_in {
 public:
  std::vector<robot_oscilloscope_stage> opened;
  int32_t reference = -1;
  // Opening a window just records the stage and returns. No result follows by itself, so a test
  // that wants the stage to end must call stage_result() on the bench.
  void open_oscilloscope(const robot_oscilloscope_stage& s) override { opened.push_back(s); }
  // A fixed reading that can be recognised in the rows: the picture name becomes a stage row's
  // text, and -61 appears as "-61 dBm" in the RSSI row.
  robot_oscilloscope_reading oscilloscope() override { return {"picture.png", -61}; }
  int32_t reference_address() override { return reference; }
  void set_reference_address(int32_t a) override { reference = a; }
};

class fake_view : public robot_bench_view {
 public:
  bool visible = true;
  bool camera = false;
  int next_stage_starts = 0;
  std::string notice;
  std::vector<std::string> accel, gyro;
  bool shown() override { return visible; }
  void show_notice(const std::string& text, uint32_t) override { notice = text; }
  void rows_changed() override {}
  void controls_changed() override {}
  // Counts the request without running a timer. The bench therefore stays between two stages until
  // the test calls timer_next_stage() itself.
  void start_next_stage_timer() override { ++next_stage_starts; }
  void show_camera_panel(bool on) override { camera = on; }
  bool camera_panel_shown() override { return camera; }
  void show_camera_count(const std::string&) override {}
  void show_imu_samples(const std::vector<std::string>& a, const std::vector<std::string>& g) override {
    accel = a;
    gyro = g;
  }
  void settings_changed() override {}
};

// The baseline that SetUp gives each test. The lidars' computer has its second flag false, which
// makes its row read "no data" in red while the other two computers show their ids in hex. Address
// 7 is also the first argument of the motors records fed in below.
robot_facts kubrel2_robot() {
  robot_facts f;
  f.selected_is_robot = true;
  f.awake = true;
  f.cpu_text = "A1B2C3";
  f.address = 7;
  f.model = 1;
  f.main_computer = {true, true, 0x112233};
  f.odometry = {true, true, 0x445566};
  f.lidars = {true, false, 0};
  f.kubrel2_payload = true;
  f.battery_volts = 12.4;
  f.bus_volts = 5.0;
  f.cpu_volts = 3.3;
  return f;
}

}  // namespace

class robot_bench_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The notices come from the string table, which a test run alone has not built yet.
    if (string_entry_count() == 0) build_string_table();
    // The links are global, so they are cleared before the fakes go in. They must point at the
    // fakes, and the facts must be set, before refresh_device_row() below reads them.
    reset_robot_bench_links();
    robot_bench_links().devices = &devices;
    robot_bench_links().windows = &windows;
    gparams().test_factory = "K";
    gparams().test_band = 1;
    set_interface_mode_value(0);
    // Time moves when a test changes `now`, so a 30 s time-out takes no real waiting. The lambda
    // captures the fixture, which is why TearDown has to clear the hook before the fixture is
    // destroyed.
    mono_clock_hook() = [this] { return now; };
    devices.facts = kubrel2_robot();
    bench = std::make_unique<trobot_bench>(view, nullptr);
    // Fills the identity rows from the facts and leaves the test rows at "not tested". Several
    // tests rely on these starting texts without making a further call.
    bench->refresh_device_row(true);
  }
  void TearDown() override {
    mono_clock_hook() = {};
    set_interface_mode_value(0);
    // The links hold raw pointers to members of this fixture. Left in place, they would dangle
    // once the fixture is gone and the next test could reach dead objects.
    reset_robot_bench_links();
  }
  const robot_result_row& row(int r) const { return bench->rows[size_t(r)]; }
  // Ten IMU samples from a base, each axis stepping so that none is frozen.
  void feed_imu(std::array<float, 6> base, std::array<float, 6> step = {1, 1, 1, 0.5f, 0.5f, 0.5f}) {
    // Ten samples are what the IMU stage waits for: the tenth brings the verdict and sets
    // test_code back to none. With fewer, the row would have no verdict to check.
    for (int i = 0; i < 10; ++i) {
      std::array<float, 6> s{};
      for (size_t k = 0; k < 6; ++k) s[k] = base[k] + step[k] * float(i);
      bench->add_imu_sample(s[0], s[1], s[2], s[3], s[4], s[5]);
    }
  }
  // Starting a row sends no command yet. The first one goes out on the next timer1() call, so
  // tests that count commands tick the bench by hand.
  void start_row(int r) { bench->run_row(r); }

  // In seconds. The start value is arbitrary, since the tests depend on differences alone.
  double now = 1000;
  fake_devices devices;
  fake_windows windows;
  fake_view view;
  // Declared last so that it is destroyed first: the bench works on `view` by reference, and the
  // fakes above must outlive it.
  std::unique_ptr<trobot_bench> bench;
};

// The expected texts also fix the formats: address 7 is padded to "007", the battery has one
// decimal and the processor voltage two, so 3.3 reads "3.30". The reference row gets "BEAC12" by
// way of the first beacon's address, 12, as the windows fake starts with its reference at -1.
TEST_F(robot_bench_test, the_identity_rows_and_voltages_come_from_the_robot) {
  EXPECT_EQ(row(rb_id).text, "A1B2C3");
  EXPECT_EQ(row(rb_address).text, "007");
  EXPECT_EQ(row(rb_main_computer).text, "112233");
  EXPECT_EQ(row(rb_lidars_cpu).text, "no data");
  EXPECT_EQ(row(rb_lidars_cpu).colour, kRed);
  EXPECT_EQ(row(rb_type).text, "Robot Kubrel-2");
  EXPECT_EQ(row(rb_band).text, "915 MHz");
  EXPECT_EQ(row(rb_reference).text, "BEAC12");
  EXPECT_EQ(row(rb_reference).state, 1);
  EXPECT_EQ(row(rb_battery).text, "12.4");
  EXPECT_EQ(row(rb_cpu_volts).text, "3.30");
  EXPECT_EQ(row(rb_cpu_volts).colour, kGreen);

  // A battery of exactly 0 V was not measured; out of range fails.
  devices.facts.battery_volts = 0;
  devices.facts.bus_volts = 5.6;
  // Changing the facts does not touch the rows; this call reads them again and judges them anew.
  bench->fill_identity_rows();
  EXPECT_EQ(row(rb_battery).text, "not measured");
  EXPECT_EQ(row(rb_battery).colour, kRed);
  EXPECT_EQ(row(rb_bus).colour, kRed);
}

TEST_F(robot_bench_test, imu_verdicts) {
  struct imu_case {
    const char* what;
    std::array<float, 6> base;
    std::array<float, 6> step;
    const char* text;
  };
  // Sample i is base + i * step, with i from 0 to 9. X acceleration from 495 runs to 504: its mean
  // of 499.5 is within 500, yet the case fails, so single samples count. Gyro x from 18 in steps
  // of 0.5 first passes 20 at the sixth sample, 20.5. Gyro z has no such limit, as 150 to 240
  // passes, but it must still change from sample to sample. A zero step makes an axis frozen.
  const imu_case cases[] = {
      {"good", {10, -10, 1000, 1, -1, 30}, {1, 1, 1, 0.5f, 0.5f, 0.5f}, "Acc OK   Gyro OK"},
      {"z accel one sample below 500 mg", {10, -10, 491, 1, -1, 30}, {1, 1, 1, 0.5f, 0.5f, 0.5f},
       "Acc failed   Gyro OK"},
      {"x accel beyond 500 mg", {495, -10, 1000, 1, -1, 30}, {1, 1, 1, 0.5f, 0.5f, 0.5f}, "Acc failed   Gyro OK"},
      {"frozen accel axis", {10, -10, 1000, 1, -1, 30}, {0, 1, 1, 0.5f, 0.5f, 0.5f}, "Acc failed   Gyro OK"},
      {"gyro z far beyond 20 dps passes", {10, -10, 1000, 1, -1, 150}, {1, 1, 1, 0.5f, 0.5f, 10}, "Acc OK   Gyro OK"},
      {"gyro x beyond 20 dps", {10, -10, 1000, 18, -1, 30}, {1, 1, 1, 0.5f, 0.5f, 0.5f}, "Acc OK   Gyro failed"},
      {"frozen gyro z", {10, -10, 1000, 1, -1, 30}, {1, 1, 1, 0.5f, 0.5f, 0}, "Acc OK   Gyro failed"},
      {"both", {10, -10, 1600, 1, -1, 30}, {1, 1, 1, 0.5f, 0.5f, 0}, "Acc failed   Gyro failed"},
  };
  for (const imu_case& c : cases) {
    SCOPED_TRACE(c.what);
    start_row(rb_imu);
    ASSERT_EQ(bench->test_code, robot_test_imu);
    feed_imu(c.base, c.step);
    EXPECT_EQ(row(rb_imu).text, c.text);
    const bool passed = std::string(c.text) == "Acc OK   Gyro OK";
    EXPECT_EQ(row(rb_imu).colour, passed ? kGreen : kRed);
    EXPECT_EQ(row(rb_imu).state, passed ? 1 : 0);
    EXPECT_EQ(bench->test_code, robot_test_none);
    // Clears a pass left by this case, so that the next case's state comes from its own samples.
    bench->rows[rb_imu].state = 0;
  }
  // The samples shown: one line each, rounded halves to even.
  ASSERT_EQ(view.accel.size(), 10u);
  EXPECT_EQ(view.accel[0], "10 -10 1600");
}

TEST_F(robot_bench_test, samples_arriving_with_no_test_running_are_ignored) {
  feed_imu({10, -10, 1000, 1, -1, 30});
  EXPECT_EQ(row(rb_imu).text, "not tested");
  bench->add_motors_record(7, 360, -4477, 4477, -360, 4477, -4477, nullptr, 0, 100);
  EXPECT_EQ(row(rb_motor_left).text, "not tested");
}

TEST_F(robot_bench_test, motors_verdicts) {
  struct motors_case {
    const char* what;
    // For the first turn, angle 360, the left wheel should count down and the right one up; the
    // second turn, -360, reverses both. The faulty cases break one of these signs or the size of
    // the counts.
    std::array<int32_t, 6> values;  // angle1, left1, right1, angle2, left2, right2
    const char* left;
    const char* right;
  };
  // P = 720 / 360 * pi / 4 = 1.5708 m for a full turn each way.
  const motors_case cases[] = {
      {"good", {360, -4477, 4477, -360, 4477, -4477}, "5700 OK", "5700 OK"},
      {"a 0.38 difference", {360, -3927, 2670, -360, 3927, -2670}, "5000  HighD", "3400  HighD"},
      {"the all-zero record", {0, 0, 0, 0, 0, 0}, "0  NoPath", "0  NoPath"},
      {"left turned the wrong way", {-360, -4477, 4477, -360, 4477, -4477}, "5700  AngL", "5700  AngL"},
      {"odometers the wrong way", {360, 4477, -4477, -360, 4477, -4477}, "5700  OdoL OdoR", "5700  OdoL OdoR"},
      {"too few ticks", {360, -500, 500, -360, 500, -500}, "637  LowT", "637  LowT"},
      {"too many ticks", {360, -8000, 8000, -360, 8000, -8000}, "10186  HighT", "10186  HighT"},
  };
  // The number in each text is a wheel's ticks over both turns divided by P: (4477 + 4477) /
  // 1.5708 = 5700, and (500 + 500) / 1.5708 = 637. In the difference case the wheels give 5000 and
  // 3400, and 1600 over their mean of 4200 is 0.38. A wrong sign leaves the number at 5700 and
  // adds a mark instead. The all-zero record has no path to divide by, so it gets a text of its
  // own.
  for (const motors_case& c : cases) {
    SCOPED_TRACE(c.what);
    start_row(rb_motor_left);
    ASSERT_EQ(bench->test_code, robot_test_motors);
    // Currents go in before the record, because the record ends the test.
    bench->set_motor_currents(100, 1500, 600);
    const auto& v = c.values;
    bench->add_motors_record(7, v[0], v[1], v[2], v[3], v[4], v[5], nullptr, 0, 100);
    EXPECT_EQ(row(rb_motor_left).text, c.left);
    EXPECT_EQ(row(rb_motor_right).text, c.right);
    const bool passed = std::string(c.left).find("OK") != std::string::npos;
    EXPECT_EQ(row(rb_motor_left).colour, passed ? kGreen : kRed);
    EXPECT_EQ(row(rb_motor_right).state, passed ? 1 : 0);
    // A passed motors test also passes the IMU.
    EXPECT_EQ(row(rb_imu).text == "Acc OK   Gyro OK", passed);
    EXPECT_EQ(bench->test_code, robot_test_none);
    // Without this, the IMU text written by the passing first case would still be there in the
    // failing cases, where the check expects it to be absent.
    for (robot_result_row& r : bench->rows) r = robot_result_row{};
  }
}

TEST_F(robot_bench_test, a_repeated_motors_result_still_rewrites_both_wheel_rows) {
  // The second run gives exactly the same numbers as the first. If the bench skipped writing a
  // result equal to the last one, the wheel rows would stay at their progress text.
  for (int run = 0; run < 2; ++run) {
    start_row(rb_motor_left);
    EXPECT_EQ(row(rb_motor_left).text, "Testing...");
    bench->timer1();  // the command goes out and the rows show the progress
    EXPECT_EQ(row(rb_motor_right).text, "Executing 0 %");
    bench->add_motors_record(7, 360, -4477, 4477, -360, 4477, -4477, nullptr, 0, 100);
    EXPECT_EQ(row(rb_motor_left).text, "5700 OK");
    EXPECT_EQ(row(rb_motor_right).text, "5700 OK");
  }
}

TEST_F(robot_bench_test, current_verdicts) {
  struct current_case {
    int32_t min, avg, max;
    const char* text;
  };
  // Values are in milliamperes and shown in amperes, so 640 reads 0.640. The limits themselves
  // pass: a minimum of 10 and a maximum of 3000 are OK, while 9 and 3001 fail.
  const current_case cases[] = {
      {120, 640, 1800, "0.120 / 0.640 / 1.800 OK"},
      {10, 640, 3000, "0.010 / 0.640 / 3.000 OK"},
      {9, 640, 1800, "0.009 / 0.640 / 1.800 Failed"},
      {120, 640, 3001, "0.120 / 0.640 / 3.001 Failed"},
  };
  for (const current_case& c : cases) {
    SCOPED_TRACE(c.text);
    start_row(rb_motor_left);
    // The argument order is minimum, maximum, average, whereas the row shows minimum, average,
    // maximum. Swapping the last two would still compile.
    bench->set_motor_currents(c.min, c.max, c.avg);
    bench->add_motors_record(7, 360, -4477, 4477, -360, 4477, -4477, nullptr, 0, 100);
    EXPECT_EQ(row(rb_current).text, c.text);
    EXPECT_EQ(row(rb_current).colour, std::string(c.text).ends_with("OK") ? kGreen : kRed);
  }
}

TEST_F(robot_bench_test, lidar_texts_and_colours) {
  struct lidar_case {
    std::array<uint8_t, 12> statuses;
    const char* text;
    uint32_t colour;
  };
  // Each status belongs to the lidar numbered by its position, counted from 1, so {0, 1, 3, ...}
  // gives "02r" and "03y". Status 2 adds "o", and 255 adds "r" just as 1 does. Status 7 adds no
  // letter but still costs the row its green, so the colour can't be worked out from the text.
  const lidar_case cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "01 02 03 04 05 06 07 08 09 10 11 12 ", kGreen},
      {{0, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "01 02r 03y 04 05 06 07 08 09 10 11 12 ", kWhite},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, "01 02 03 04 05 06 07 08 09 10 11 12o ", kWhite},
      {{255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}, "01r 02 03 04 05 06 07 08 09 10 11 12 ", kWhite},
  };
  for (const lidar_case& c : cases) {
    SCOPED_TRACE(c.text);
    start_row(rb_lidars);
    EXPECT_EQ(row(rb_lidars).text, "Testing...");
    // Each record adds 10 %, and the tenth replaces the progress with the verdict.
    for (int i = 0; i < 9; ++i) bench->add_lidar_record(c.statuses.data(), 12);
    EXPECT_EQ(row(rb_lidars).text, "Testing 90%");
    bench->add_lidar_record(c.statuses.data(), 12);
    EXPECT_EQ(row(rb_lidars).text, c.text);
    EXPECT_EQ(row(rb_lidars).colour, c.colour);
    EXPECT_EQ(row(rb_lidars).state, c.colour == kGreen ? 1 : 0);
  }
}

TEST_F(robot_bench_test, lidar_records_that_do_not_come_within_30_s_leave_the_stage_not_executed) {
  start_row(rb_lidars);
  const std::array<uint8_t, 12> good{};
  for (int i = 0; i < 4; ++i) bench->add_lidar_record(good.data(), 12);
  // The stage and its four records all happened at 1000, so 1029 is still within the 30 s and the
  // progress stays. The next step, to 1030.5, goes past it.
  now += 29;
  bench->timer1();
  EXPECT_EQ(row(rb_lidars).text, "Testing 40%");
  now += 1.5;
  bench->timer1();
  EXPECT_EQ(row(rb_lidars).text, "Not executed");
  EXPECT_EQ(row(rb_lidars).colour, kWhite);
  EXPECT_TRUE(bench->pending[9]);  // no result: the sequence stops here
  // A fifth record after the time-out must neither revive the progress text nor count towards a
  // verdict.
  bench->add_lidar_record(good.data(), 12);
  EXPECT_EQ(row(rb_lidars).text, "Not executed");
}

TEST_F(robot_bench_test, wifi_verdicts) {
  start_row(rb_wifi);
  bench->set_wifi_scan(-48, "bench-ap");
  EXPECT_EQ(row(rb_wifi).text, "-48 dBm: bench-ap");
  EXPECT_EQ(row(rb_wifi).colour, kGreen);
  start_row(rb_wifi);
  bench->set_wifi_scan(-30, "");
  EXPECT_EQ(row(rb_wifi).text, "no Wi-Fi networks");
  EXPECT_EQ(row(rb_wifi).colour, kRed);
}

TEST_F(robot_bench_test, stop_test_during_the_imu_stage_sends_ten_stops_over_five_seconds) {
  start_row(rb_imu);
  bench->timer1();
  // The IMU command is repeated on each tick while the stage waits for samples, hence two after
  // two ticks. The camera command below goes out once.
  bench->timer1();
  EXPECT_EQ(devices.count(robot_test_imu), 2);
  EXPECT_EQ(row(rb_imu).text, "Executing 0 %");
  bench->stop_test();
  EXPECT_EQ(row(rb_imu).text, "Not executed");
  EXPECT_EQ(row(rb_imu).colour, kWhite);
  // More ticks than the ten stops need, which shows that the stops end by themselves and that the
  // test command is not sent again.
  for (int i = 0; i < 14; ++i) bench->timer1();  // 7 s of ticks
  EXPECT_EQ(devices.count(0), 10);
  EXPECT_EQ(devices.count(robot_test_imu), 2);
  // A sample that comes late is not taken.
  feed_imu({10, -10, 1000, 1, -1, 30});
  EXPECT_EQ(row(rb_imu).text, "Not executed");
}

TEST_F(robot_bench_test, the_camera_question_answers_no_after_15_s_without_the_operator) {
  start_row(rb_camera);
  EXPECT_TRUE(view.camera);
  EXPECT_EQ(row(rb_camera).text, "Testing...");
  bench->timer1();
  EXPECT_EQ(devices.count(robot_test_camera), 1);  // sent once, then the operator answers
  // With the tick above this makes 29. The clock stands still here, so this time-out counts ticks
  // of half a second, unlike the lidar one, which follows the clock.
  for (int i = 0; i < 28; ++i) bench->timer1();
  EXPECT_EQ(row(rb_camera).text, "Testing...");
  bench->timer1();  // the 30th half second
  EXPECT_EQ(row(rb_camera).text, "failed");
  EXPECT_EQ(row(rb_camera).colour, kRed);
  EXPECT_FALSE(view.camera);
  EXPECT_EQ(devices.count(robot_test_camera), 1);

  // The answer is accepted with no tick in between, and a pass replaces the earlier failure.
  start_row(rb_camera);
  bench->camera_answer(true);
  EXPECT_EQ(row(rb_camera).text, "OK");
  EXPECT_EQ(row(rb_camera).state, 1);
}

TEST_F(robot_bench_test, the_oscilloscope_stages_refuse_without_a_reference_beacon_or_over_usb) {
  devices.usb = true;
  start_row(rb_sonar_left);
  EXPECT_EQ(view.notice, "Beacon connected via USB. For oscilloscope connect modem instead beacon.");
  EXPECT_TRUE(windows.opened.empty());
  // A refused stage stays pending, because a notice is not a result.
  EXPECT_TRUE(bench->pending[4]);
  devices.usb = false;
  devices.beacon.reset();
  start_row(rb_speaker_left);
  EXPECT_EQ(view.notice, "Wake reference beacon. It is required for oscilloscope test");
  // The sonar needs no reference beacon.
  start_row(rb_sonar_right);
  // Exactly one window in total, so neither of the two refused stages above opened one.
  ASSERT_EQ(windows.opened.size(), 1u);
  EXPECT_EQ(windows.opened[0].title, "robot_A1B2C3 RIGHT SONAR");
  EXPECT_EQ(windows.opened[0].picture_prefix, "robot_A1B2C3_sonar_right_");
  EXPECT_EQ(row(rb_sonar_right).text, "Testing...");
  // This changes the text alone; the pass and the picture name come with stage_result() below.
  bench->mark_test_done(5);
  EXPECT_EQ(row(rb_sonar_right).text, "Test done");
  bench->stage_result(5, true, false);
  EXPECT_EQ(row(rb_sonar_right).text, "picture.png");
  EXPECT_EQ(row(rb_sonar_right).state, 1);
}

TEST_F(robot_bench_test, a_full_run_goes_stage_by_stage_and_incomplete_tests_schedule_only_what_is_left) {
  // The run starts at stage 0, the IMU. After each result the bench waits for timer_next_stage(),
  // so the calls below alternate between giving a result and moving on.
  bench->start_all();
  EXPECT_EQ(bench->test_code, robot_test_imu);
  feed_imu({10, -10, 1000, 1, -1, 30});
  bench->timer_next_stage();
  EXPECT_EQ(windows.opened.back().title, "robot_A1B2C3 LEFT OMNI");
  bench->stage_result(1, true, true);
  EXPECT_EQ(row(rb_rssi).text, "-61 dBm");
  EXPECT_EQ(row(rb_omni_left).state, 1);
  bench->timer_next_stage();
  bench->stage_result(2, true, true);
  bench->timer_next_stage();
  EXPECT_EQ(bench->test_code, robot_test_motors);
  bench->set_motor_currents(100, 1500, 600);
  bench->add_motors_record(7, 360, -4477, 4477, -360, 4477, -4477, nullptr, 0, 100);
  // Stages 4 to 8 get their results straight from the test, in order. The timer call has to come
  // first, since it is what makes stage s the running one.
  for (int s = 4; s <= 8; ++s) {
    bench->timer_next_stage();
    bench->stage_result(s, true, true);
  }
  // The motors test brought the lidars' statuses along: their stage passed with it.
  EXPECT_EQ(row(rb_lidars).text, "01 02 03 04 05 06 07 08 09 10 11 12 ");
  EXPECT_FALSE(bench->pending[9]);
  bench->timer_next_stage();
  EXPECT_TRUE(view.camera);
  bench->camera_answer(true);
  bench->timer_next_stage();
  bench->set_wifi_scan(-48, "bench-ap");
  bench->timer_next_stage();
  EXPECT_EQ(bench->test_mode, kRobotFinished);
  // Permission comes here with interface mode 0, because the run is finished; the serial number
  // line then carries no extra mark.
  EXPECT_TRUE(bench->update_print_permission());
  EXPECT_EQ(bench->label().lines[2], "S/N: A1B2C3");
  EXPECT_EQ(bench->label().lines[1], "915");

  // The Wi-Fi row failed: only it is run again; the rows never filled schedule nothing.
  bench->rows[rb_wifi].state = 0;
  bench->start_incomplete();
  EXPECT_EQ(bench->test_code, robot_test_wifi);
  // Stage 12 is the Wi-Fi test. The stage number is streamed so that a failure tells which flag
  // was wrong.
  for (int s = 0; s < kRobotStages; ++s) EXPECT_EQ(bench->pending[size_t(s)], s == 12) << s;
}

TEST_F(robot_bench_test, an_unfinished_robot_prints_only_in_interface_mode_2_with_its_mark) {
  // No test has been run and SetUp left the interface mode at 0, so printing is refused. Mode 2
  // lifts that, and the label then shows " A" after the serial number.
  EXPECT_FALSE(bench->update_print_permission());
  set_interface_mode_value(2);
  EXPECT_TRUE(bench->update_print_permission());
  EXPECT_EQ(bench->label().lines[2], "S/N: A1B2C3 A");
  EXPECT_EQ(bench->label().lines[0], "Robot Kubrel-2");
}
