/*
 * Builds the robot window's controls and passes on what the operator does with them: settings and
 * commands go to commands_, manual driving goes to the map. The number edits sit in one table
 * indexed by edit_id. A changed setting gathers the settings and applies them together, while
 * show_robot_parameters() fills the edits the other way with a flag raised, so that filling is not
 * taken for typing. An event filter catches mouse presses and focus, and the timer ticks handle
 * what events leave open: lost releases, typed text not yet applied, and the look of lights and
 * switches.
 */
#include "robots/commands/window/robot_commands_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <system_error>

#include "app/widgets/edit_wrappers.h"
#include "app/widgets/form_button.h"
#include "base/device_helpers/device_type_helpers.h"
#include "base/logs/events_log.h"
#include "base/settings/global_params.h"
#include "base/util/mono_clock.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "robots/commands/robot_commands_links.h"

namespace vz {

namespace {

constexpr uint32_t kManualHighlight = 0x00FF00;
// The first six entries of motion_ drive while held and have a flag in held_; index 6 stops, and
// the last two send nothing.
constexpr int kMotionButtonCount = 6;
constexpr int kStopButton = 6;
constexpr const char* kLimeStyle = "background-color: #00FF00;";

// The state is set before the caller connects toggled, so building a box that starts ticked runs
// no handler. For the manual box that handler could write the settings file.
QCheckBox* make_check(QWidget* parent, const char* name, const QString& caption, bool checked = false) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(name);
  c->setChecked(checked);
  return c;
}

QLabel* make_label(QWidget* parent, const char* caption) {
  return new QLabel(QString::fromUtf8(caption), parent);
}

}  // namespace

robot_commands_panel::robot_commands_panel(robot_window_frame& frame, QWidget* parent)
    : QWidget(parent), frame_(frame) {
  setObjectName("robot_commands_panel");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  build_motion_buttons();
  build_ext_buttons();
  build_settings();
  build_motors_panel();
  for (QWidget* w :
       {robot_buttons_panel_, panel_ext_button1_, panel_right_robot_, panel_ekf_, panel_rmotors_})
    layout->addWidget(w);
  // These calls write to widgets the build functions create, so they have to follow them.
  set_log_state(false);
  enable_log_button(false);
  update_pid_panels();
}

robot_commands_panel::~robot_commands_panel() = default;

// ---- Building ----

QLineEdit* robot_commands_panel::add_edit(QWidget* parent, edit_id id, const char* name) {
  struct spec {
    bool is_float;
    double min, max, value;
    int decimals;
  };
  // One row per edit_id, in the order of the enum: float or whole number, minimum, maximum,
  // starting value, decimals. The first row is wanted_speed, 0 to 2.0 starting at 0.2 with one
  // decimal; the last is manual_power, 1 to 100 starting at 100. A new id needs its row at the
  // same position, or the later edits get the wrong limits.
  static constexpr spec specs[edit_count] = {
      {true, 0, 2.0, 0.2, 1},      {false, 0, 100, 0, 0},   {false, 0, 100, 0, 0},
      {false, 0, 255, 0, 0},       {false, 0, 255, 0, 0},   {false, 0, 255, 0, 0},
      {false, 0, 255, 0, 0},       {false, 0, 255, 0, 0},   {false, 0, 255, 0, 0},
      {true, 0, 2.5, 1.0, 2},      {true, 0, 2.5, 1.0, 2},  {false, 1, 300000, 1000, 0},
      {false, 1, 300000, 1000, 0}, {false, 1, 100, 100, 0},
  };
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  const spec& s = specs[id];
  if (s.is_float)
    edits_[id] = std::make_unique<tfloatedit_wrap>(edit, false, nullptr, s_rp_num, float(s.min), float(s.max),
                                                   float(s.value), s.decimals);
  else
    edits_[id] = std::make_unique<tintedit_wrap>(edit, false, nullptr, s_rp_num, int32_t(s.min),
                                                 int32_t(s.max), int32_t(s.value));
  // Ids below left_ticks are robot settings and are applied as they change. The two tick counts
  // are only read when the motors command is sent, and manual_power gets its own handler in
  // build_motion_buttons(), so the place of an id in the enum matters.
  if (id < left_ticks) edits_[id]->on_change = [this] { settings_changed(); };
  // Lets eventFilter() see the edit gain focus, which is where following the typed text starts.
  edit->installEventFilter(this);
  return edit;
}

