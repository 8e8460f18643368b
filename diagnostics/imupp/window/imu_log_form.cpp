/*
 * Shows the controls for recording IMU samples, searching a track through them and saving or
 * loading the result. Samples and fixes pass straight to the intake, which holds the recording,
 * while the search owns the channels with their final tracks. A 100 ms timer carries the state of
 * both into the widgets and a 1 s timer watches the calibrations, so nothing is refreshed until
 * open() starts them. The search and display code calls back into the window for settings, ticks
 * and the time cut, and those answers are read from the controls at that moment.
 */
#include "diagnostics/imupp/window/imu_log_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>

#include "app/widgets/caption_updater.h"
#include "app/widgets/edit_wrappers.h"
#include "app/widgets/file_dialogs.h"
#include "base/settings/global_params.h"
#include "base/settings/settings_writer.h"
#include "base/strings/string_ids.h"
#include "base/strings/string_table.h"
#include "base/util/data_folders.h"
#include "base/util/date_time.h"
#include "base/util/message_dlg.h"
#include "base/util/mono_clock.h"
#include "diagnostics/imupp/imupp_preprocess.h"
#include "diagnostics/imupp/window/imu_log_file.h"

namespace vz {

namespace {

// The zero is the mean of this many samples. The two times below are compared with differences of
// mono_now: how long a calibration may run before it is given up, and how long a finished one
// stays announced in the beacon list.
constexpr int kGyroCalibrationSamples = 100;
constexpr double kGyroCalibrationTimeout = 5.0;
constexpr double kGyroCalibratedShown = 3.0;
// One more than the titles below: the last column, index 38, gets an empty title cell, and
// init_grid_titles tests for it so that it never reads past the array.
constexpr int kLogGridColumns = 39;

const char* const kLogGridTitles[kLogGridColumns - 1] = {
    "Time mech,ms", "Time sys,ms", "Ax_r,mg",   "Ay_r,mg",   "Az_r,mg",   "Key Frame", "Ay_c,mg",   "Az_c,mg",
    "Agx,mg",       "Agy,mg",      "Agz,mg",    "Ax-g,mg",   "Ay-g,mg",   "Az-g,mg",   "Gx_r,dps",  "Gy_r,dps",
    "Gz_r,dps",     "Gx_c,dps",    "Gy_c,dps",  "Gz_c,dps",  "AngX,deg",  "AngY,deg",  "AngZ,deg",  "Us x,m",
    "Us y,m",       "Us z,m",      "UsVx,m/s",  "UsVy,m/s",  "UsVz,m/s",  "IMUVx,m/s", "IMUVy,m/s", "IMUVz,m/s",
    "RTP x,m",      "RTP y,m",     "RTP z,m",   "RTPVx,m/s", "RTPVy,m/s", "RTPVz,m/s"};

QString qs(const std::string& s) { return QString::fromStdString(s); }

QString colour_sheet(const char* fg, const char* bg) {
  return QStringLiteral("QLabel { color: %1; background: %2; font-weight: bold; padding: 2px; }").arg(fg, bg);
}

// nearbyint follows the current rounding mode, by default halves to the even number: 12.5 gives
// "12" and 13.5 gives "14". Going through an integer also keeps a small negative value such as
// -0.4 from showing as "-0".
std::string rounded_text(double v) { return std::to_string(int64_t(std::nearbyint(v))); }

// The first failing condition decides the colour: grey for a device without IMU capability, red
// when it sends no IMU data, yellow when its gyroscope is not calibrated, green when all three
// hold. paint_beacons_list relies on this exact yellow to choose black text.
QColor list_colour(const imupp_device_view& d) {
  if (!d.imu_capable) return QColor(0x80, 0x80, 0x80);
  if (!d.sends_imu_data) return QColor(0xFF, 0x00, 0x00);
  if (!d.gyro_calibrated) return QColor(0xFF, 0xFF, 0x00);
  return QColor(0x00, 0xC0, 0x00);
}

// Makes a folder ready for a file name to be appended directly. An empty folder stays empty,
// because adding '/' would turn a relative name into one at the root of the file system.
std::string with_separator(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

// Shades alternate groups of three columns below the title row. The groups are 2-4, 8-10, 14-16,
// 20-22, 26-28 and 32-34, so column 4 is shaded in row 1 and column 5 is not.
bool imu_log_grid_shaded(int32_t column, int32_t row) {
  if (row == 0) return false;
  for (const int32_t first : {2, 8, 14, 20, 26, 32})
    if (column >= first && column <= first + 2) return true;
  return false;
}

// The search takes references to this window and its display, so it is created while the widgets
// do not exist yet. The user view has to be built before the deep view, whose last steps set up
// tables of both, and clear_recording can run only after both, since it writes to the grid and the
// labels. The timers are only prepared here; open() starts them.
Timu_log_form::Timu_log_form(imu_log_host& host, imupp_devices_link& devices, imupp_gui_thread& gui, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint),
      host_(host),
      devices_(devices),
      display_(*this),
      intake_(*this, devices, *this),
      search_(std::make_unique<imupp_search>(*this, display_, gui)) {
  setObjectName("Timu_log_form");
  timing_switch_.store = &timing_store_;
  const global_params& p = gparams();
  intake_.gyro_scale = {p.gyro_k_x, p.gyro_k_y, p.gyro_k_z};
  log_folder_ = with_separator(logs_folder());

  auto* root = new QVBoxLayout(this);
  panel_user = new QWidget(this);
  panel_user->setObjectName("panel_user");
  panel_deep = new QWidget(this);
  panel_deep->setObjectName("panel_deep");
  root->addWidget(panel_user);
  root->addWidget(panel_deep);
  build_user_view();
  build_deep_view();
  panel_deep->hide();
  // The window is made before the string table may be filled; the captions follow it.
  bind_caption(this, s_mf_menu_imu_log);
  bind_caption(close_button, s_gen_close_h);

  timer100_ = new QTimer(this);
  timer100_->setInterval(100);
  connect(timer100_, &QTimer::timeout, this, [this] { Timer100Timer(); });
  timer1_ = new QTimer(this);
  timer1_->setInterval(1000);
  connect(timer1_, &QTimer::timeout, this, [this] { Timer1Timer(); });

  clear_recording();
  update_record_button();
  refresh_mode_button();
}

// The calibration window holds a hook to this window from open() on. It is taken back first, so
// that no calibration result can arrive at a window that is half destroyed.
Timu_log_form::~Timu_log_form() {
  if (Taccel_cal_form* acc = host_.accel_calibration_window()) acc->clear_calibrate_hook();
  // The search's thread posts steps onto this window: it goes first.
  search_.reset();
}

// Widgets that share a row use `row`, and the last one of the row uses `row++`, so a new widget
// has to keep that order or the following rows shift. Qt's parent ownership deletes the widgets
// with the panel.
void Timu_log_form::build_user_view() {
  auto* g = new QGridLayout(panel_user);
  int row = 0;
  auto button = [&](const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), panel_user);
    b->setObjectName(name);
    return b;
  };
  auto label = [&](const char* name, const QString& text, const QString& sheet = {}) {
    auto* l = new QLabel(text, panel_user);
    l->setObjectName(name);
    if (!sheet.isEmpty()) l->setStyleSheet(sheet);
    return l;
  };
  start_stop_record_button = button("start_stop_record_button", "Start log record");
  update_label = label("update_label", "0", colour_sheet("white", "#808000"));
  g->addWidget(start_stop_record_button, row, 0);
  g->addWidget(update_label, row++, 1);
  search_stop_button = button("search_stop_button", "Search track");
  update_search_label = label("update_search_label", "0", colour_sheet("white", "#800080"));
  g->addWidget(search_stop_button, row, 0);
  g->addWidget(update_search_label, row++, 1);
  progress_label = label("progress_label", "Not searching");
  progress_search = new QProgressBar(panel_user);
  progress_search->setObjectName("progress_search");
  progress_search->setRange(0, 100);
  g->addWidget(progress_label, row, 0);
  g->addWidget(progress_search, row++, 1);
  search_finished_label = label("search_finished_label", "Search finished", colour_sheet("white", "#008000"));
  search_finished_label->hide();
  g->addWidget(search_finished_label, row++, 0, 1, 2);
  us_track_check = new QCheckBox("Show ultrasonic track", panel_user);
  us_track_check->setObjectName("us_track_check");
  us_track_check->setChecked(true);
  final_imu_track_check = new QCheckBox("Show IMU track", panel_user);
  final_imu_track_check->setObjectName("final_imu_track_check");
  final_imu_track_check->setChecked(true);
  g->addWidget(us_track_check, row, 0);
  g->addWidget(final_imu_track_check, row++, 1);
  // redraw_final_tracks only adds drawings, so the old dots have to be cleared first or a track
  // that was just switched off would stay on the map.
  for (QCheckBox* c : {us_track_check, final_imu_track_check})
    connect(c, &QCheckBox::toggled, this, [this] {
      host_.dots().clear_dots();
      redraw_final_tracks();
    });

