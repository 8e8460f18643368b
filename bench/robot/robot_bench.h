// The robot test bench: the robot selected in the device list is the robot under test; 36
// rows show what is known of it and the result of each test. Thirteen stages run one after
// another: the robot runs its own tests (IMU, motors with currents and lidars, Wi-Fi) on a
// bench-test command and reports them in its payload, the oscilloscope runs the sound and
// omni stages, and the operator answers the camera question. Every result goes into the
// robot workbook and its CSV twin. The window (Tdevices_db_robot_form) shows this model;
// the model knows nothing of widgets. GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/label_content.h"
#include "bench/results/robots_db.h"
#include "bench/robot/robot_bench_links.h"

namespace vz {

constexpr int32_t kRobotStages = 13;

enum robot_bench_row : int32_t {
  rb_date = 0,
  rb_id = 1,
  rb_main_computer = 2,
  rb_odometry = 3,
  rb_lidars_cpu = 4,
  rb_master_rovik = 5,
  rb_slave_rovik = 6,
  rb_address = 7,
  rb_factory = 8,
  rb_type = 9,
  rb_band = 10,
  rb_modem = 11,
  rb_reference = 12,
  rb_battery = 13,
  rb_bus = 14,
  rb_cpu_volts = 15,
  rb_imu = 16,
  rb_omni_left = 17,
  rb_omni_right = 18,
  rb_motor_left = 19,
  rb_motor_right = 20,
  rb_current = 21,
  rb_sonar_left = 22,
  rb_sonar_right = 23,
  rb_speaker_left = 24,
  rb_speaker_right = 25,
  rb_buzzer = 26,
  rb_lidars = 27,
  rb_camera = 30,
  rb_rssi = 33,
  rb_wifi = 35,
};

// The robot's own tests, as the bench-test command names them.
enum robot_test_code : int32_t {
  robot_test_none = 0,
  robot_test_imu = 1,
  robot_test_motors = 2,
  robot_test_speaker_left = 3,
  robot_test_speaker_right = 4,
  robot_test_buzzer = 5,
  robot_test_wifi = 6,
  robot_test_camera = 7,
};

constexpr int32_t kRobotIdle = 0, kRobotRunning = 1, kRobotFinished = 2;
// set_test_mode's kinds.
enum class robot_mode_change { stop, start, go_on, finish };

struct imu_sample {
  float ax, ay, az, gx, gy, gz;
};

// What the window shows of the model besides the rows.
class robot_bench_view {
 public:
  virtual ~robot_bench_view() = default;
  virtual bool shown() = 0;
  virtual void show_notice(const std::string& text, uint32_t colour) = 0;
  virtual void rows_changed() = 0;
  virtual void controls_changed() = 0;
  virtual void start_next_stage_timer() = 0;
  virtual void show_camera_panel(bool on) = 0;
  virtual bool camera_panel_shown() = 0;
  virtual void show_camera_count(const std::string& text) = 0;
  // The last IMU test's samples: "<ax> <ay> <az>" and "<gx> <gy> <gz>" lines.
  virtual void show_imu_samples(const std::vector<std::string>& accel, const std::vector<std::string>& gyro) = 0;
  // The factory and band changed under the controls (a copy from the stored row).
  virtual void settings_changed() = 0;
};

// The verdicts of the robot's own tests, apart from the bench so that they can be checked
// case by case.
struct imu_verdict {
  bool acc_failed = false;
  bool gyro_failed = false;
};
imu_verdict judge_imu(const std::vector<imu_sample>& samples);

struct motors_verdict {
  double left = 0, right = 0;  // ticks per metre
  std::string errors;          // " AngL OdoR ..." or empty
};
motors_verdict judge_motors(int32_t angle1, int32_t left1, int32_t right1, int32_t angle2, int32_t left2,
                            int32_t right2);
// "01 02r 03y ..." from the twelve lidar statuses.
std::string lidars_text(const uint8_t* statuses, int32_t count);
bool lidars_text_passes(const std::string& text);
// "<min> / <avg> / <max> OK|Failed" in amperes.
std::string currents_text(int32_t min_ma, int32_t avg_ma, int32_t max_ma, bool& passed);

class trobot_bench {
 public:
  static constexpr double kNoticeSeconds = 5;
  static constexpr double kLidarSeconds = 30;
  static constexpr int32_t kStopCommands = 10;
  static constexpr int32_t kCameraSeconds = 15;
  static constexpr int32_t kLidarRecords = 10;