void robot_commands_panel::build_motion_buttons() {
  robot_buttons_panel_ = new QWidget(this);
  robot_buttons_panel_->setObjectName("robot_buttons_panel");
  robot_buttons_panel_->setMinimumSize(165, 150);
  // The panel is watched as well as its buttons, so that disabling or hiding it ends a press at
  // once instead of at the next tick.
  robot_buttons_panel_->installEventFilter(this);
  struct place {
    const char* name;
    const char* caption;
    int x, y;
  };
  // Free placement: the pressed look moves a button by one pixel, which a layout would undo.
  const place places[] = {
      {"rb2_forward_button", "\u2191", 55, 5}, {"rb2_backward_button", "\u2193", 55, 75},
      {"rb2_left_button", "\u2190", 5, 40},    {"rb2_right_button", "\u2192", 105, 40},
      {"rb2_left90_button", "\u21b6", 5, 5},   {"rb2_right90_button", "\u21b7", 105, 5},
      {"rb_stop_button", "\u25a0", 55, 40},    {"rb_reserved3_button", "", 5, 75},
      {"rb_reserved4_button", "", 105, 75},
  };
  for (size_t i = 0; i < motion_.size(); ++i) {
    QPushButton* b = form_button(robot_buttons_panel_, places[i].name, QString::fromUtf8(places[i].caption));
    b->setGeometry(places[i].x, places[i].y, 45, 30);
    // Driving lasts from press to release, while clicked arrives only at the end, so both edges
    // are taken from the event filter.
    b->installEventFilter(this);
    motion_[i] = b;
    if (int(i) < kMotionButtonCount)
      connect(b, &QPushButton::clicked, this, [] { robot_commands_links().map->focus_robot_panel(); });
  }
  motion_[kStopButton]->setToolTip("Stop");
  connect(motion_[kStopButton], &QPushButton::clicked, this,
          [] { robot_commands_links().map->stop_movement(); });

  manual_check_ = make_check(robot_buttons_panel_, "manuL_ctrl_check", "Manual", true);
  manual_check_->setGeometry(5, 112, 70, 24);
  QLineEdit* power = add_edit(robot_buttons_panel_, manual_power, "manual_pwr_edit");
  power->setGeometry(80, 112, 50, 24);
  edits_[manual_power]->highlight_colour = kManualHighlight;
  edits_[manual_power]->on_change = [this] { manual_power_changed(); };
  connect(manual_check_, &QCheckBox::toggled, this, [this] { manual_check_changed(); });
}