  gyro_cal_label = label("gyro_cal_label", {});
  gyro_cal_grid = new QTableWidget(3, 2, panel_user);
  gyro_cal_grid->setObjectName("gyro_cal_grid");
  calibrate_gyro_button = button("calibrate_gyro_button", "Calibrate");
  g->addWidget(gyro_cal_label, row++, 0, 1, 2);
  g->addWidget(gyro_cal_grid, row, 0);
  g->addWidget(calibrate_gyro_button, row++, 1);
  connect(calibrate_gyro_button, &QPushButton::clicked, this, [this] { calibrate_gyro_buttonClick(); });

  no_imu_data_info = new QWidget(panel_user);
  no_imu_data_info->setObjectName("no_imu_data_info");
  auto* memo = new QPlainTextEdit(no_imu_data_info);
  memo->setReadOnly(true);
  memo->setStyleSheet("QPlainTextEdit { color: white; background: red; }");
  memo->setPlainText(
      "No IMU data from this beacon.\nAmong other things, check:\n1. RHU is connected via USB to this PC\n"
      "2. Beacon is on the same radio channel and profile as its RHU ");
  (new QVBoxLayout(no_imu_data_info))->addWidget(memo);
  no_imu_data_info->hide();
  g->addWidget(no_imu_data_info, row++, 0, 1, 2);

  g->addWidget(label("beacons_list_label", "Beacons list"), row++, 0, 1, 2);
  beacons_listbox = new QListWidget(panel_user);
  beacons_listbox->setObjectName("beacons_listbox");
  QFont fixed("Monospace");
  fixed.setStyleHint(QFont::TypeWriter);
  beacons_listbox->setFont(fixed);
  g->addWidget(beacons_listbox, row++, 0, 1, 2);
  // The row is -1 when nothing is selected, and then the address becomes -1 as well. A listed
  // beacon whose device no longer exists is also treated as no selection. The address has to be
  // settled before the calls below, because the gyroscope panel reads it.
  connect(beacons_listbox, &QListWidget::currentRowChanged, this, [this](int r) {
    intake_.selected_index = r;
    intake_.selected_address = r >= 0 && r < int(intake_.beacon_items.size()) ? intake_.beacon_items[size_t(r)].address
                                                                              : -1;
    if (intake_.selected_address >= 0 && !devices_.device_exists(intake_.selected_address))
      intake_.selected_address = -1;
    update_gyro_panel();
    paint_beacons_list();
    host_.dots().clear_dots();
    redraw_final_tracks();
  });
  // Qt sends itemChanged for a new text or colour too, not just for the tick. Comparing the tick
  // with the stored one lets those pass without a redraw.
  connect(beacons_listbox, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    const int r = beacons_listbox->row(item);
    if (r < 0 || r >= int(intake_.beacon_items.size())) return;
    const bool ticked = item->checkState() == Qt::Checked;
    imupp_beacon_item& b = intake_.beacon_items[size_t(r)];
    if (b.ticked == ticked) return;
    b.ticked = ticked;
    // The tick is remembered by address outside the list, because a rebuild makes new items and
    // sets their ticks from this table. The mask keeps the index within 0 to 255.
    search_excluded_[size_t(b.address & 255)] = !ticked;
    paint_beacons_list();
    host_.dots().clear_dots();
    redraw_final_tracks();
  });

  load_button = button("load_button", "Load");
  save_button1 = button("save_button1", "Save");
  save_and_close_button = button("save_and_close_button", "Save and close");
  close_button1 = button("close_button1", "Close");
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {load_button, save_button1, save_and_close_button, close_button1}) buttons->addWidget(b);
  g->addLayout(buttons, row++, 0, 1, 2);
  mode_button = button("mode_button", "Deep mode");
  mode_button->hide();
  g->addWidget(mode_button, row++, 0);

  connect(start_stop_record_button, &QPushButton::clicked, this, [this] { start_stop_record_buttonClick(); });
  connect(search_stop_button, &QPushButton::clicked, this, [this] { search_stop_buttonClick(); });
  connect(load_button, &QPushButton::clicked, this, [this] { load_buttonClick(); });
  connect(save_button1, &QPushButton::clicked, this, [this] { save_buttonClick(); });
  connect(save_and_close_button, &QPushButton::clicked, this, [this] { save_and_close_buttonClick(); });
  connect(close_button1, &QPushButton::clicked, this, [this] { close(); });
  connect(mode_button, &QPushButton::clicked, this, [this] { mode_buttonClick(); });
}

