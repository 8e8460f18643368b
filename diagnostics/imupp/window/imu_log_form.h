// The IMU log window ("Ultrasound+IMU sensor fusion post-processing"): records the raw IMU
// samples and ultrasound positions of the mobile beacons, saves and loads them as IMU log
// files, calibrates a beacon's gyroscope zero, and runs the post-processing search whose
// tracks it draws on the map. A user view with the everyday controls and a deep view (admin
// mode) with the engine's tuning, the accelerometer calibration and the data grid. Created
// once at start-up; the recording, the channels and a running search survive closing.
#pragma once

#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/accelcal/window/accel_cal_form.h"
#include "diagnostics/imupp/imupp_display.h"
#include "diagnostics/imupp/imupp_intake.h"
#include "diagnostics/imupp/imupp_search.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QTableWidget;
class QTimer;

namespace vz {

class tintedit_wrap;
class tfloatedit_wrap;

// What the window needs of the rest of the program.
class imu_log_host {
 public:
  virtual ~imu_log_host() = default;
  // A new CSV log whose name carries the ending ("_IMU" while recording, "" after).
  virtual void start_new_log(const std::string& ending) = 0;
  // A gyroscope-zero line in the running CSV log.
  virtual void log_gyro_zero(double t, int32_t address, const tvector_3d& zero) = 0;
  // A finished gyroscope calibration: the device's working zero and calibration time, its
  // calibrated flag and its per-address settings.
  virtual void store_gyro_calibration(int32_t address, const tvector_3d& zero, double time) = 0;
  virtual bool device_active(int32_t address) = 0;
  // The selected device's accelerometer zero x, y, z and K x, y, z when it is a mobile beacon.
  virtual std::optional<std::array<double, 6>> selected_acc_calibration() = 0;
  // The accelerometer calibration window, when there is one.
  virtual Taccel_cal_form* accel_calibration_window() = 0;
  // The map window's IMU path: cleared by the window.
  virtual imupp_dot_sink& dots() = 0;
  virtual imupp_post_player& post_player() = 0;
  virtual bool modem_positions_usable() = 0;
  virtual bool admin_mode() = 0;
  // The real-time player's forward and backward counts and smoothing factor for its smoothed
  // law ("RTP forward", "RTP backward", "Smooth K").
  virtual void set_player_counts(int32_t forward, int32_t backward, float smoothing) = 0;
};

class Timu_log_form : public QWidget,
                      public imupp_window_link,
                      public imupp_calibration_link,
                      public accel_calibrate_handler {
  Q_OBJECT
 public:
  // gui: how the search's pacing thread reaches the GUI thread.
  Timu_log_form(imu_log_host& host, imupp_devices_link& devices, imupp_gui_thread& gui, QWidget* parent = nullptr);
  ~Timu_log_form() override;

  // The main menu's item: places and shows the window.
  void open();

  // The live data's feeds.
  void add_imu_sample(const raw_imu& record, int32_t batch_size, int32_t source_tag);
  void imu_batch_done(int32_t batch_size);
  void add_position_fix(const rovik_coordinates& record);
  void schedule_beacons_refresh() { intake_.schedule_beacons_refresh(); }

  // ---- imupp_window_link ----
  const imupp_settings& settings() override;
  void set_acc_calibration(const tvector_3d& offset_mg, const tvector_3d& scale) override;
  imupp_run_state& run_state() override { return run_; }
  int64_t time_cut() override;
  beacon_listing listing(int32_t address) override;
  imupp_dot_sink& dots() override { return host_.dots(); }
  beacon_ticks list_ticks() override;
  imupp_post_player& post_player() override { return host_.post_player(); }
  imu_stage_timing_switch& stage_timings() override { return timing_switch_; }
  bool timing_window_visible() override;
  void save_log_auto() override;
  void save_log_final(bool stopped) override;

  // ---- imupp_calibration_link ----
  void gyro_calibration_sample(const raw_imu& record) override;
  void gyro_scale_step() override {}
  bool acc_calibration_visible() override;
  void acc_calibration_sample(float, float, float, bool) override {}

  // ---- accel_calibrate_handler ----
  void accel_calibration_result(const taccel_cal_class& calibration) override;

  // The handlers, callable by tests.
  void start_stop_record_buttonClick();
  void pause_buttonClick();
  void search_stop_buttonClick();
  void save_buttonClick();
  void save_and_close_buttonClick();
  void load_buttonClick();
  void clear_buttonClick() { clear_recording(); }
  void calibrate_gyro_buttonClick();
  void save_cal_buttonClick();
  // The tracks drawn anew from the channels' recordings; "IMU+US simple" does it once in
  // the simple combination.
  void redraw_tracks();
  void imu_us_buttonClick();
  void mode_buttonClick();
  void user_mode_buttonClick();
  void Timer100Timer();
  void Timer1Timer();
  void log_scrollChange();

  // The window's operations.
  void clear_recording();
  bool processing_active() const;
  std::string log_name(int32_t kind) const;
  bool save_log_main(const std::string& file_name);
  // Loads a file; false when it does not exist (the operator was told).
  bool load_log(const std::string& file_name);
  void update_record_button();
  void update_pause_button();
  void apply_samples_auto();
  void update_gyro_panel();
  void refresh_mode_button();
  // Time-out of a running gyroscope calibration against `now` (mono seconds).
  void check_gyro_calibration_timeout(double now);

  bool recording() const { return intake_.recording; }
  bool paused() const { return intake_.paused; }
  const std::vector<timu_log_item>& samples() const { return intake_.samples; }
  timu_log_intake& intake() { return intake_; }
  imupp_search& search() { return *search_; }
  const std::string& log_folder() const { return log_folder_; }
  void set_log_folder(const std::string& folder);
  bool saved() const { return saved_; }
  int32_t bad_lines() const { return bad_lines_; }
  imu_stage_timings& stage_timing_store() { return timing_store_; }
  // The post-processing timing window's visibility, and its opening from the deep view's
  // "Timings" button (a search records its stage timings only while that window shows).
  std::function<bool()> timing_window_shown;
  std::function<void()> open_timing_window;

  QPushButton* start_stop_record_button = nullptr;
  QLabel* update_label = nullptr;
  QPushButton* search_stop_button = nullptr;
  QLabel* progress_label = nullptr;
  QProgressBar* progress_search = nullptr;
  QLabel* update_search_label = nullptr;
  QLabel* search_finished_label = nullptr;
  QCheckBox* us_track_check = nullptr;
  QCheckBox* final_imu_track_check = nullptr;
  QLabel* gyro_cal_label = nullptr;
  QTableWidget* gyro_cal_grid = nullptr;
  QPushButton* calibrate_gyro_button = nullptr;
  QWidget* no_imu_data_info = nullptr;
  QListWidget* beacons_listbox = nullptr;
  QPushButton* load_button = nullptr;
  QPushButton* save_button1 = nullptr;
  QPushButton* save_and_close_button = nullptr;
  QPushButton* close_button1 = nullptr;
  QPushButton* mode_button = nullptr;
  QWidget* panel_user = nullptr;
  QWidget* panel_deep = nullptr;
  // Deep view.
  QLineEdit* samples_num_edit = nullptr;
  QCheckBox* number_of_samples_auto_check = nullptr;
  QPushButton* clear_button = nullptr;
  QPushButton* pause_button = nullptr;
  QPushButton* save_button = nullptr;
  QPushButton* close_button = nullptr;
  QPushButton* user_mode_button = nullptr;
  QLabel* samples_label = nullptr;
  QLabel* max_time_label = nullptr;
  QLineEdit* imu_time_shift_edit = nullptr;
  QLineEdit* us_time_shift_edit = nullptr;
  QLineEdit* branch_us_points_edit = nullptr;
  QLineEdit* max_search_edit = nullptr;
  QLineEdit* best_search_edit = nullptr;
  QLineEdit* start_max_search_edit = nullptr;
  QLineEdit* start_best_search_edit = nullptr;
  QLineEdit* rtp_backward_edit = nullptr;
  QLineEdit* rtp_forward_edit = nullptr;
  QPushButton* imu_us_button = nullptr;
  QCheckBox* change_pos_check = nullptr;
  QCheckBox* change_v_check = nullptr;
  QCheckBox* change_ang_check = nullptr;
  QLineEdit* pos_sigma_edit = nullptr;
  QCheckBox* madgwick_check = nullptr;
  QLineEdit* m_beta_edit = nullptr;
  QLineEdit* smooth_k_edit = nullptr;
  QLineEdit* speed_n_edit = nullptr;
  QLineEdit* ang_sigma_edit = nullptr;
  QLineEdit* v_sigma_edit = nullptr;
  QLineEdit* kus_edit = nullptr;
  QLineEdit* static_np_edit = nullptr;
  QLineEdit* static_sigma_edit = nullptr;
  QComboBox* branches_mode_combo = nullptr;
  QCheckBox* imu_track_check = nullptr;
  QCheckBox* rtp_track_check = nullptr;
  QCheckBox* show_acc_check = nullptr;
  QCheckBox* show_cur_case_check = nullptr;
  QCheckBox* auto_continue_check = nullptr;
  QCheckBox* xy_only_check = nullptr;
  QCheckBox* multi_imu_mode_check = nullptr;
  QCheckBox* smooth_jumps_check = nullptr;
  QPushButton* save_cal_button = nullptr;
  QPushButton* timings_button = nullptr;
  QTableWidget* acal_grid = nullptr;
  QPushButton* calibrate_acc_button = nullptr;
  QPushButton* calibrate_gyro_scale_button = nullptr;
  QComboBox* gyro_scale_axis_combo = nullptr;
  QTableWidget* log_grid = nullptr;
  QScrollBar* grid_scrollbar = nullptr;
  QScrollBar* log_scroll = nullptr;

 protected:
  // The file dialogs and questions; tests answer them. Empty: cancelled.
  virtual std::string choose_save_file(const std::string& folder, const std::string& name);
  virtual std::string choose_load_file(const std::string& folder);
  virtual bool confirm_overwrite(const std::string& file_name);
  virtual void tell_file_not_found(const std::string& file_name);
  void closeEvent(QCloseEvent* event) override;

 private:
  void build_user_view();
  void build_deep_view();
  void init_grid_titles();
  void read_settings_from_controls();
  void show_acc_calibration();
  void store_acc_calibration();
  void load_acc_calibration();
  void show_gyro_zero(int32_t address);
  void end_gyro_calibration();
  void apply_status(const imupp_search_status& status);
  void rebuild_beacons_list();
  void paint_beacons_list();
  void redraw_final_tracks();
  void show_counters();
  void sync_scrollbars();

  imu_log_host& host_;
  imupp_devices_link& devices_;
  imupp_settings settings_;
  imupp_run_state run_;
  imu_stage_timings timing_store_;
  imu_stage_timing_switch timing_switch_;
  imupp_track_display display_;
  timu_log_intake intake_;
  std::unique_ptr<imupp_search> search_;
  QTimer* timer100_ = nullptr;
  QTimer* timer1_ = nullptr;
  std::vector<std::unique_ptr<tintedit_wrap>> int_wraps_;
  std::vector<std::unique_ptr<tfloatedit_wrap>> float_wraps_;
  tintedit_wrap* samples_num_wrap_ = nullptr;
  tintedit_wrap* imu_shift_wrap_ = nullptr;
  tintedit_wrap* us_shift_wrap_ = nullptr;
  tintedit_wrap* rtp_backward_wrap_ = nullptr;
  tintedit_wrap* rtp_forward_wrap_ = nullptr;
  tfloatedit_wrap* smooth_k_wrap_ = nullptr;
  void pass_player_counts();
  std::string log_folder_;
  bool saved_ = false;
  bool first_opening_ = true;
  bool placed_ = false;
  bool first_acc_tick_ = true;
  bool scroll_guard_ = false;
  int32_t bad_lines_ = 0;
  double record_start_time_ = 0;
  // Gyroscope zero calibration.
  struct gyro_calibration {
    int32_t address = 0;
    int32_t count = 0;
    double started = 0;  // mono seconds
    std::array<double, 3> sums{};
    double shown_until = 0;  // mono seconds; 0 none
  } gyro_;
  std::array<double, 3> acc_zero_{}, acc_k_{1, 1, 1};
  std::array<bool, 256> search_excluded_{};
};

// The data grid's shaded columns (raw and computed values), body rows only.
bool imu_log_grid_shaded(int32_t column, int32_t row);

// The window, looked up at every call: none before start-up made it.
using imu_log_window_getter = Timu_log_form* (*)();

}  // namespace vz