void robot_commands_panel::build_ext_buttons() {
  panel_ext_button1_ = new QWidget(this);
  panel_ext_button1_->setObjectName("panel_ext_button1");
  auto* grid = new QGridLayout(panel_ext_button1_);
  startstop_log_button_ = form_button(panel_ext_button1_, "startstop_log_button", "Start log");
  calibrate_button_ = form_button(panel_ext_button1_, "calibrate_robot_button", "Calibrate");
  light_buttons_[0] = form_button(panel_ext_button1_, "light_pc3_button", "");
  light_buttons_[1] = form_button(panel_ext_button1_, "light_pc5_button", "");
  lidars_button_ = form_button(panel_ext_button1_, "lidars_en_button", "LIDARs off");
  sound_button_ = form_button(panel_ext_button1_, "sound_en_button", "Sound off");
  zero_imu_button_ = form_button(panel_ext_button1_, "zero_imu_command", "Zero IMU");
  zero_imu_button_->hide();
  roviks_track_check_ = make_check(panel_ext_button1_, "roviks_track_check", "Show roviks track", true);
  // A checkable button passes its new state with clicked, which is the down argument the handlers
  // below receive.
  lidars_button_->setCheckable(true);
  sound_button_->setCheckable(true);
  grid->addWidget(startstop_log_button_, 0, 0);
  grid->addWidget(calibrate_button_, 0, 1);
  grid->addWidget(light_buttons_[0], 1, 0);
  grid->addWidget(light_buttons_[1], 1, 1);
  grid->addWidget(lidars_button_, 2, 0);
  grid->addWidget(sound_button_, 2, 1);
  grid->addWidget(roviks_track_check_, 3, 0, 1, 2);
  grid->addWidget(zero_imu_button_, 4, 0);
  for (int i = 0; i < 2; ++i) {
    light_buttons_[i]->setText(QString::fromStdString(light_caption(i, commands_.light_mode(i))));
    // The index is captured by value because the handler outlives the loop.
    connect(light_buttons_[i], &QPushButton::clicked, this, [this, i] {
      commands_.light_click(i);
      light_buttons_[i]->setText(QString::fromStdString(light_caption(i, commands_.light_mode(i))));
    });
  }
  connect(startstop_log_button_, &QPushButton::clicked, this, [this] { commands_.start_stop_log(); });
  connect(calibrate_button_, &QPushButton::clicked, this, [this] { commands_.calibrate(); });
  connect(zero_imu_button_, &QPushButton::clicked, this, [] { robot_commands_links().map->zero_imu(); });
  // The button is redrawn from commands_ after the call, so it ends up showing the state held
  // there and not merely the click.
  connect(lidars_button_, &QPushButton::clicked, this, [this](bool down) {
    commands_.set_lidars(down);
    show_switches();
  });
  connect(sound_button_, &QPushButton::clicked, this, [this](bool down) {
    commands_.set_sound(down);
    show_switches();
  });
  connect(roviks_track_check_, &QCheckBox::toggled, this, [this](bool on) {
    // show_switches() raises the guard while it sets this box from the stored value; without the
    // test that change would be sent back as if the operator had made it.
    if (track_guard_) return;
    track_guard_ = true;
    commands_.set_show_track(on);
    track_guard_ = false;
  });
  show_switches();
}

void robot_commands_panel::build_settings() {
  panel_right_robot_ = new QWidget(this);
  panel_right_robot_->setObjectName("panel_right_robot");
  auto* column = new QVBoxLayout(panel_right_robot_);
  column->addWidget(make_label(panel_right_robot_, "Robot speed, m/s"));
  column->addWidget(add_edit(panel_right_robot_, wanted_speed, "wanted_speed2_edit"));
  // Hidden but in use: settings_changed() and send_motors_command() both read the two power edits.
  add_edit(panel_right_robot_, power_left, "power_left_edit")->hide();
  add_edit(panel_right_robot_, power_right, "power_right_edit")->hide();

  const char* pid_names[2][3] = {{"pid_speed_p_edit", "pid_speed_i_edit", "pid_speed_d_edit"},
                                 {"pid_angle_p_edit", "pid_angle_i_edit", "pid_angle_d_edit"}};
  const char* pid_captions[2] = {"PID for speed", "PID for angle"};
  for (int k = 0; k < 2; ++k) {
    auto* panel = new QWidget(panel_right_robot_);
    panel->setObjectName(k == 0 ? "pid_speed_panel" : "pid_angle_panel");
    auto* grid = new QGridLayout(panel);
    grid->addWidget(make_label(panel, pid_captions[k]), 0, 0, 1, 3);
    for (int j = 0; j < 3; ++j)
      grid->addWidget(add_edit(panel, edit_id((k == 0 ? pid_speed_p : pid_angle_p) + j), pid_names[k][j]), 1,
                      j);
    (k == 0 ? pid_speed_panel_ : pid_angle_panel_) = panel;
    column->addWidget(panel);
  }

  auto* outputs = new QWidget(panel_right_robot_);
  outputs->setObjectName("Panel3");
  auto* out_column = new QVBoxLayout(outputs);
  const char* out_names[5] = {"out_12v_check", "out_5v_check", "switch_gnd_out_check", "out_5v_pi_cgheck",
                              "charge_led_check"};
  const char* out_captions[5] = {"+12V OUT", "+5V OUT", "Switch GND OUT", "+5V PI", "Charge LED"};
  for (int i = 0; i < 5; ++i) {
    outputs_[i] = make_check(outputs, out_names[i], out_captions[i]);
    out_column->addWidget(outputs_[i]);
    connect(outputs_[i], &QCheckBox::toggled, this, [this] { power_output_changed(); });
  }
  column->addWidget(outputs);

  panel_ekf_ = new QWidget(this);
  panel_ekf_->setObjectName("panel_ekf");
  auto* ekf = new QVBoxLayout(panel_ekf_);
  auto* combo = new QComboBox(panel_ekf_);
  combo->setObjectName("kallman_mode_combo");
  // The index chosen in this list is what settings_changed() stores as the EKF mode, so reordering
  // the captions would change what a stored mode means.
  ekf_modes_.set_captions({"Odometry only (no EKF)", "Ultrasound only (no EKF)", "Realsense only (no EKF)",
                           "Odometry+Ultrasound"});
  ekf_combo_ = std::make_unique<tenumcombo_wrap>(combo, combo_style::drop_down_list, nullptr, &ekf_modes_, 0,
                                                 false, [this] { settings_changed(); });
  ekf->addWidget(combo);
  ekf->addWidget(add_edit(panel_ekf_, odo_weight, "kallman_odo_weight_edit"));
  ekf->addWidget(add_edit(panel_ekf_, us_weight, "kallman_us_weight_edit"));
  // Hiding the panel does not take its values out of use: the mode and both weights are still read
  // with every settings change.
  panel_ekf_->hide();
}