// Fields whose wrapper pointer is kept are read through the wrapper, in change callbacks or when a
// file is loaded. The other fields are read as text by read_settings_from_controls, so their
// wrapper is created and then only held in a vector.
void Timu_log_form::build_deep_view() {
  auto* g = new QGridLayout(panel_deep);
  int row = 0;
  // Puts the caption in `column` and the field in the next one, and leaves `row` alone so that a
  // second pair can go beside it at column 2. The caller moves to the next row itself.
  auto edit_row = [&](const char* name, const char* caption, int column = 0) {
    auto* e = new QLineEdit(panel_deep);
    e->setObjectName(name);
    e->setMaximumWidth(70);
    g->addWidget(new QLabel(caption, panel_deep), row, column);
    g->addWidget(e, row, column + 1);
    return e;
  };
  // The window owns the wrappers through unique_ptr, so the raw pointer returned here stays valid
  // while the vector grows and moves its elements.
  auto int_wrap = [&](QLineEdit* e, int32_t lo, int32_t hi, int32_t value, std::function<void()> change = {}) {
    int_wraps_.push_back(std::make_unique<tintedit_wrap>(e, false, nullptr, s_rp_num, lo, hi, value, change));
    return int_wraps_.back().get();
  };
  auto float_wrap = [&](QLineEdit* e, float lo, float hi, float value, int32_t decimals,
                        std::function<void()> change = {}) {
    float_wraps_.push_back(
        std::make_unique<tfloatedit_wrap>(e, false, nullptr, s_rp_num, lo, hi, value, decimals, change));
    return float_wraps_.back().get();
  };
  auto check = [&](const char* name, const char* caption, bool on) {
    auto* c = new QCheckBox(caption, panel_deep);
    c->setObjectName(name);
    c->setChecked(on);
    return c;
  };
  auto button = [&](const char* name, const char* text) {
    auto* b = new QPushButton(text, panel_deep);
    b->setObjectName(name);
    return b;
  };

  samples_num_edit = edit_row("samples_num_edit", "Number of samples");
  samples_num_wrap_ = int_wrap(samples_num_edit, 100, 6000, 3000, [this] { intake_.samples_limit = samples_num_wrap_->value(); });
  number_of_samples_auto_check = check("number_of_samples_auto_check", "auto", true);
  g->addWidget(number_of_samples_auto_check, row++, 2);
  connect(number_of_samples_auto_check, &QCheckBox::toggled, this, [this] { apply_samples_auto(); });

  clear_button = button("clear_button", "Clear");
  pause_button = button("pause_button", "Pause");
  save_button = button("save_button", "Save");
  close_button = button("close_button", "");
  user_mode_button = button("user_mode_button", "User mode");
  g->addWidget(clear_button, row, 0);
  g->addWidget(pause_button, row, 1);
  g->addWidget(save_button, row, 2);
  g->addWidget(close_button, row, 3);
  g->addWidget(user_mode_button, row++, 4);
  connect(clear_button, &QPushButton::clicked, this, [this] { clear_buttonClick(); });
  connect(pause_button, &QPushButton::clicked, this, [this] { pause_buttonClick(); });
  connect(save_button, &QPushButton::clicked, this, [this] { save_buttonClick(); });
  connect(close_button, &QPushButton::clicked, this, [this] { close(); });
  connect(user_mode_button, &QPushButton::clicked, this, [this] { user_mode_buttonClick(); });

  samples_label = new QLabel("0", panel_deep);
  samples_label->setObjectName("samples_label");
  max_time_label = new QLabel(panel_deep);
  max_time_label->setObjectName("max_time_label");
  g->addWidget(samples_label, row, 0);
  g->addWidget(max_time_label, row++, 1, 1, 3);

  imu_time_shift_edit = edit_row("imu_time_shift_edit", "IMU shift, ms");
  imu_shift_wrap_ = int_wrap(imu_time_shift_edit, -300, 300, -5, [this] { intake_.imu_time_shift = imu_shift_wrap_->value(); });
  us_time_shift_edit = edit_row("us_time_shift_edit", "US shift, ms", 2);
  // No change callback is needed here: load_log asks for the value at the moment it reads a file.
  // The IMU shift beside it is different, since the intake keeps its own copy.
  us_shift_wrap_ = int_wrap(us_time_shift_edit, -300, 3000, 20);
  ++row;
  rtp_backward_edit = edit_row("rtp_backward_edit", "RTP backward");
  rtp_backward_wrap_ = int_wrap(rtp_backward_edit, 0, 20, 0, [this] { pass_player_counts(); });
  rtp_forward_edit = edit_row("rtp_forward_edit", "RTP forward", 2);
  rtp_forward_wrap_ = int_wrap(rtp_forward_edit, 0, 20, 5, [this] { pass_player_counts(); });
  imu_us_button = button("imu_us_button", "IMU+US simple");
  connect(imu_us_button, &QPushButton::clicked, this, [this] { imu_us_buttonClick(); });
  g->addWidget(imu_us_button, row++, 4);
  branch_us_points_edit = edit_row("branch_us_points_edit", "US points");
  int_wrap(branch_us_points_edit, 2, 30, 4);
  branches_mode_combo = new QComboBox(panel_deep);
  branches_mode_combo->setObjectName("branches_mode_combo");
  branches_mode_combo->addItems({"A", "S", "A+S"});
  branches_mode_combo->setCurrentIndex(2);
  g->addWidget(branches_mode_combo, row++, 2);
  max_search_edit = edit_row("max_search_edit", "Max search");
  int_wrap(max_search_edit, 10, 1000, 200);
  best_search_edit = edit_row("best_search_edit", "Best search", 2);
  int_wrap(best_search_edit, 1, 1000, 50);
  ++row;
  start_max_search_edit = edit_row("start_max_search_edit", "Start max search");
  int_wrap(start_max_search_edit, 10, 1000, 200);
  start_best_search_edit = edit_row("start_best_search_edit", "Start best search", 2);
  int_wrap(start_best_search_edit, 1, 1000, 500);
  ++row;
  change_pos_check = check("change_pos_check", "Pos", true);
  change_v_check = check("change_v_check", "V", true);
  change_ang_check = check("change_ang_check", "Ang", true);
  g->addWidget(change_pos_check, row, 0);
  g->addWidget(change_v_check, row, 1);
  g->addWidget(change_ang_check, row++, 2);
  pos_sigma_edit = edit_row("pos_sigma_edit", "Pos sigma", 2);
  float_wrap(pos_sigma_edit, -360, 360, 0.01f, 3);
  ++row;
  v_sigma_edit = edit_row("v_sigma_edit", "V sigma");
  float_wrap(v_sigma_edit, -360, 360, 0.1f, 3);
  ang_sigma_edit = edit_row("ang_sigma_edit", "Ang sigma", 2);
  float_wrap(ang_sigma_edit, -360, 360, 0.3f, 2);
  ++row;
  kus_edit = edit_row("kus_edit", "K US");
  float_wrap(kus_edit, -360, 360, 1.0f, 2);
  madgwick_check = check("madgwick_check", "Madgwick", false);
  g->addWidget(madgwick_check, row, 2);
  m_beta_edit = new QLineEdit(panel_deep);
  m_beta_edit->setObjectName("m_beta_edit");
  m_beta_edit->setMaximumWidth(70);
  g->addWidget(m_beta_edit, row++, 3);
  float_wrap(m_beta_edit, 0, 999, 0.1f, 3);
  smooth_k_edit = edit_row("smooth_k_edit", "Smooth K");
  smooth_k_wrap_ = float_wrap(smooth_k_edit, 0, 1, 0.9f, 3, [this] { pass_player_counts(); });
  speed_n_edit = edit_row("speed_n_edit", "Speed NP", 2);
  int_wrap(speed_n_edit, 2, 1000, 2);
  ++row;
  static_np_edit = edit_row("static_np_edit", "Np");
  int_wrap(static_np_edit, 1, 100, 8);
  static_sigma_edit = edit_row("static_sigma_edit", "Sigma, g", 2);
  float_wrap(static_sigma_edit, 0, 0.1f, 0.005f, 3);
  ++row;

  imu_track_check = check("imu_track_check", "Show IMU track", false);
  rtp_track_check = check("rtp_track_check", "Show RTP track", true);
  show_acc_check = check("show_acc_check", "Show acceleration vector", false);
  show_cur_case_check = check("show_cur_case_check", "Show current case", false);
  auto_continue_check = check("auto_continue_check", "Auto continue", true);
  xy_only_check = check("xy_only_check", "XY only", false);
  multi_imu_mode_check = check("multi_imu_mode_check", "Multi IMU track", true);
  smooth_jumps_check = check("smooth_jumps_check", "Jumps smoothing", true);
  // Lays the check boxes out four to a row. With eight boxes the last one also closes its row, so
  // `row` already points at an empty one. With a count that is not a multiple of four, the buttons
  // below would land on top of the last boxes unless `row` is advanced first.
  int column = 0;
  for (QCheckBox* c : {imu_track_check, rtp_track_check, show_acc_check, show_cur_case_check, auto_continue_check,
                       xy_only_check, multi_imu_mode_check, smooth_jumps_check}) {
    g->addWidget(c, row, column);
    if (++column == 4) {
      column = 0;
      ++row;
    }
  }

  save_cal_button = button("save_cal_button", "Save cal");
  connect(save_cal_button, &QPushButton::clicked, this, [this] { save_cal_buttonClick(); });
  g->addWidget(save_cal_button, row, 0);
  calibrate_gyro_scale_button = button("calibrate_gyro_scale_button", "Scale");
  g->addWidget(calibrate_gyro_scale_button, row, 1);
  gyro_scale_axis_combo = new QComboBox(panel_deep);
  gyro_scale_axis_combo->setObjectName("gyro_scale_axis_combo");
  gyro_scale_axis_combo->addItems({"X", "Y", "Z"});
  g->addWidget(gyro_scale_axis_combo, row, 2);
  timings_button = button("timings_button", "Timings");
  connect(timings_button, &QPushButton::clicked, this, [this] {
    // The callback is optional. Calling an empty std::function would throw, hence the test.
    if (open_timing_window) open_timing_window();
  });
  g->addWidget(timings_button, row++, 3);
  // The button is a toggle. The first press clears the recording, so that collecting starts with
  // no earlier samples, and locks the axis for as long as the collecting lasts. The second press
  // cancels and unlocks the axis.
  connect(calibrate_gyro_scale_button, &QPushButton::clicked, this, [this] {
    if (!intake_.gyro_scale_collecting) {
      intake_.gyro_scale_collecting = true;
      clear_recording();
      calibrate_gyro_scale_button->setText("Cal cancel");
      gyro_scale_axis_combo->setEnabled(false);
    } else {
      intake_.gyro_scale_collecting = false;
      calibrate_gyro_scale_button->setText("Cal Gyro Scale");
      gyro_scale_axis_combo->setEnabled(true);
    }
  });

  g->addWidget(new QLabel("Accelerometer calibration", panel_deep), row++, 0, 1, 2);
  acal_grid = new QTableWidget(6, 2, panel_deep);
  acal_grid->setObjectName("acal_grid");
  calibrate_acc_button = button("calibrate_acc_button", " Calibrate ");
  connect(calibrate_acc_button, &QPushButton::clicked, this, [this] {
    if (Taccel_cal_form* acc = host_.accel_calibration_window()) acc->open();
  });
  g->addWidget(acal_grid, row, 0, 1, 2);
  g->addWidget(calibrate_acc_button, row++, 2);

  log_grid = new QTableWidget(2, kLogGridColumns, panel_deep);
  log_grid->setObjectName("log_grid");
  log_grid->horizontalHeader()->hide();
  log_grid->verticalHeader()->hide();
  grid_scrollbar = new QScrollBar(Qt::Vertical, panel_deep);
  grid_scrollbar->setObjectName("grid_scrollbar");
  log_scroll = new QScrollBar(Qt::Horizontal, panel_deep);
  log_scroll->setObjectName("log_scroll");
  connect(log_scroll, &QScrollBar::valueChanged, this, [this] { log_scrollChange(); });
  auto* grid_row = new QHBoxLayout;
  grid_row->addWidget(log_grid);
  grid_row->addWidget(grid_scrollbar);
  g->addLayout(grid_row, row++, 0, 1, 5);
  g->addWidget(log_scroll, row++, 0, 1, 5);

  for (QCheckBox* c : {imu_track_check, rtp_track_check, show_acc_check})
    connect(c, &QCheckBox::toggled, this, [this] { redraw_tracks(); });
  // Touches the tables of both views, so it has to come after the last of them is created.
  init_grid_titles();
  // All three wrappers exist by now, so this call gives the host the starting values: 5 forward, 0
  // backward and a factor of 0.9.
  pass_player_counts();
}