  // results: the robot workbook (none in tests that do not keep results).
  trobot_bench(robot_bench_view& view, trb_excel_devices_db* results);

  // ---- Entry points ----
  void refresh_device_row(bool force);
  void fill_identity_rows();
  void stage_result(int32_t stage, bool passed, bool go_on);
  void mark_test_done(int32_t stage);
  bool test_mode_active();
  bool window_shown() { return view_.shown(); }
  // The device the oscilloscope reads in its current stage; -1 none.
  int32_t oscilloscope_device(int32_t oscilloscope_stage);

  // ---- The robot's payload ----
  void add_imu_sample(float ax, float ay, float az, float gx, float gy, float gz);
  void set_motor_currents(int32_t minimum, int32_t maximum, int32_t average);
  void add_motors_record(int32_t step, int32_t angle1, int32_t left1, int32_t right1, int32_t angle2, int32_t left2,
                         int32_t right2, const uint8_t* statuses, int32_t count, int32_t progress);
  void add_lidar_record(const uint8_t* statuses, int32_t count);
  void set_wifi_scan(int32_t rssi, const std::string& name);

  // ---- The window's buttons and timers ----
  void start_all();
  void start_incomplete();
  void stop_test();
  void run_row(int32_t row);
  void camera_answer(bool yes);
  void set_test_mode(robot_mode_change kind);
  int32_t run_next_stage();
  void timer_next_stage();
  void timer1();
  void factory_entered(const std::string& text);
  void band_changed(int32_t index);
  void min_wifi_rssi_changed(int32_t value);
  void on_setup_copy_choice(int32_t option);

  // ---- Printing ----
  // Updates the permission (and the printed-unfinished flag); true when printing is allowed.
  bool update_print_permission();
  bool print_allowed_by_results() const;
  label_content label() const;

  // ---- Rows ----
  bool set_row(int32_t row, const std::string& text, uint32_t colour);
  void set_row_result(bool passed, int32_t row, const std::string& pass_text, const std::string& fail_text);
  void reset_rows();
  void notify(const std::string& text, uint32_t colour);
  void write_row();
  static int32_t stage_of_row(int32_t row);
  std::string band_text() const { return band_index == 0 ? "433 MHz" : "915 MHz"; }

  robot_result_rows rows{};
  std::array<bool, kRobotStages> pending{};
  int32_t test_mode = kRobotIdle;
  int32_t stage = -1;
  int32_t test_code = robot_test_none;
  int32_t progress = -1;  // -1 none
  std::vector<imu_sample> imu_samples;
  int32_t current_min = 0, current_max = 0, current_avg = 0;
  int32_t camera_countdown = 0;
  double lidar_deadline = 0;  // mono seconds; 0 none
  int32_t lidar_countdown = 0;
  bool busy = false;
  double notice_expiry = 0;
  int32_t model = 0;
  bool band_changeable = true;
  bool printed_unfinished = false;
  bool identity_filled = false;  // the Wi-Fi and omni buttons are offered
  std::string factory;
  int32_t band_index = 1;
  // The factory and band of the robot's stored row, as loaded.
  std::string stored_factory, stored_band;
  int32_t min_wifi_rssi = -50;
  // The robot under test.
  bool robot_present = false;
  robot_facts robot;
  std::string identity_text;
  int32_t identity_address = 255;
  int32_t stop_count = 0;
  int32_t ticks = 0;

 private:
  void set_imu_result(bool acc_failed, bool gyro_failed);
  bool set_wheel_rows(const motors_verdict& v);
  void set_current_row();
  void set_lidars_row(const std::string& text);
  void send_robot_test_command();
  void send_robot_test_stop();
  void fill_reference_row();
  void fill_modem_row();
  void fill_id_row(int32_t row, const robot_id_row& id, bool fault);
  void select_stages_of(int32_t row);
  bool precheck(bool needs_beacon);
  void reference_beacon();
  void open_oscilloscope_stage(int32_t s);
  void load_stored_row();

  robot_bench_view& view_;
  trb_excel_devices_db* results_;
};

}  // namespace vz