void robot_commands_panel::build_motors_panel() {
  panel_rmotors_ = new QWidget(this);
  panel_rmotors_->setObjectName("panel_rmotors");
  auto* grid = new QGridLayout(panel_rmotors_);
  // The panel's own power boxes are shown only: the command takes the hidden power edits.
  for (const char* name : {"left_motor_pwr_edit", "right_motor_pwr_edit"}) {
    auto* e = new QLineEdit(panel_rmotors_);
    e->setObjectName(name);
    // The first letter of the name picks the column: 'l' goes to column 0, the other to column 1.
    grid->addWidget(e, 0, name[0] == 'l' ? 0 : 1);
  }
  grid->addWidget(add_edit(panel_rmotors_, left_ticks, "left_motor_tics_edit"), 1, 0);
  grid->addWidget(add_edit(panel_rmotors_, right_ticks, "right_motor_tics_edit"), 1, 1);
  use_pid_check_ = make_check(panel_rmotors_, "use_pid_check", "Use PID");
  stop_same_time_check_ = make_check(panel_rmotors_, "stop_same_time_check", "Stop same time");
  send_motors_button_ = form_button(panel_rmotors_, "send_motors_command_button", "Send");
  grid->addWidget(use_pid_check_, 2, 0);
  grid->addWidget(stop_same_time_check_, 2, 1);
  grid->addWidget(send_motors_button_, 3, 0, 1, 2);
  connect(send_motors_button_, &QPushButton::clicked, this, [this] { send_motors_command(); });
  panel_rmotors_->hide();
}

// ---- Settings ----

namespace {
// The cast is not checked at run time, so the id must be one whose row in add_edit() has is_float
// false.
int32_t int_of(const std::unique_ptr<tedit_wrap>& w) { return static_cast<tintedit_wrap&>(*w).value(); }
// The counterpart for rows with is_float true: wanted_speed, odo_weight and us_weight.
float float_of(const std::unique_ptr<tedit_wrap>& w) {
  return float(static_cast<tfloatedit_wrap&>(*w).value());
}
}  // namespace