// Smooths each channel's primary fixes and then runs its pass, in the same order as
// log_scrollChange. It works on the channels that exist, so before a search or a load has made
// some it does nothing.
void Timu_log_form::redraw_tracks() {
  for (auto& ch : search_->channels) {
    smooth_fixes(*ch, imu_fix_source::primary);
    run_pass(*ch);
  }
}

// One redraw in the simple combination of IMU and ultrasound; the flag never outlives it,
// even when the redraw throws.
void Timu_log_form::imu_us_buttonClick() {
  struct simple_run {
    imupp_run_state& run;
    ~simple_run() { run.simple_mode = false; }
  } guard{run_};
  run_.simple_mode = true;
  redraw_tracks();
}

// The real-time player's smoothed law reads the window's counts and smoothing factor.
void Timu_log_form::pass_player_counts() {
  // The three wrappers are created one after another and each has this method as its change
  // callback. Until the last one exists there is no complete set to pass on.
  if (!rtp_forward_wrap_ || !rtp_backward_wrap_ || !smooth_k_wrap_) return;
  host_.set_player_counts(rtp_forward_wrap_->value(), rtp_backward_wrap_->value(), float(smooth_k_wrap_->value()));
}

// Can be run again at any time, because setItem deletes the cell it replaces. clear_recording
// depends on that to bring back the shaded cells it has removed.
void Timu_log_form::init_grid_titles() {
  for (QTableWidget* t : {gyro_cal_grid, acal_grid}) {
    t->horizontalHeader()->hide();
    t->verticalHeader()->hide();
    t->verticalHeader()->setDefaultSectionSize(17);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  }
  gyro_cal_grid->horizontalHeader()->setDefaultSectionSize(71);
  acal_grid->horizontalHeader()->setDefaultSectionSize(68);
  const char* gyro_titles[] = {"Gx zero", "Gy zero", "Gz zero"};
  for (int r = 0; r < 3; ++r) gyro_cal_grid->setItem(r, 0, new QTableWidgetItem(gyro_titles[r]));
  const char* acc_titles[] = {"Ax zero", "Ay zero", "Az zero", "Ax K", "Ay K", "Az K"};
  for (int r = 0; r < 6; ++r) acal_grid->setItem(r, 0, new QTableWidgetItem(acc_titles[r]));
  log_grid->horizontalHeader()->setDefaultSectionSize(45);
  for (int c = 0; c < kLogGridColumns; ++c) {
    // Columns 0 and 1 are 60 pixels wide, 2 to 13 are 35, and the rest are 45.
    log_grid->setColumnWidth(c, c < 2 ? 60 : c <= 13 ? 35 : 45);
    log_grid->setItem(0, c, new QTableWidgetItem(c < kLogGridColumns - 1 ? kLogGridTitles[c] : ""));
    // The raw and computed columns are shaded below the titles.
    for (int r = 1; r < log_grid->rowCount(); ++r)
      if (imu_log_grid_shaded(c, r)) {
        auto* cell = new QTableWidgetItem;
        cell->setBackground(QColor(0xF0, 0xF0, 0xF0));
        log_grid->setItem(r, c, cell);
      }
  }
}

