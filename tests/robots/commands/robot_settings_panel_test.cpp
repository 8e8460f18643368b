// The robot settings the window edits: a typed value is applied on leaving the edit or 3 s
// after the last keystroke, and then sits in the robot's rows, goes to the robot in the
// parameter block and is stored in the configuration file; the edits follow rows changed
// elsewhere without sending them back, except the one being typed into; the lights are
// sent once, a second after the last click; the PID panels follow the control modes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include "base/settings/global_params.h"
#include "devices/blocks/network_blocks.h"
#include "tests/robots/commands/robot_commands_fixture.h"

using namespace vz;

class robot_settings_panel : public testsupport::robot_commands_test {
 protected:
  void SetUp() override {
    robot_commands_test::SetUp();
    panel->show();
    QApplication::setActiveWindow(panel.get());
  }
  QLineEdit* edit(const char* name) { return child<QLineEdit>(name); }
  // The edit takes the focus and the operator types the text.
  void start_typing(const char* name, const char* text) {
    QLineEdit* e = edit(name);
    e->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(e->hasFocus()) << name;
    e->setText(text);
  }
  void tick_at(double seconds_later) {
    clock += seconds_later;
    panel->tick_timer1();
    drain();
  }
  size_t file_writes_since(size_t since) const {
    size_t n = 0;
    for (uint16_t reg : {0xF007, 0xF008})
      for (const auto& rq : seen(reg, since))
        if (rq.address == testsupport::kCmdRobot && (rq.function == 0x10 || rq.function == 0x11)) ++n;
    return n;
  }
};

TEST_F(robot_settings_panel, a_typed_speed_applies_3_s_after_the_last_keystroke_into_rows_robot_and_file) {
  robot->rows.robot_speed->set_value(0.2);
  const size_t before = sim.net.request_count();
  start_typing("wanted_speed2_edit", "0.");
  tick_at(0.1);
  tick_at(1.0);
  edit("wanted_speed2_edit")->setText("0.7");
  tick_at(0.1);
  tick_at(2.8);  // 2.8 s after the last change was seen
  EXPECT_DOUBLE_EQ(robot->rows.robot_speed->value(), 0.2);
  EXPECT_TRUE(writes_since(before).empty());

  tick_at(0.3);
  EXPECT_NEAR(robot->rows.robot_speed->value(), 0.7, 1e-6);
  const auto sent = writes_since(before);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][1], 0);  // the parameter block, not a command
  EXPECT_EQ(sent[0][2], 7);  // speed in tenths
  EXPECT_NE(config_text().find("Robot_speed= 0.70"), std::string::npos) << config_text();
  // Applied once: later ticks leave it alone.
  tick_at(5);
  EXPECT_EQ(writes_since(before).size(), 1u);
}

TEST_F(robot_settings_panel, leaving_the_edit_applies_at_once_and_clamps_quietly) {
  const size_t before = sim.net.request_count();
  start_typing("pid_angle_i_edit", "300");
  edit("wanted_speed2_edit")->setFocus();
  QApplication::processEvents();
  tick_at(0.1);
  EXPECT_EQ(robot->rows.pid_angle_i->value(), 255);
  EXPECT_EQ(edit("pid_angle_i_edit")->text().toStdString(), "255");
  const auto sent = writes_since(before);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back()[7], 255);  // angle I of the parameter block
}

TEST_F(robot_settings_panel, rows_changed_elsewhere_show_without_a_write_except_in_the_edit_being_typed) {
  robot->rows.robot_speed->set_value(1.3);
  robot->rows.pid_speed_p->set_value(17);
  robot->rows.ekf_use_mode->set_value(3);
  robot->rows.ekf_odometry_weight->set_value(0.45);
  start_typing("pid_speed_p_edit", "9");
  const size_t before = sim.net.request_count();
  panel->show_robot_parameters();
  drain();
  EXPECT_EQ(edit("wanted_speed2_edit")->text().toStdString(), "1.3");
  EXPECT_EQ(edit("kallman_odo_weight_edit")->text().toStdString(), "0.45");
  EXPECT_EQ(child<QComboBox>("kallman_mode_combo")->currentIndex(), 3);
  EXPECT_EQ(edit("pid_speed_p_edit")->text().toStdString(), "9");
  EXPECT_TRUE(writes_since(before).empty());

  // Once the typed value is applied, every edit goes back into the rows.
  edit("wanted_speed2_edit")->setFocus();
  QApplication::processEvents();
  tick_at(0.1);
  EXPECT_EQ(robot->rows.pid_speed_p->value(), 9);
  EXPECT_NEAR(robot->rows.robot_speed->value(), 1.3, 1e-6);
  EXPECT_EQ(robot->rows.ekf_use_mode->value(), 3);
}