void robot_commands_panel::settings_changed() {
  // While show_robot_parameters() fills the edits, each one may report a change. Without this test
  // the first would send a mix of new and old values back to the robot. With no robot bound there
  // is nothing to apply to.
  if (showing_parameters_ || !commands_.robot()) return;
  // The full set is collected whichever edit changed, because apply_values() takes one complete
  // structure; a field left out here would go out with its default.
  robot_edit_values v;
  v.speed = float_of(edits_[wanted_speed]);
  v.power_left = int_of(edits_[power_left]);
  v.power_right = int_of(edits_[power_right]);
  for (int j = 0; j < 3; ++j) {
    v.pid_speed[j] = int_of(edits_[pid_speed_p + j]);
    v.pid_angle[j] = int_of(edits_[pid_angle_p + j]);
  }
  v.ekf_mode = ekf_combo_->get_index();
  v.odo_weight = float_of(edits_[odo_weight]);
  v.us_weight = float_of(edits_[us_weight]);
  update_pid_panels();
  commands_.apply_values(v);
}

void robot_commands_panel::show_robot_parameters() {
  robot_edit_values v;
  // If no values can be read, the edits keep what they show, and only the enabled state of the PID
  // panels is refreshed.
  if (commands_.read_values(v)) {
    showing_parameters_ = true;
    // The edit the operator is typing into keeps the typed text.
    auto show = [this](edit_id id, double value) {
      if (follow_.tracking() && follow_.box() == id) return;
      // The helper takes a double for both kinds of edit and finds the kind at run time. A 32-bit
      // whole number passes through double unchanged, so the integer edits lose nothing.
      if (auto* f = dynamic_cast<tfloatedit_wrap*>(edits_[id].get()))
        f->set_value(value);
      else
        static_cast<tintedit_wrap&>(*edits_[id]).set_value(int32_t(value));
    };
    show(wanted_speed, v.speed);
    show(power_left, v.power_left);
    show(power_right, v.power_right);
    for (int j = 0; j < 3; ++j) {
      show(edit_id(pid_speed_p + j), v.pid_speed[j]);
      show(edit_id(pid_angle_p + j), v.pid_angle[j]);
    }
    ekf_combo_->set_index(v.ekf_mode);
    show(odo_weight, v.odo_weight);
    show(us_weight, v.us_weight);
    // Lowered only after the last edit is filled, since the combo box and the weights report to
    // settings_changed() too.
    showing_parameters_ = false;
  }
  update_pid_panels();
}

void robot_commands_panel::update_pid_panels() {
  const pid_panels p = commands_.pid_enablement();
  pid_speed_panel_->setEnabled(p.speed);
  pid_angle_panel_->setEnabled(p.angle);
}

// The text goes straight into the line edit because the wrapper deals in numbers and this is none.
void robot_commands_panel::show_speed_unknown() { edits_[wanted_speed]->edit()->setText("n/d"); }

// ---- Log and switches ----

void robot_commands_panel::set_log_state(bool running) {
  commands_.set_log_state(running);
  startstop_log_button_->setText(running ? "Stop log" : "Start log");
}

void robot_commands_panel::enable_log_button(bool on) { startstop_log_button_->setEnabled(on); }

// Redraws from the state in commands_ and never from the widgets, so it can be called after a
// click as well as from the timer.
void robot_commands_panel::show_switches() {
  struct toggle {
    QPushButton* button;
    bool down;
    const char* name;
  };
  const toggle toggles[] = {{lidars_button_, commands_.lidars_on(), "LIDARs"},
                            {sound_button_, commands_.sound_on(), "Sound"}};
  for (const toggle& t : toggles) {
    t.button->setChecked(t.down);
    t.button->setText(QString("%1 %2").arg(t.name, t.down ? "on" : "off"));
    t.button->setStyleSheet(t.down ? kLimeStyle : "");
  }
  // Comes before the light modes are read, so the captions below show the modes as they stand
  // after this call.
  commands_.follow_light_rows();
  for (int i = 0; i < 2; ++i) {
    const QString caption = QString::fromStdString(light_caption(i, commands_.light_mode(i)));
    // The text is compared first, so a tick without a change leaves the button alone.
    if (light_buttons_[i]->text() != caption) light_buttons_[i]->setText(caption);
  }
  const bool track = commands_.show_track();
  // The box follows the stored value only while a robot is bound. setChecked() emits toggled,
  // hence the guard around it.
  if (commands_.robot() && roviks_track_check_->isChecked() != track) {
    track_guard_ = true;
    roviks_track_check_->setChecked(track);
    track_guard_ = false;
  }
}