// Also serves to bring back a window that is already open or minimized. The recording is cleared
// at the first opening only, so samples survive closing and reopening the window.
void Timu_log_form::open() {
  const QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
  // Places the window near the main one at the first opening, and again when the two are on
  // different screens. Otherwise it stays where the operator left it.
  if (main && (!placed_ || main->screen() != screen())) move(main->x() + 200, main->y() + 100);
  placed_ = true;
  // closeEvent takes the hook away, so each opening has to set it again.
  if (Taccel_cal_form* acc = host_.accel_calibration_window()) acc->set_calibrate_hook(this);
  if (first_opening_) {
    clear_recording();
    first_opening_ = false;
  }
  intake_.paused = false;
  update_pause_button();
  update_record_button();
  apply_samples_auto();
  timer100_->start();
  timer1_->start();
  load_acc_calibration();
  refresh_mode_button();
  update_gyro_panel();
  if (isMinimized())
    showNormal();
  else
    show();
  raise();
}

// Closing stops the refreshing but leaves the recording flag and the search as they are. Samples
// reach the intake through add_imu_sample and not through the timers, so closing the window is not
// a way to stop a recording.
void Timu_log_form::closeEvent(QCloseEvent* event) {
  timer100_->stop();
  timer1_->stop();
  host_.dots().clear_dots();
  if (Taccel_cal_form* acc = host_.accel_calibration_window()) acc->clear_calibrate_hook();
  event->accept();
}

// The button that leads to the deep view is visible in admin mode only. The mode is asked for when
// the window is built and at each opening, so a change made while the window is open shows at the
// next one.
void Timu_log_form::refresh_mode_button() { mode_button->setVisible(host_.admin_mode()); }

void Timu_log_form::mode_buttonClick() {
  panel_deep->show();
  panel_user->hide();
}

void Timu_log_form::user_mode_buttonClick() {
  panel_deep->hide();
  panel_user->show();
}

// ---- The engine's view of the window ----

void Timu_log_form::read_settings_from_controls() {
  // Text that is not a number, such as an empty field, gives the fallback. The fallbacks repeat
  // the starting values set in build_deep_view, so a default that changes there has to change here
  // too.
  auto int_of = [](QLineEdit* e, int32_t fallback) {
    bool ok = false;
    const int v = e->text().toInt(&ok);
    return ok ? v : fallback;
  };
  auto float_of = [](QLineEdit* e, double fallback) {
    bool ok = false;
    const double v = e->text().toDouble(&ok);
    return ok ? v : fallback;
  };
  // Only fields that have a control are overwritten. The accelerometer offset and scale in the
  // same structure come from set_acc_calibration and have to survive each reading.
  imupp_settings& s = settings_;
  s.multi_imu_mode = multi_imu_mode_check->isChecked();
  s.xy_only = xy_only_check->isChecked();
  s.branch_us_points = int_of(branch_us_points_edit, 4);
  s.kus = float_of(kus_edit, 1.0);
  // currentIndex is -1 when the combo has no selection. The clamp turns that into the first mode,
  // so the cast gets one of the three indexes 0 to 2.
  s.branches_mode = branch_mode(std::clamp(branches_mode_combo->currentIndex(), 0, 2));
  s.imu_track = imu_track_check->isChecked();
  s.show_current_case = show_cur_case_check->isChecked();
  s.final_imu_track = final_imu_track_check->isChecked();
  s.us_track = us_track_check->isChecked();
  s.rtp_track = rtp_track_check->isChecked();
  s.show_acceleration = show_acc_check->isChecked();
  s.static_np = int_of(static_np_edit, 8);
  s.static_sigma = float_of(static_sigma_edit, 0.005);
  s.start_max_search = int_of(start_max_search_edit, 200);
  s.start_best_search = int_of(start_best_search_edit, 500);
  s.max_search = int_of(max_search_edit, 200);
  s.best_search = int_of(best_search_edit, 50);
  s.ang_sigma = float_of(ang_sigma_edit, 0.3);
  s.v_sigma = float_of(v_sigma_edit, 0.1);
  s.auto_continue = auto_continue_check->isChecked();
  s.smooth_jumps = smooth_jumps_check->isChecked();
}

// Returns a reference to the one member that the next call refills, so a caller that needs a
// steady set has to copy it. Because widgets are read here, it may be called on the GUI thread
// only.
const imupp_settings& Timu_log_form::settings() {
  read_settings_from_controls();
  return settings_;
}

void Timu_log_form::set_acc_calibration(const tvector_3d& offset_mg, const tvector_3d& scale) {
  settings_.acc_offset_mg = offset_mg;
  settings_.acc_scale = scale;
}

// The scroll bar's position chooses the cut in the recording. A position of -1 stands for a bar
// that has not been built yet.
int64_t Timu_log_form::time_cut() { return imu_time_cut(intake_.samples, log_scroll ? log_scroll->value() : -1); }

// An unticked beacon is reported as unticked even when it is the selected one; selection counts
// only among ticked beacons. An address without a list item gives not_listed.
beacon_listing Timu_log_form::listing(int32_t address) {
  for (const imupp_beacon_item& b : intake_.beacon_items)
    if (b.address == address) {
      if (!b.ticked) return beacon_listing::unticked;
      return address == intake_.selected_address ? beacon_listing::ticked_selected : beacon_listing::ticked;
    }
  return beacon_listing::not_listed;
}

beacon_ticks Timu_log_form::list_ticks() {
  beacon_ticks t;
  for (const imupp_beacon_item& b : intake_.beacon_items) {
    ++t.listed;
    if (b.ticked) ++t.ticked;
  }
  return t;
}

bool Timu_log_form::timing_window_visible() { return timing_window_shown && timing_window_shown(); }

// ---- Recording ----

void Timu_log_form::clear_recording() {
  // Row 0 holds the titles and is left out. Setting a null item deletes the cell together with its
  // shading, which is why init_grid_titles has to run again below.
  for (int r = 1; r < log_grid->rowCount(); ++r)
    for (int c = 0; c < log_grid->columnCount(); ++c) log_grid->setItem(r, c, nullptr);
  intake_.set_sample_count(0);
  intake_.clear_devices_has_samples();
  for (auto& c : search_->channels) c->position = c->velocity = {};
  init_grid_titles();
  show_counters();
}

bool Timu_log_form::processing_active() const { return search_->busy(); }

void Timu_log_form::update_record_button() {
  start_stop_record_button->setText(intake_.recording ? "STOP LOG RECORDING" : "Start log record");
  pause_button->setEnabled(intake_.recording);
  // A pause has no meaning without a recording. Clearing it here keeps the next recording from
  // starting paused, with a "Continue" caption left over from the previous one.
  if (!intake_.recording) {
    intake_.paused = false;
    update_pause_button();
  }
}

void Timu_log_form::update_pause_button() { pause_button->setText(intake_.paused ? "Continue" : "Pause"); }

void Timu_log_form::pause_buttonClick() {
  intake_.paused = !intake_.paused;
  update_pause_button();
}

// In automatic mode the field is read-only and emptied, and show_counters then uses it to display
// the number of samples. Going back to manual mode writes the wrapper's own value over that
// display. The intake is given the limit in both modes.
void Timu_log_form::apply_samples_auto() {
  intake_.samples_auto = number_of_samples_auto_check->isChecked();
  samples_num_wrap_->set_read_only(intake_.samples_auto);
  if (intake_.samples_auto)
    samples_num_edit->clear();
  else
    samples_num_wrap_->set_value(samples_num_wrap_->value());
  intake_.samples_limit = samples_num_wrap_->value();
}

