// The robot window's commands as the robot receives them: each button of the panel against
// a simulated robot on a pseudo-terminal, byte for byte; nothing goes out without a robot.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <functional>

#include "devices/blocks/network_blocks.h"
#include "tests/robots/commands/robot_commands_fixture.h"

using namespace vz;
using bytes = std::vector<uint8_t>;

namespace {

// A robot command frame as the robot reads it: the parameters write, kind 99, the code,
// the guard and zero data.
bytes command_frame(uint8_t code) {
  bytes b = {10, 99, code, 0x5A, 0xA5, 0x3C};
  b.resize(32, 0);
  return b;
}

// A movement command as the robot reads it: command, first and second parameter, value 1
// (16 bits), mode, values 2 and 3 (16 bits each), six parameter bytes.
bytes move(uint8_t command, uint8_t first, uint8_t second, uint16_t v1, uint8_t mode, uint16_t v2,
           uint16_t v3, bytes parameters = bytes(6, 0)) {
  bytes b = {command, first,       second,           uint8_t(v1), uint8_t(v1 >> 8),
             mode,    uint8_t(v2), uint8_t(v2 >> 8), uint8_t(v3), uint8_t(v3 >> 8)};
  b.insert(b.end(), parameters.begin(), parameters.end());
  return b;
}

}  // namespace

class robot_commands_sim : public testsupport::robot_commands_test {
 protected:
  // Typed and applied with Enter, as the operator does.
  void type(const char* edit_name, const char* text) {
    auto* e = child<QLineEdit>(edit_name);
    ASSERT_NE(e, nullptr) << edit_name;
    e->setText(text);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(e, &enter);
  }
  void click(const char* name) {
    auto* b = child<QAbstractButton>(name);
    ASSERT_NE(b, nullptr) << name;
    b->click();
  }
  void mouse(const char* name, bool down) {
    auto* b = child<QPushButton>(name);
    ASSERT_NE(b, nullptr) << name;
    QMouseEvent e(down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5),
                  Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(b, &e);
  }
  void ticks1(int n) {
    for (int i = 0; i < n; ++i) {
      panel->tick_timer1();
      drain();
      clock += 0.1;
    }
  }
};

TEST_F(robot_commands_sim, each_command_reaches_the_robot_as_its_bytes) {
  device->rows.left_motor_power->set_value(60);
  device->rows.right_motor_power->set_value(70);
  struct command_case {
    const char* name;
    std::function<void()> prepare;
    std::function<void()> act;
    std::vector<bytes> expected;
  };
  const std::vector<command_case> cases = {
      {"motors command: powers, 300000 ticks, Use PID",
       [&] {
         type("power_left_edit", "30");
         type("power_right_edit", "40");
         type("left_motor_tics_edit", "300000");
         type("right_motor_tics_edit", "300000");
         child<QCheckBox>("use_pid_check")->setChecked(true);
       },
       [&] { click("send_motors_command_button"); },
       {move(3, 11, 0, 0x281E, 1, 0x8000 | 1171, 1171, {0, 0, 1, 0xE0, 0xE0, 0})}},
      {"motors command: Stop same time, small ticks",
       [&] {
         child<QCheckBox>("use_pid_check")->setChecked(false);
         child<QCheckBox>("stop_same_time_check")->setChecked(true);
         type("left_motor_tics_edit", "1000");
         type("right_motor_tics_edit", "520");
       },
       [&] { click("send_motors_command_button"); },
       {move(3, 11, 0, 0x281E, 1, 3, 0x8000 | 2, {0, 0, 1, 0xE8, 0x08, 0})}},
      {"+12V and charge LED outputs, five times",
       [&] { child<QCheckBox>("out_12v_check")->setChecked(true); },
       [&] {
         child<QCheckBox>("charge_led_check")->setChecked(true);
         ticks1(7);
       },
       std::vector<bytes>(5, move(30, 0x84, 0, 0, 255, 0, 0))},
      {"start log once the robot reported",
       [&] { panel->enable_log_button(true); },
       [&] { click("startstop_log_button"); },
       {command_frame(27)}},
      {"stop log while the robot logs",
       [&] { panel->set_log_state(true); },
       [&] { click("startstop_log_button"); },
       {command_frame(28)}},
      {"calibrate", [] {}, [&] { click("calibrate_robot_button"); }, {command_frame(25)}},
      {"zero IMU", [] {}, [&] { click("zero_imu_command"); }, {move(0, 12, 0, 0, 0, 0, 0)}},
      {"stop", [] {}, [&] { click("rb_stop_button"); }, {move(0, 0, 0, 0, 0, 0, 0)}},
      {"forward held half a second with Manual",
       [] {},
       [&] {
         mouse("rb2_forward_button", true);
         drain();
         clock += 0.5;
         mouse("rb2_forward_button", false);
       },
       // Forward with the robot's power on both motors (its right motor row is not the
       // power of a held control), then the stop with the hold time and direction + 1.
       {move(2, 0, 60, 60, 0, 0, 0), move(0, 0, 0, 50, 0, 1, 0, {1, 0, 0, 0, 0, 0})}},
      {"right held without Manual",
       [&] { child<QCheckBox>("manuL_ctrl_check")->setChecked(false); },
       [&] {
         mouse("rb2_right_button", true);
         drain();
         clock += 0.2;
         mouse("rb2_right_button", false);
       },
       {move(2, 2, 60, 60, 0, 0, 0, {1, 0, 0, 0, 0, 0}), move(0, 0, 0, 20, 0, 3, 0, {1, 0, 0, 0, 0, 0})}},
      // Releases the button never saw: no mouse button is down at the next tick, or the
      // panel is disabled under the held button. The robot stops either way.
      {"backward held, its release lost",
       [] {},
       [&] {
         mouse("rb2_backward_button", true);
         drain();
         clock += 0.3;
         panel->tick_timer1();
       },
       {move(2, 1, 60, 60, 0, 0, 0, {1, 0, 0, 0, 0, 0}), move(0, 0, 0, 30, 0, 2, 0, {1, 0, 0, 0, 0, 0})}},
      {"left held while the panel is disabled",
       [] {},
       [&] {
         mouse("rb2_left_button", true);
         drain();
         clock += 0.4;
         panel->robot_buttons_panel()->setEnabled(false);
         panel->robot_buttons_panel()->setEnabled(true);
       },
       {move(2, 3, 60, 60, 0, 0, 0, {1, 0, 0, 0, 0, 0}), move(0, 0, 0, 40, 0, 4, 0, {1, 0, 0, 0, 0, 0})}},
  };
  for (const command_case& c : cases) {
    c.prepare();
    drain();
    const size_t before = sim.net.request_count();
    c.act();
    drain();
    EXPECT_EQ(writes_since(before), c.expected) << c.name;
  }
  // A motors command that reached the robot asks the window to start the program.
  EXPECT_EQ(start.raised, 2);
}