// ---- Manual driving ----

bool robot_commands_panel::manual_checked() const { return manual_check_->isChecked(); }

void robot_commands_panel::manual_check_changed() {
  const bool manual = manual_check_->isChecked();
  trobots_list* list = robot_commands_links().devices->device_list();
  // A missing list and an empty first device both count as no odometry board.
  const trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  const bool odo_board = d0 && device_type_is_odo_board(d0->type_code);
  // The power can be edited when Manual is ticked or the first device is an odometry board; the
  // edit turns read-only only when neither holds.
  edits_[manual_power]->set_read_only(!(manual || odo_board));
  robot_commands_links().map->power_edit_editable();
  // The file is written only when the setting really differs, so a call without a change costs no
  // disk access.
  if (gparams().robots_manual_power != manual) {
    gparams().robots_manual_power = manual;
    try {
      save_global_params();
    } catch (const std::system_error& e) {
      // The box keeps working; the file is written again with the next setting changed.
      log_event("Settings file not written", e.what());
    }
  }
}

void robot_commands_panel::show_manual_power(int32_t power) {
  static_cast<tintedit_wrap&>(*edits_[manual_power]).set_value(power);
}

void robot_commands_panel::manual_power_changed() {
  robot_commands_map& map = *robot_commands_links().map;
  // Nothing is sent when there is no map window to receive it, nor while the map is updating, when
  // a value it puts into this edit would otherwise go straight back to it.
  if (!map.exists() || map.updating()) return;
  map.manual_power_changed(int_of(edits_[manual_power]));
}

// The flags are matched by position to the button table in build_motion_buttons(): index 2 is the
// left button there and index 3 the right one. A change of order there has to be repeated here.
held_motion_buttons robot_commands_panel::held_buttons() const {
  held_motion_buttons h;
  h.forward = held_[0];
  h.backward = held_[1];
  h.left = held_[2];
  h.right = held_[3];
  h.left90 = held_[4];
  h.right90 = held_[5];
  return h;
}

void robot_commands_panel::motion_pressed(QPushButton* button, bool down) {
  // Stays -1 for the stop and reserved buttons: they get the pressed look below but send no
  // driving command.
  int index = -1;
  for (int i = 0; i < kMotionButtonCount; ++i)
    if (motion_[i] == button) index = i;
  if (index >= 0) {
    held_[index] = down;
    // Both edges send the complete set, so the release of the last held button goes out as six
    // false flags.
    robot_commands_links().map->manual_motor_control(held_buttons());
  }
  // One button at a time has the pressed look, and pressed_ keeps the shifts paired: a button at
  // (55, 5) moves to (56, 6) and back. Qt reports the second press of a double click as a
  // different event type, so a release can come without a press; the test on pressed_ then leaves
  // the button in place.
  if (down && !pressed_) {
    pressed_ = button;
    button->move(button->pos() + QPoint(1, 1));
  } else if (!down && pressed_ == button) {
    button->move(button->pos() - QPoint(1, 1));
    pressed_ = nullptr;
  }
}

// ---- Commands ----

void robot_commands_panel::power_output_changed() {
  // All five outputs are read whichever box changed, by the index order of the names in
  // build_settings().
  power_outputs o;
  o.out_12v = outputs_[0]->isChecked();
  o.out_5v = outputs_[1]->isChecked();
  o.switch_gnd = outputs_[2]->isChecked();
  o.out_5v_pi = outputs_[3]->isChecked();
  o.charge_led = outputs_[4]->isChecked();
  commands_.power_outputs_changed(o);
}