// The order at the start matters: the old samples go before the flag lets new ones in, and the new
// log is opened before the gyroscope zeros are written, so that they land in it. All zero lines
// carry the same start time. Stopping switches to a log with an empty name suffix.
void Timu_log_form::start_stop_record_buttonClick() {
  search_finished_label->hide();
  progress_label->show();
  if (!intake_.recording) {
    clear_recording();
    intake_.recording = true;
    update_record_button();
    host_.dots().clear_dots();
    host_.start_new_log("_IMU");
    record_start_time_ = now_local_days();
    for (const imupp_device_view& d : devices_.devices())
      host_.log_gyro_zero(record_start_time_, d.address, devices_.gyro_zero(d.address));
  } else {
    intake_.recording = false;
    update_record_button();
    record_start_time_ = 0;
    host_.start_new_log("");
  }
}

void Timu_log_form::add_imu_sample(const raw_imu& record, int32_t batch_size, int32_t source_tag) {
  intake_.add_imu_sample(record, batch_size, source_tag);
}

void Timu_log_form::imu_batch_done(int32_t batch_size) { intake_.imu_batch_done(batch_size); }

void Timu_log_form::add_position_fix(const rovik_coordinates& record) { intake_.add_position_fix(record); }

// A counter text that is still empty is shown as "0". The sample count is not written into the
// edit field while it has the focus, so it cannot overwrite what the operator is typing.
void Timu_log_form::show_counters() {
  update_label->setText(qs(intake_.update_label.text.empty() ? "0" : intake_.update_label.text));
  samples_label->setText(qs(intake_.samples_label.text.empty() ? "0" : intake_.samples_label.text));
  update_search_label->setText(qs(intake_.update_search_label.text.empty() ? "0" : intake_.update_search_label.text));
  if (intake_.samples_auto && !samples_num_edit->hasFocus())
    samples_num_edit->setText(QString::number(int(intake_.samples.size())));
}

// Changing a range can move the value, and both changes make Qt emit valueChanged. Without the
// guard, the 100 ms refresh would start log_scrollChange and with it a full pass over the
// channels, though nobody had moved the bar.
void Timu_log_form::sync_scrollbars() {
  if (scroll_guard_) return;
  scroll_guard_ = true;
  grid_scrollbar->setRange(0, intake_.scroll_max);
  log_scroll->setRange(0, intake_.scroll_max);
  log_scroll->setValue(intake_.scroll_position);
  scroll_guard_ = false;
}

// Runs for moves by the operator, since sync_scrollbars holds the guard during its own. The guard
// is held here too, so a position change during the passes cannot start them again, and the local
// structure releases it even when a pass throws.
void Timu_log_form::log_scrollChange() {
  if (scroll_guard_) return;
  scroll_guard_ = true;
  struct release {
    bool& flag;
    ~release() { flag = false; }
  } released{scroll_guard_};
  for (auto& c : search_->channels) {
    smooth_fixes(*c, imu_fix_source::primary);
    run_pass(*c);
  }
  max_time_label->setText(QString::number(qlonglong(time_cut())));
}

// ---- Search ----

void Timu_log_form::search_stop_buttonClick() {
  search_finished_label->hide();
  progress_label->show();
  search_->search_stop_button_click(intake_.samples);
}

// The finished label and the progress label take turns: one is visible exactly when the other is
// hidden.
void Timu_log_form::apply_status(const imupp_search_status& st) {
  search_stop_button->setEnabled(st.search_button_enabled);
  search_stop_button->setText(qs(st.search_button_caption));
  start_stop_record_button->setEnabled(st.record_button_enabled);
  progress_label->setText(qs(st.progress_text));
  // QProgressBar ignores a value outside its range, so without the clamp a progress of 101 would
  // leave the bar where it was and not show it full.
  progress_search->setValue(std::clamp(st.progress, 0, 100));
  search_finished_label->setVisible(st.search_finished_shown);
  progress_label->setVisible(!st.search_finished_shown);
}

// The search's status is fetched first, then the list, the counters and the scroll bars follow
// from the intake's current state. The scroll bars need their range updated here because the
// intake only stores the numbers.
void Timu_log_form::Timer100Timer() {
  apply_status(search_->timer_tick(intake_.recording, int32_t(intake_.samples.size())));
  // The calibration texts in the list change with time and not through an event, so the list is
  // repainted while one is shown. The repaint itself resets shown_until once its time has passed,
  // which ends this branch.
  if (intake_.gyro_calibration_running || gyro_.shown_until != 0) paint_beacons_list();
  if (processing_active() && search_->redraw_needed) {
    update();
    search_->redraw_needed = false;
  }
  // Zero means that no refresh is pending. A countdown of 5 reaches zero on the fifth tick, about
  // half a second later, and the list is rebuilt once. Asking for a refresh through the countdown
  // lets several requests end in one rebuild.
  if (intake_.list_refresh_countdown != 0 && --intake_.list_refresh_countdown == 0) rebuild_beacons_list();
  if (processing_active()) intake_.show_pass_count(run_.pass_counter);
  show_counters();
  sync_scrollbars();
}

// Gives up an overdue gyroscope calibration, then follows the accelerometer calibration of the
// selected device. Values taken over here are shown and passed to the settings, but not written to
// the settings file.
void Timu_log_form::Timer1Timer() {
  check_gyro_calibration_timeout(mono_now());
  const std::optional<std::array<double, 6>> acc = host_.selected_acc_calibration();
  if (!acc) return;
  bool changed = false;
  for (int i = 0; i < 3; ++i) {
    // The first three values are the zeros and the last three the factors, so for i = 1 the
    // elements 1 and 4 are compared. The comparison has to come before the two assignments, which
    // would make it equal.
    changed |= acc_zero_[size_t(i)] != (*acc)[size_t(i)] || acc_k_[size_t(i)] != (*acc)[size_t(i) + 3];
    acc_zero_[size_t(i)] = (*acc)[size_t(i)];
    acc_k_[size_t(i)] = (*acc)[size_t(i) + 3];
  }
  // The first tick shows the values even when they equal the stored ones.
  if (changed || first_acc_tick_) show_acc_calibration();
  first_acc_tick_ = false;
}

// ---- Beacon list ----

void Timu_log_form::rebuild_beacons_list() {
  const imupp_list_rebuild r = intake_.rebuild_beacons_list();
  for (imupp_beacon_item& b : intake_.beacon_items) b.ticked = !search_excluded_[size_t(b.address & 255)];
  // Clearing the list would otherwise emit currentRowChanged with -1 and lose the selected
  // address. With the signals off, the work of that handler has to be done by hand at the end of
  // this method.
  const QSignalBlocker block(beacons_listbox);
  beacons_listbox->clear();
  for (const imupp_beacon_item& b : intake_.beacon_items) {
    auto* item = new QListWidgetItem(beacons_listbox);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(b.ticked ? Qt::Checked : Qt::Unchecked);
    item->setSizeHint(QSize(0, 24));
  }
  beacons_listbox->setCurrentRow(intake_.selected_index);
  paint_beacons_list();
  update_gyro_panel();
  if (r.selection_changed) {
    host_.dots().clear_dots();
    redraw_final_tracks();
  }
}