TEST_F(robot_settings_panel, the_pid_panels_follow_the_control_modes) {
  struct mode_case {
    int32_t move_mode, angle_mode;
    bool speed_panel, angle_panel;
  };
  const mode_case cases[] = {
      {0, 0, true, true}, {1, 3, false, true}, {0, 2, true, false}, {1, 1, false, false}};
  for (const mode_case& c : cases) {
    rows->move_mode->set_value(c.move_mode);
    rows->angle_mode->set_value(c.angle_mode);
    panel->show_robot_parameters();
    EXPECT_EQ(child<QWidget>("pid_speed_panel")->isEnabled(), c.speed_panel)
        << c.move_mode << "/" << c.angle_mode;
    EXPECT_EQ(child<QWidget>("pid_angle_panel")->isEnabled(), c.angle_panel)
        << c.move_mode << "/" << c.angle_mode;
  }
}

TEST_F(robot_settings_panel, three_light_clicks_within_a_second_send_the_start_mode_once_a_second_later) {
  rows->light1_up->set_value(kLightOn);
  panel->tick_timer3(true, true);
  auto* light1 = child<QPushButton>("light_pc3_button");
  auto* light2 = child<QPushButton>("light_pc5_button");
  EXPECT_EQ(light1->text().toStdString(), "Light1 up on");
  rows->light1_up->set_value(kLightOff);  // changed on the robot meanwhile: taken at the next sync
  const size_t before = sim.net.request_count();
  const char* captions[] = {"Light1 up auto", "Light1 up off", "Light1 up on"};
  for (const char* caption : captions) {
    light1->click();
    EXPECT_EQ(light1->text().toStdString(), caption);
    clock += 0.3;
    panel->tick_timer3(true, false);
  }
  // Pending: the sync leaves light 1 alone but takes light 2's row.
  rows->light2_up->set_value(kLightOn);
  panel->tick_timer3(true, true);
  EXPECT_EQ(light1->text().toStdString(), "Light1 up on");
  EXPECT_EQ(light2->text().toStdString(), "Light2 up on");
  clock += 0.6;  // 0.9 s after the last click
  panel->tick_timer3(true, false);
  drain();
  EXPECT_EQ(file_writes_since(before), 0u);
  EXPECT_EQ(rows->light1_up->value(), kLightOff);

  clock += 0.2;
  panel->tick_timer3(true, false);
  drain();
  EXPECT_EQ(rows->light1_up->value(), kLightOn);
  EXPECT_EQ(rows->light2_up->value(), kLightOn);
  const size_t sent = file_writes_since(before);
  EXPECT_GT(sent, 0u);
  clock += 1;
  panel->tick_timer3(true, false);
  drain();
  EXPECT_EQ(file_writes_since(before), sent);
}

TEST_F(robot_settings_panel, manual_box_and_power_reach_the_map_window_and_the_settings) {
  gparams().robots_manual_power = true;
  auto* manual = child<QCheckBox>("manuL_ctrl_check");
  ASSERT_TRUE(manual->isChecked());
  manual->setChecked(false);
  EXPECT_TRUE(edit("manual_pwr_edit")->isReadOnly());
  EXPECT_FALSE(gparams().robots_manual_power);
  EXPECT_EQ(map.editable_calls, 1);
  manual->setChecked(true);
  EXPECT_FALSE(edit("manual_pwr_edit")->isReadOnly());
  EXPECT_TRUE(gparams().robots_manual_power);

  start_typing("manual_pwr_edit", "35");
  tick_at(0.1);
  tick_at(3.1);
  map.map_updating = true;
  start_typing("manual_pwr_edit", "36");
  edit("wanted_speed2_edit")->setFocus();
  QApplication::processEvents();
  tick_at(0.1);
  EXPECT_EQ(map.powers, std::vector<int32_t>{35});
}

TEST_F(robot_settings_panel, the_log_button_follows_the_reported_log_state) {
  auto* log = child<QPushButton>("startstop_log_button");
  EXPECT_FALSE(log->isEnabled());
  EXPECT_EQ(log->text().toStdString(), "Start log");
  panel->enable_log_button(true);
  panel->set_log_state(true);
  EXPECT_TRUE(log->isEnabled());
  EXPECT_EQ(log->text().toStdString(), "Stop log");
}

TEST_F(robot_settings_panel, the_track_box_and_the_switches_follow_the_robot_record) {
  auto* track = child<QCheckBox>("roviks_track_check");
  auto* lidars = child<QPushButton>("lidars_en_button");
  robot->show_track = false;
  robot->rows.lidars->set_checked(true);
  panel->tick_timer3(true, false);
  EXPECT_TRUE(track->isChecked());  // only every second tick
  panel->tick_timer3(true, true);
  EXPECT_FALSE(track->isChecked());
  EXPECT_TRUE(lidars->isChecked());
  EXPECT_EQ(lidars->text().toStdString(), "LIDARs on");
  track->setChecked(true);
  EXPECT_TRUE(robot->show_track);
}

TEST_F(robot_settings_panel, a_pressed_motion_button_moves_a_pixel_until_released) {
  auto* stop = child<QPushButton>("rb_stop_button");
  const QPoint at = stop->pos();
  QMouseEvent down(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(stop, &down);
  EXPECT_EQ(stop->pos(), at + QPoint(1, 1));
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                 Qt::NoModifier);
  QApplication::sendEvent(stop, &up);
  EXPECT_EQ(stop->pos(), at);
}