void robot_commands_panel::send_motors_command() {
  motors_command_input in;
  in.power_left = int_of(edits_[power_left]);
  in.power_right = int_of(edits_[power_right]);
  in.ticks_left = int_of(edits_[left_ticks]);
  in.ticks_right = int_of(edits_[right_ticks]);
  in.use_pid = use_pid_check_->isChecked();
  in.stop_same_time = stop_same_time_check_->isChecked();
  commands_.send_motors_command(in);
}

// ---- Timers ----

void robot_commands_panel::follow_edit_tick() {
  // Also protects the table access below, as box() is a usable index only while an edit is being
  // followed.
  if (!follow_.tracking()) return;
  tedit_wrap& w = *edits_[follow_.box()];
  // Takes the current text, the focus and the time; until the verdict says the text is due, the
  // typing is left alone.
  const auto verdict = follow_.check(w.edit()->text().toStdString(), w.edit()->hasFocus(), false, mono_now());
  if (verdict == typed_value_commit::verdict::none) return;
  // Applied as Enter applies it, without the range messages: the wrapper clamps quietly.
  const bool quiet = w.quiet;
  w.quiet = true;
  if (verdict == typed_value_commit::verdict::apply_and_move)
    w.enter_to_next(13);
  else
    w.apply();
  // The earlier value is put back instead of false, so a wrapper that was already quiet stays
  // quiet.
  w.quiet = quiet;
}

// The address is not needed here, because the values are read through commands_.
void robot_commands_panel::robot_bound(int32_t) { show_robot_parameters(); }

void robot_commands_panel::release_lost_press(bool lost) {
  // The regular poll gives up while any mouse button is down, not only the left one. With lost
  // set, the press is ended even if the button is still held.
  if (!lost && QGuiApplication::mouseButtons() != Qt::NoButton) return;
  // Noted before the flags are cleared. It makes the all-false set go out once, when something was
  // held; otherwise every timer tick would send a driving command.
  const bool driving = std::find(held_.begin(), held_.end(), true) != held_.end();
  held_.fill(false);
  if (pressed_) {
    // Undoes the one-pixel shift from motion_pressed(). Clearing pressed_ then keeps a late
    // release from moving the button a second time.
    pressed_->move(pressed_->pos() - QPoint(1, 1));
    pressed_ = nullptr;
  }
  if (driving) robot_commands_links().map->manual_motor_control(held_buttons());
}

void robot_commands_panel::tick_timer1() {
  // A release the buttons never saw (the mouse let go elsewhere, the panel disabled or
  // hidden under the pressed button) must not leave the robot driving.
  release_lost_press(false);
  follow_edit_tick();
  // The address is asked for on each tick and not kept, so it follows the window to another robot.
  commands_.tick_power_outputs(frame_.robot_address());
}

// The lights are served on every call and the switches only on the second tick. The visible flag
// is ignored, so both go on whatever its value.
void robot_commands_panel::tick_timer3(bool, bool second_tick) {
  commands_.tick_lights();
  if (second_tick) show_switches();
}

// The filter only observes: each event is passed on to the base class, so clicks and typing work
// as usual.
bool robot_commands_panel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == robot_buttons_panel_) {
    // EnabledChange comes on enabling as well as on disabling, so the current state has to be
    // tested too.
    if ((event->type() == QEvent::EnabledChange && !robot_buttons_panel_->isEnabled()) ||
        event->type() == QEvent::Hide)
      release_lost_press(true);
  } else if (event->type() == QEvent::FocusIn) {
    // Finds the edit by its widget. Slots may still be empty while the panel is being built, hence
    // the null test. The text at the moment of focus is handed over as the starting point for
    // later checks.
    for (int i = 0; i < edit_count; ++i)
      if (edits_[i] && edits_[i]->edit() == watched)
        follow_.track(i, edits_[i]->edit()->text().toStdString(), mono_now());
  } else if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
    // The number edits share this filter, so their mouse events arrive here as well; the cast and
    // the search in motion_ sort them out. Only the left button drives.
    auto* button = qobject_cast<QPushButton*>(watched);
    if (button && std::find(motion_.begin(), motion_.end(), button) != motion_.end() &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
      motion_pressed(button, event->type() == QEvent::MouseButtonPress);
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace vz