// Writes the text and colour of each item without changing the items themselves, so it is cheap
// enough to repeat on each tick during a calibration. The loop stops at the shorter of the widget
// and the item vector.
void Timu_log_form::paint_beacons_list() {
  const double now = mono_now();
  const std::vector<imupp_device_view> views = devices_.devices();
  if (gyro_.shown_until != 0 && now > gyro_.shown_until) gyro_.shown_until = 0;
  // Setting a text or a colour emits itemChanged, and the handler of that signal calls this method
  // again when a tick differs.
  const QSignalBlocker block(beacons_listbox);
  for (int r = 0; r < beacons_listbox->count() && r < int(intake_.beacon_items.size()); ++r) {
    const imupp_beacon_item& b = intake_.beacon_items[size_t(r)];
    QListWidgetItem* item = beacons_listbox->item(r);
    // A beacon that is missing from the device list keeps this default view with nothing but its
    // address filled in.
    imupp_device_view view;
    view.address = b.address;
    for (const imupp_device_view& d : views)
      if (d.address == b.address) view = d;
    std::string text = b.text;
    QColor colour = list_colour(view);
    // A running calibration takes priority over the finished text, and both replace the normal
    // text and colour of that one beacon.
    if (b.address == gyro_.address && intake_.gyro_calibration_running) {
      text = "n" + std::to_string(b.address) + " calibrating...";
      colour = QColor(0xFF, 0xFF, 0x00);
    } else if (b.address == gyro_.address && gyro_.shown_until != 0) {
      text = "n" + std::to_string(b.address) + " calibrated";
      colour = QColor(0x00, 0xC0, 0x00);
    }
    item->setText(qs((b.ticked ? " V| " : "  | ") + text));
    item->setBackground(colour);
    item->setForeground(colour == QColor(0xFF, 0xFF, 0x00) ? Qt::black : Qt::white);
  }
}

// ---- Gyroscope zero calibration ----

void Timu_log_form::update_gyro_panel() {
  const int32_t a = intake_.selected_address;
  if (a < 0) {
    for (QWidget* w : {static_cast<QWidget*>(gyro_cal_label), static_cast<QWidget*>(gyro_cal_grid),
                       static_cast<QWidget*>(calibrate_gyro_button), no_imu_data_info})
      w->hide();
    return;
  }
  calibrate_gyro_button->show();
  if (devices_.list_exists() && devices_.device_exists(a)) {
    imupp_device_view view;
    for (const imupp_device_view& d : devices_.devices())
      if (d.address == a) view = d;
    // The zeros are left alone while a calibration runs; gyro_calibration_sample shows the new
    // ones when it is done.
    if (!intake_.gyro_calibration_running) show_gyro_zero(a);
    calibrate_gyro_button->setEnabled(!intake_.gyro_calibration_running && view.imu_capable && view.sends_imu_data);
    // The warning needs both conditions: a device that is not active is expected to send nothing,
    // so it gets no warning.
    no_imu_data_info->setVisible(host_.device_active(a) && !view.sends_imu_data);
  } else {
    calibrate_gyro_button->setEnabled(false);
    no_imu_data_info->hide();
  }
  gyro_cal_label->show();
  gyro_cal_grid->show();
  gyro_cal_label->setText(qs("n" + std::to_string(a) + ": gyroscope calibration"));
}

void Timu_log_form::show_gyro_zero(int32_t address) {
  const tvector_3d z = devices_.gyro_zero(address);
  const double v[3] = {z.x, z.y, z.z};
  for (int r = 0; r < 3; ++r) gyro_cal_grid->setItem(r, 1, new QTableWidgetItem(qs(rounded_text(v[r]))));
}

void Timu_log_form::calibrate_gyro_buttonClick() {
  // Resets the sums, the count and shown_until of the previous run, so the new mean starts from
  // zero and an old "calibrated" text disappears at once.
  gyro_ = {};
  gyro_.address = intake_.selected_address;
  gyro_.started = mono_now();
  intake_.gyro_calibration_address = gyro_.address;
  intake_.gyro_calibration_running = true;
  calibrate_gyro_button->setEnabled(false);
  paint_beacons_list();
}

// Adds up raw readings until the hundredth sample and then stores their mean as the zero. For
// example, an x sum of 1250 gives 12.5, which the grid shows rounded as 12. Samples that come with
// no calibration running, or after the device has gone, are ignored.
void Timu_log_form::gyro_calibration_sample(const raw_imu& r) {
  if (!intake_.gyro_calibration_running || !devices_.device_exists(gyro_.address)) return;
  for (int i = 0; i < 3; ++i) gyro_.sums[size_t(i)] += r.gyro[i];
  if (++gyro_.count < kGyroCalibrationSamples) return;
  const tvector_3d zero{gyro_.sums[0] / kGyroCalibrationSamples, gyro_.sums[1] / kGyroCalibrationSamples,
                        gyro_.sums[2] / kGyroCalibrationSamples};
  host_.store_gyro_calibration(gyro_.address, zero, now_local_days());
  // Set before end_gyro_calibration, because the repaint in there needs it to show "calibrated" in
  // place of the normal text.
  gyro_.shown_until = mono_now() + kGyroCalibratedShown;
  end_gyro_calibration();
  show_gyro_zero(gyro_.address);
  save_cal_buttonClick();
  intake_.schedule_beacons_refresh();
}

// Shared ending for success and timeout. After a timeout shown_until is still 0, so the list goes
// back to its normal text and the device keeps its old zero.
void Timu_log_form::end_gyro_calibration() {
  intake_.gyro_calibration_running = false;
  calibrate_gyro_button->setEnabled(true);
  paint_beacons_list();
}

// Called from the 1 s timer, so the end comes at the first tick past the limit and not exactly on
// it. The partial sums are left behind and the next start clears them.
void Timu_log_form::check_gyro_calibration_timeout(double now) {
  if (intake_.gyro_calibration_running && now - gyro_.started > kGyroCalibrationTimeout) end_gyro_calibration();
}

// Saves the gyroscope scale factors. The zero of a device does not go this way:
// store_gyro_calibration hands it to the host.
void Timu_log_form::save_cal_buttonClick() {
  global_params& p = gparams();
  p.gyro_k_x = float(intake_.gyro_scale.x);
  p.gyro_k_y = float(intake_.gyro_scale.y);
  p.gyro_k_z = float(intake_.gyro_scale.z);
  write_settings_file();
}

// ---- Accelerometer calibration ----

bool Timu_log_form::acc_calibration_visible() {
  Taccel_cal_form* acc = host_.accel_calibration_window();
  return acc && acc->isVisible();
}

// Showing is also the step that makes the values take effect: the last line passes the zeros and
// the factors to the settings. Code that changes acc_zero_ or acc_k_ therefore has to call this
// afterwards.
void Timu_log_form::show_acc_calibration() {
  for (int r = 0; r < 3; ++r) acal_grid->setItem(r, 1, new QTableWidgetItem(qs(rounded_text(acc_zero_[size_t(r)]))));
  set_acc_calibration({acc_zero_[0], acc_zero_[1], acc_zero_[2]}, {acc_k_[0], acc_k_[1], acc_k_[2]});
}