TEST_F(robot_commands_sim, the_lidars_and_sound_buttons_send_the_parameter_block_with_their_bit) {
  struct toggle_case {
    const char* button;
    tvodudoduz_parameters_group_with_checkbox* row;
    uint8_t bit;
    const char* on_caption;
  };
  const toggle_case cases[] = {{"lidars_en_button", robot->rows.lidars, 0x01, "LIDARs on"},
                               {"sound_en_button", robot->rows.sound, 0x02, "Sound on"}};
  for (const toggle_case& c : cases) {
    ASSERT_NE(c.row, nullptr) << c.button;
    c.row->set_checked(false);
    panel->tick_timer3(true, true);
    auto* b = child<QPushButton>(c.button);
    const size_t before = sim.net.request_count();
    b->click();
    drain();
    EXPECT_TRUE(c.row->checked()) << c.button;
    EXPECT_EQ(b->text().toStdString(), c.on_caption);
    const std::vector<bytes> sent = writes_since(before);
    ASSERT_EQ(sent.size(), 1u) << c.button;
    const std::array<uint8_t, 32> frame = pack_robot_parameter_frame(*robot);
    bytes expected = {10, 0};
    expected.insert(expected.end(), frame.begin() + 2, frame.end());
    EXPECT_EQ(sent[0], expected) << c.button;
    EXPECT_EQ(sent[0][4] & c.bit, c.bit) << c.button;
  }
  // Both switches are stored in the robot's configuration file.
  const std::string text = config_text();
  EXPECT_NE(text.find("Lidars_enabled= 1"), std::string::npos) << text;
  EXPECT_NE(text.find("Sound_enabled= 1"), std::string::npos) << text;
}

TEST_F(robot_commands_sim, a_second_output_change_restarts_the_five_sends_with_the_new_bits) {
  const size_t before = sim.net.request_count();
  child<QCheckBox>("out_12v_check")->setChecked(true);
  ticks1(2);
  child<QCheckBox>("out_5v_check")->setChecked(true);
  ticks1(8);
  std::vector<bytes> expected(2, move(30, 0x04, 0, 0, 255, 0, 0));
  expected.insert(expected.end(), 5, move(30, 0x0C, 0, 0, 255, 0, 0));
  EXPECT_EQ(writes_since(before), expected);
}

TEST_F(robot_commands_sim, without_a_robot_no_button_sends_anything) {
  view.current = 0;
  map.controlled = -1;
  const size_t before = sim.net.request_count();
  for (const char* name :
       {"send_motors_command_button", "startstop_log_button", "calibrate_robot_button", "zero_imu_command",
        "rb_stop_button", "lidars_en_button", "sound_en_button", "light_pc3_button"})
    child<QAbstractButton>(name)->click();
  child<QCheckBox>("out_12v_check")->setChecked(true);
  mouse("rb2_forward_button", true);
  mouse("rb2_forward_button", false);
  type("wanted_speed2_edit", "1.5");
  frame.address = -1;
  for (int i = 0; i < 10; ++i) {
    panel->tick_timer1();
    panel->tick_timer3(true, i % 2 == 1);
    clock += 0.5;
  }
  drain();
  EXPECT_EQ(sim.net.request_count(), before);
  EXPECT_EQ(start.raised, 0);
}