void Timu_log_form::store_acc_calibration() {
  global_params& p = gparams();
  p.acc_zero_x = float(acc_zero_[0]);
  p.acc_zero_y = float(acc_zero_[1]);
  p.acc_zero_z = float(acc_zero_[2]);
  p.acc_k_x = float(acc_k_[0]);
  p.acc_k_y = float(acc_k_[1]);
  p.acc_k_z = float(acc_k_[2]);
  write_settings_file();
}

// Starts each opening from the stored values. The 1 s timer replaces them as soon as the host
// reports the calibration of a selected device.
void Timu_log_form::load_acc_calibration() {
  const global_params& p = gparams();
  acc_zero_ = {p.acc_zero_x, p.acc_zero_y, p.acc_zero_z};
  acc_k_ = {p.acc_k_x, p.acc_k_y, p.acc_k_z};
  show_acc_calibration();
}

// The calibration window delivers its result through the hook set in open(). The result is put to
// use first and then written to the settings file, so it is there again at the next opening.
void Timu_log_form::accel_calibration_result(const taccel_cal_class& calibration) {
  for (size_t i = 0; i < 3; ++i) {
    acc_zero_[i] = calibration.zero()[i];
    acc_k_[i] = calibration.k()[i];
  }
  show_acc_calibration();
  store_acc_calibration();
}

// ---- Files ----

void Timu_log_form::set_log_folder(const std::string& folder) { log_folder_ = with_separator(folder); }

std::string Timu_log_form::log_name(int32_t kind) const {
  return imu_log_name(kind, gparams().csv_log_filename_ending, now_local_days());
}

// Shared by the Save button, the autosave and the save at the end of a search. Success sets saved_
// but failure does not clear it, so a caller that wants to know about its own save has to clear it
// beforehand.
bool Timu_log_form::save_log_main(const std::string& file_name) {
  const bool ok = save_imu_log(
      file_name, intake_.samples,
      [this](int32_t address) -> const timu_point_array* {
        for (const auto& c : search_->channels)
          if (c->address == address) return &c->final_track;
        return nullptr;
      },
      devices_);
  if (!ok) {
    message_dlg("Cannot write " + file_name, dlg_error, btn_ok);
    return false;
  }
  saved_ = true;
  return true;
}

void Timu_log_form::save_log_auto() { save_log_main(log_folder_ + log_name(kImuLogAutosave) + ".csv"); }

void Timu_log_form::save_log_final(bool stopped) {
  save_log_main(log_folder_ + log_name(stopped ? kImuLogInterrupted : kImuLogFinal) + ".csv");
}

void Timu_log_form::save_buttonClick() {
  // Cleared first, so that a cancelled dialog, a refused overwrite or a failed write leaves it
  // false and save_and_close_buttonClick keeps the window open.
  saved_ = false;
  std::string name = choose_save_file(log_folder_, log_name(kImuLogOffered) + ".csv");
  if (name.empty()) return;
  const std::filesystem::path chosen(name);
  // The chosen folder becomes the starting folder of the next dialog and also the place of the
  // following automatic saves, even when this save is given up below.
  set_log_folder(chosen.parent_path().string());
  // Only the file's own name counts: a folder with a dot in it still gets the extension.
  if (chosen.filename().string().find('.') == std::string::npos) name += ".csv";
  std::error_code ec;
  // Asked after the extension is added, so the question is about the file that will really be
  // written: for "run1" that is "run1.csv". The error-code form of exists does not throw; a path
  // that cannot be examined goes on to the write, which reports its own failure.
  if (std::filesystem::exists(name, ec) && !confirm_overwrite(name)) return;
  save_log_main(name);
}

void Timu_log_form::save_and_close_buttonClick() {
  save_buttonClick();
  if (saved_) close();
}

void Timu_log_form::load_buttonClick() {
  const std::string name = choose_load_file(log_folder_);
  if (name.empty()) return;
  set_log_folder(std::filesystem::path(name).parent_path().string());
  load_log(name);
}

// Replaces the recording and the channels with those of a file. Final tracks found in the file are
// taken as they are; only a file without them has its tracks built from the samples.
bool Timu_log_form::load_log(const std::string& file_name) {
  std::error_code ec;
  // Checked before anything is cleared, so a wrong name leaves the current recording untouched.
  if (!std::filesystem::exists(file_name, ec)) {
    tell_file_not_found(file_name);
    return false;
  }
  host_.dots().clear_dots();
  // Comes before the channels are dropped, and both before reading, so no channel of the old
  // recording is drawn together with the new samples.
  clear_recording();
  search_->channels.clear();
  imu_log_parser parser(devices_, intake_.imu_time_shift, intake_.gyro_scale, host_.modem_positions_usable());
  imu_log_loaded loaded;
  if (!load_imu_log(file_name, parser, us_shift_wrap_->value(), loaded)) {
    tell_file_not_found(file_name);
    return false;
  }
  bad_lines_ = loaded.bad_lines;
  // The count has to be taken before the next line, since the move empties loaded.samples.
  intake_.set_sample_count(int32_t(loaded.samples.size()));
  intake_.samples = std::move(loaded.samples);
  for (const int32_t a : loaded.addresses) intake_.mark_device_has_samples(a);
  intake_.show_update_count(int32_t(intake_.samples.size()), false);
  if (!loaded.final_tracks.empty()) {
    // The file gives the tracks in the order their addresses were first met. Sorting puts the
    // channels in address order, whatever the order of the lines.
    std::sort(loaded.final_tracks.begin(), loaded.final_tracks.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [address, track] : loaded.final_tracks) {
      auto c = std::make_unique<timu_post_processing_channel>(address, *this, display_);
      c->final_track = std::move(track);
      // Each channel gets its own copy of the samples with its address, and these are trimmed
      // before the channel joins the list.
      for (const timu_log_item& s : intake_.samples)
        if (s.address == address) c->samples.push_back(s);
      trim_samples(*c);
      search_->channels.push_back(std::move(c));
    }
    redraw_final_tracks();
  } else {
    search_->prepare_channels(intake_.samples);
    for (auto& c : search_->channels) search_->build_final_track(*c);
    redraw_final_tracks();
  }
  search_finished_label->hide();
  progress_label->show();
  show_counters();
  sync_scrollbars();
  return true;
}

// Draws on top of what is there. Callers that replace an earlier picture clear the dots
// beforehand.
void Timu_log_form::redraw_final_tracks() {
  for (const auto& c : search_->channels) display_.draw_final_track(*c);
}

// The dialog's own overwrite question is switched off, because it would ask about the name as
// typed, before save_buttonClick adds the missing extension. An empty result means that nothing
// was chosen, and the caller then stops.
std::string Timu_log_form::choose_save_file(const std::string& folder, const std::string& name) {
  return save_file_name(this, "Save log as", qs(folder + name), "*.csv (*.csv);;*.* (*.*)", nullptr,
                        QFileDialog::DontConfirmOverwrite)
      .toStdString();
}

std::string Timu_log_form::choose_load_file(const std::string& folder) {
  return open_file_name(this, QString(), qs(folder), "*.csv (*.csv);;*.* (*.*)").toStdString();
}

bool Timu_log_form::confirm_overwrite(const std::string&) {
  return message_dlg(ml_string(s_msg_file_already_exist_overwrite), dlg_confirmation, btn_yes | btn_no) == res_yes;
}

void Timu_log_form::tell_file_not_found(const std::string& file_name) {
  message_dlg(ml_string(s_msg_file_not_found) + file_name, dlg_error, btn_ok);
}

}  // namespace vz
