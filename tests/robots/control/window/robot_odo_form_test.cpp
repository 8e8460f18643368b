// The robot control window off screen: opening and binding, the run button from status
// records and the command guard, the status timeout, the saved and written position, the
// robot-state messages in the events log, the motor log list with Freeze and Clear, the
// telemetry graph, the pieces other parts lay into it, and the UDP indicator.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <filesystem>

#include "app/widgets/messages_panel.h"
#include "base/settings/global_params.h"
#include "base/util/date_time.h"
#include "base/strings/string_table.h"
#include "robots/control/robot_control_links.h"
#include "robots/control/window/robot_odo_form.h"
#include "support/fake_clock.h"
#include "support/qt_app.h"
#include "tests/robots/control/robot_fakes.h"

using namespace vz;
using testsupport::fake_clock;
using testsupport::scripted_robot_devices;
using testsupport::scripted_robot_payload;

namespace {

class scripted_map : public robot_control_map {
 public:
  tmessages_list* left_messages() override { return &left; }
  int32_t controlled_robot() override { return controlled; }
  int32_t current_robot() override { return current; }
  tmessages_list left{"map"};
  int32_t controlled = -1;
  int32_t current = -1;
};

class scripted_udp : public robot_control_udp {
 public:
  robot_udp_link_state link_state(int32_t robot) override {
    asked_for = robot;
    return state;
  }
  void start_download(int32_t robot) override {
    ++downloads;
    state.download_asked = true;
    download_robot = robot;
  }
  robot_udp_link_state state;
  int32_t asked_for = -1;
  int downloads = 0;
  int32_t download_robot = -1;
};

class counting_buttons : public robot_run_buttons {
 public:
  void run_pause_continue_clicked() override { ++runs; }
  void stop_clicked() override { ++stops; }
  int runs = 0, stops = 0;
};

class recording_commands : public robot_commands_view {
 public:
  void show_robot_parameters() override { ++parameters; }
  void set_log_state(bool running) override { log_states.push_back(running); }
  int parameters = 0;
  std::vector<bool> log_states;
};

class recording_part : public robot_window_part {
 public:
  void robot_bound(int32_t address) override { bound.push_back(address); }
  void window_opened() override { ++opened; }
  void tick_timer1() override { ++timer1; }
  void tick_timer2(bool visible) override { timer2.push_back(visible); }
  void tick_timer3(bool visible, bool second) override { timer3.push_back({visible, second}); }
  std::vector<int32_t> bound;
  int opened = 0, timer1 = 0;
  std::vector<bool> timer2;
  std::vector<std::pair<bool, bool>> timer3;
};

class quiet_motors_links : public motors_log_links {
 public:
  double now_days() override { return 46000.5; }
  void log_event(const std::string&, const std::string&) override {}
};

// A motors log of n samples, 100 ms apart on the robot's clock.
void fill_log(tmotors_log& log, int n, uint8_t state = 3) {
  for (int i = 0; i < n; ++i) {
    uint8_t b[kMotorsSampleSize] = {};
    const uint32_t t = 5000 + uint32_t(i) * 100;
    b[0] = uint8_t(t), b[1] = uint8_t(t >> 8), b[2] = uint8_t(t >> 16), b[3] = uint8_t(t >> 24);
    b[4] = state;
    b[6] = uint8_t(i % 100);
    log.add_sample(b, sizeof b, 0);
  }
}

std::vector<std::string> event_lines(Trobot_odo_form& f) {
  f.timer2_tick();
  std::vector<std::string> lines;
  for (int i = 0; i < f.alarm_memo_left->count(); ++i) lines.push_back(f.alarm_memo_left->item(i)->text().toStdString());
  return lines;
}

robot_status_report status(uint8_t flags, bool lidars = false) {
  robot_status_report s;
  s.firmware = "2.14";
  s.supply_voltage = 24.456f;
  s.supply_current = 1.5f;
  s.status_flags = flags;
  s.left_power = 30;
  s.right_power = -30;
  s.lidars_stopped = lidars;
  return s;
}

class robot_odo_form_test : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::qt_app();
    if (string_entry_count() == 0) build_string_table();
    reset_robot_control_links();
    robot_control_links() = {&devices, &map, &udp, &buttons, &commands};
    messages_clock() = [this] { return clock.now() / 86400.0; };
    gparams() = global_params();
  }
  void TearDown() override {
    reset_robot_control_links();
    messages_clock() = &now_local_days;
  }

  fake_clock clock{5000};
  scripted_robot_devices devices;
  scripted_map map;
  scripted_udp udp;
  counting_buttons buttons;
  recording_commands commands;
};

}  // namespace

TEST_F(robot_odo_form_test, opening_unbound_shows_robot_0_with_its_program_panels_enabled) {
  Trobot_odo_form f(nullptr, false);
  recording_part part;
  ASSERT_TRUE(f.add_piece("Panel4", nullptr, &part));
  f.open_robot_panel();
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(f.robot_address(), 0);
  EXPECT_TRUE(f.panel_robot_buttons_run->isEnabled());
  EXPECT_TRUE(f.panel_robot_buttons_path->isEnabled());
  EXPECT_TRUE(f.stop_button->isVisibleTo(&f));
  EXPECT_TRUE(f.expanded());
  EXPECT_EQ(f.short_full_size_button->text(), "Reduce");
  EXPECT_EQ(f.run_pause_continue_button->text(), "Run");
  EXPECT_TRUE(f.kept_open());
  EXPECT_EQ(part.opened, 1);
  EXPECT_TRUE(part.bound.empty());  // no robot record: the program is left alone
  EXPECT_EQ(f.fw_version_value->text(), "n/d");

  // Opened by the program with the stop button hidden: the system check may close it.
  f.open_robot_panel(true, true, false);
  EXPECT_FALSE(f.stop_button->isVisibleTo(&f));
  f.close_unless_kept(false);
  EXPECT_FALSE(f.isVisible());

  // No robot: opening does nothing, and the run and program panels are off.
  Trobot_odo_form none(nullptr, false);
  none.set_robot(-1);
  none.open_robot_panel();
  EXPECT_FALSE(none.isVisible());
  EXPECT_FALSE(none.panel_robot_buttons_run->isEnabled());
  EXPECT_FALSE(none.panel_robot_buttons_path->isEnabled());
  EXPECT_EQ(none.windowTitle(), "Control panel for robot -1");
}

TEST_F(robot_odo_form_test, binding_the_same_robot_keeps_the_motor_log_list_and_another_empties_it) {
  Trobot_odo_form f(nullptr, false);
  recording_part part;
  f.add_piece("panel_ext_button1", nullptr, &part);
  devices.robots = {7};
  f.set_robot(7);
  EXPECT_EQ(f.windowTitle(), "Control panel for robot 7");
  EXPECT_EQ(part.bound, std::vector<int32_t>{7});
  f.open_robot_panel();
  quiet_motors_links links;
  tmotors_log log(links);
  fill_log(log, 3);
  f.show_motor_log(log);
  EXPECT_EQ(f.status_listbox->count(), kMotorLogLines);
  f.set_robot(7);
  EXPECT_EQ(f.status_listbox->count(), kMotorLogLines);
  f.set_robot(8);  // no robot record: the caption changes, the program does not
  EXPECT_EQ(f.status_listbox->count(), 0);
  EXPECT_EQ(f.windowTitle(), "Control panel for robot 8");
  EXPECT_EQ(part.bound, (std::vector<int32_t>{7, 7}));
}

TEST_F(robot_odo_form_test, status_records_set_the_labels_and_the_run_button) {
  Trobot_odo_form f(nullptr, false);
  struct row {
    uint8_t flags;
    bool lidars;
    const char* caption;
    uint32_t colour;
    int32_t state;
  };
  const row rows[] = {{0x04, true, "Continue (lidars)", 1237741, 3},
                      {0x0C, false, "Continue", 1237741, 2},
                      {0x04, false, "Pause", 13489705, 1},
                      {0x00, false, "Run", 3144707, 0}};
  for (const row& r : rows) {
    f.set_robot_status(status(r.flags, r.lidars));
    EXPECT_EQ(f.run_pause_continue_button->text(), r.caption);
    EXPECT_EQ(f.run_pause_continue_button->property("face_colour").toUInt(), r.colour) << r.caption;
    EXPECT_EQ(f.run_state(), r.state);
  }
  EXPECT_EQ(f.fw_version_value->text(), "2.14");
  EXPECT_EQ(f.fw2_version_value->text(), "n/d");
  EXPECT_EQ(f.supply_voltage_value->text(), "24.46");
  EXPECT_EQ(f.supply_current_value->text(), "1.50");
  EXPECT_EQ(f.power_right_value->text(), "-30");
  EXPECT_TRUE(f.telemetry_fresh());
  // A handler's power labels: the 12 V supply with one decimal, powers and speeds as given.
  f.show_power_labels(12.46f, 40, -35, 52, 49);
  EXPECT_EQ(f.supply_voltage_value->text(), "12.5");
  EXPECT_EQ(f.power_left_value->text(), "40");
  EXPECT_EQ(f.power_right_value->text(), "-35");
  EXPECT_EQ(f.speed_left_value->text(), "52");
  EXPECT_EQ(f.speed_right_value->text(), "49");

  f.run_pause_continue_button->click();
  f.stop_button->click();
  EXPECT_EQ(buttons.runs, 1);
  EXPECT_EQ(buttons.stops, 1);
  // The log state and the parameters go on to the commands piece.
  f.set_log_state(true);
  f.show_robot_parameters();
  EXPECT_TRUE(f.log_running());
  EXPECT_EQ(commands.log_states, std::vector<bool>{true});
  EXPECT_EQ(commands.parameters, 1);
}

TEST_F(robot_odo_form_test, a_status_within_3_s_of_a_command_leaves_the_button) {
  Trobot_odo_form f(nullptr, false);
  f.set_robot_status(status(0x04));
  EXPECT_EQ(f.run_pause_continue_button->text(), "Pause");
  f.guard_run_state();  // the operator pressed Stop
  clock.advance(2.9);
  f.set_robot_status(status(0x00));
  EXPECT_EQ(f.run_pause_continue_button->text(), "Pause");
  clock.advance(0.2);
  f.set_robot_status(status(0x00));
  EXPECT_EQ(f.run_pause_continue_button->text(), "Run");
}

TEST_F(robot_odo_form_test, three_seconds_after_the_last_status_the_fields_read_nd_and_the_button_run) {
  Trobot_odo_form f(nullptr, false);
  // The commands piece's speed edit and log button live in the window too.
  auto* commands = new QWidget;
  auto* speed = new QLineEdit(commands);
  speed->setObjectName("wanted_speed2_edit");
  auto* log_button = new QPushButton(commands);
  log_button->setObjectName("startstop_log_button");
  log_button->setEnabled(false);
  ASSERT_TRUE(f.add_piece("panel_right_robot", commands, nullptr));
  f.set_robot(5);
  f.open_robot_panel();
  f.set_robot_status(status(0x04));
  robot_telemetry_sample s;
  s.robot_address = 5;
  s.left_path_m = 1.25f;
  f.add_telemetry_sample(s);
  speed->setText("0.40");
  EXPECT_TRUE(log_button->isEnabled());
  clock.advance(3.0);
  f.timer3_tick();
  EXPECT_EQ(f.run_pause_continue_button->text(), "Pause");  // not yet more than 3 s
  clock.advance(0.1);
  f.timer3_tick();
  for (QWidget* w : std::initializer_list<QWidget*>{f.fw_version_value, f.fw2_version_value, f.supply_voltage_value,
                                                     f.supply_current_value, f.power_left_value, f.power_right_value,
                                                     f.odo_path_left_value})
    EXPECT_EQ(static_cast<QLabel*>(w)->text(), "n/d") << w->objectName().toStdString();
  EXPECT_EQ(speed->text(), "n/d");
  EXPECT_EQ(f.run_pause_continue_button->text(), "Run");
  EXPECT_FALSE(log_button->isEnabled());
  EXPECT_FALSE(f.telemetry_fresh());
}

TEST_F(robot_odo_form_test, a_saved_position_off_every_monitor_is_ignored) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  gparams().robot_win_left = screen.right() + 5000;
  gparams().robot_win_top = 40;
  gparams().robot_win_width2 = 900;
  gparams().robot_win_height2 = 650;
  Trobot_odo_form f(nullptr, false);
  f.open_robot_panel();
  // The default place: 161 from the top, moved up as far as the screen's bottom edge needs.
  const int frame = f.frameGeometry().height() - f.height();
  EXPECT_EQ(f.pos().y(), std::min(161, screen.bottom() + 1 - f.height() - frame));
  EXPECT_NE(f.height(), 650);
  EXPECT_LE(f.frameGeometry().bottom(), screen.bottom());

  // On a monitor it is taken; a value of 100000 and more stands for "not saved".
  gparams().robot_win_left = 10;
  gparams().robot_win_top = 20;
  gparams().robot_win_width2 = 100500;
  gparams().robot_win_height2 = std::min(800, screen.height() - 40);
  Trobot_odo_form g(nullptr, false);
  g.open_robot_panel();
  EXPECT_EQ(g.pos().y(), 20);
  EXPECT_LE(g.pos().x(), 10);  // moved left only as far as the monitor's right edge needs
  EXPECT_EQ(g.height(), gparams().robot_win_height2);

  // A saved size taller than the screen (saved on a larger monitor) is cut to the screen.
  gparams().robot_win_top = 20;
  gparams().robot_win_height2 = screen.height() + 300;
  Trobot_odo_form h(nullptr, false);
  h.open_robot_panel();
  EXPECT_LE(h.frameGeometry().height(), screen.height());
  EXPECT_GE(h.frameGeometry().top(), screen.top());
  EXPECT_LE(h.frameGeometry().bottom(), screen.bottom());
}

TEST_F(robot_odo_form_test, a_move_is_written_to_the_settings_half_a_second_later) {
  std::error_code ec;
  std::filesystem::remove(global_params_path(), ec);
  Trobot_odo_form f(nullptr, false);
  f.open_robot_panel();
  f.timer3_tick();
  clock.advance(1);
  f.timer3_tick();  // whatever the opening moved is written now
  f.move(33, 44);
  QApplication::processEvents();
  f.timer3_tick();
  EXPECT_NE(gparams().robot_win_left, 33);  // not before half a second
  clock.advance(0.6);
  f.timer3_tick();
  EXPECT_EQ(gparams().robot_win_left, 33);
  EXPECT_EQ(gparams().robot_win_top, 44);
  EXPECT_EQ(gparams().robot_win_height2, f.height());
  EXPECT_EQ(gparams().robot_win_width2, f.width());  // expanded: its width is the stored one
  global_params read;
  ASSERT_TRUE(load_global_params(read, global_params_path(), false));
  EXPECT_EQ(read.robot_win_left, 33);
  EXPECT_EQ(read.robot_win_top, 44);
}

TEST_F(robot_odo_form_test, the_events_log_tells_of_a_rebooting_robot_and_an_untracked_beacon) {
  scripted_robot_payload k2(payload_class::kubrel2);
  devices.payloads[7] = &k2;
  Trobot_odo_form f(nullptr, false);
  f.set_robot(7);
  f.open_robot_panel();
  k2.reset_time = clock.now() - 10;
  k2.last_status = clock.now() - 48;
  devices.untracked = {6};
  f.timer3_tick();
  std::vector<std::string> lines = event_lines(f);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], " - Robot is rebooting: 12");  // the list marks its lines with its name
  EXPECT_EQ(lines[1], " - Right rovik not tracking: n6");
  EXPECT_FALSE(f.panel_robot_buttons_run->isEnabled());  // the rebooting robot holds its panels back
  EXPECT_FALSE(f.robot_buttons_panel->isEnabled());

  // Back: the reboot message goes at the next rebuild, the panels come back.
  k2.reset_time = 0;
  k2.last_status = clock.now();
  devices.untracked.clear();
  f.timer3_tick();
  lines = event_lines(f);
  EXPECT_TRUE(lines.empty());
  EXPECT_TRUE(f.panel_ext_button1->isEnabled());

  // Posted messages expire on their own after 3 s.
  f.post_event(nullptr, nullptr, "ignored", 3, 0xFF);  // no slot: nothing
  tmessages_list_item own(5, 5, false), map_slot(6, 6, false);
  f.post_event(&map_slot, &own, "Map too", 3, 0xFF);
  EXPECT_EQ(event_lines(f), std::vector<std::string>{" - Map too"});
  map.left.rebuild();
  EXPECT_EQ(map.left.index_of(&map_slot), 0);
  clock.advance(3.5);
  EXPECT_TRUE(event_lines(f).empty());
  map.left.remove(&map_slot);
  f.events().remove(&own);
}

TEST_F(robot_odo_form_test, a_motor_log_of_250_items_shows_the_newest_200_and_freeze_holds_the_list) {
  Trobot_odo_form f(nullptr, false);
  f.open_robot_panel();
  quiet_motors_links links;
  tmotors_log log(links);
  fill_log(log, 250);
  const std::vector<tmotors_log_item> items = log.items();
  ASSERT_EQ(items.size(), 250u);
  f.show_motor_log(log);
  ASSERT_EQ(f.status_listbox->count(), kMotorLogLines);
  EXPECT_TRUE(f.status_listbox->item(0)->text().contains("Time of event"));
  EXPECT_TRUE(f.status_listbox->item(0)->text().endsWith("   Err"));
  EXPECT_TRUE(f.status_listbox->item(2)->text().contains("  0.100,   forward,   48,"));  // item 248
  EXPECT_TRUE(f.status_listbox->item(200)->text().contains(",   50,"));                  // item 50, the oldest shown

  // Frozen: neither a handed log nor a queued one changes the list.
  f.freeze_button->click();
  EXPECT_EQ(f.freeze_button->text(), "Unfreeze");
  tmotors_log other(links);
  fill_log(other, 1, 12);
  f.show_motor_log(other);
  f.queue_motor_log(other);
  f.timer1_tick();
  EXPECT_TRUE(f.status_listbox->item(2)->text().contains("forward"));
  f.freeze_button->click();
  EXPECT_EQ(f.freeze_button->text(), "Freeze");
  // Released: a queued log is shown on the next tick, taken as it was when queued.
  f.queue_motor_log(other);
  other.clear();
  f.timer1_tick();
  EXPECT_TRUE(f.status_listbox->item(1)->text().contains("pause"));

  // Clear empties the list and the robot's stored log.
  scripted_robot_payload p;
  devices.payloads[0] = &p;
  f.clear_button->click();
  EXPECT_EQ(f.status_listbox->count(), 0);
  EXPECT_EQ(p.motors_log_clears, 1);
  // Hidden: nothing is shown.
  f.hide();
  f.show_motor_log(log);
  EXPECT_EQ(f.status_listbox->count(), 0);
}

TEST_F(robot_odo_form_test, telemetry_samples_of_the_running_robot_reach_the_graph) {
  Trobot_odo_form f(nullptr, false);
  f.set_robot(5);
  f.open_robot_panel();
  robot_telemetry_sample s;
  s.robot_address = 5;
  s.left_speed = 0.5f;
  s.right_speed = 0.25f;
  s.left_path_m = 2;
  s.right_path_m = 2.5f;

  // Stopped: the labels only.
  f.add_telemetry_sample(s);
  EXPECT_EQ(f.speed_robot_value->text(), "0.250");
  EXPECT_EQ(f.odo_path_right_value->text(), "2.500");
  EXPECT_TRUE(f.graph().points().empty());

  f.set_robot_status(status(0x04));
  f.add_telemetry_sample(s);
  clock.advance(0.2);
  f.add_telemetry_sample(s);
  ASSERT_EQ(f.graph().points().size(), 2u);
  EXPECT_EQ(f.update_label->text(), "2");
  EXPECT_EQ(f.odo_graph->series()[gf_left_speed].size(), 2u);
  EXPECT_DOUBLE_EQ(f.odo_graph->series()[gf_left_speed][1].y, 50);
  EXPECT_NEAR(f.odo_graph->series()[gf_left_speed][1].x, 0.2, 1e-9);

  // Another robot's sample changes nothing.
  robot_telemetry_sample other = s;
  other.robot_address = 6;
  other.left_speed = 9;
  f.add_telemetry_sample(other);
  EXPECT_EQ(f.speed_left_value->text(), "0.500");
  EXPECT_EQ(f.graph().points().size(), 2u);

  // Frozen: dropped; the first one after release lands where the last one did.
  f.freeze_button->click();
  clock.advance(5);
  f.add_telemetry_sample(s);
  f.freeze_button->click();
  f.add_telemetry_sample(s);
  EXPECT_EQ(f.graph().points().size(), 2u);
  EXPECT_EQ(f.graph().index(), 1);

  // A scale edit redraws at once.
  f.scale_edits[gg_speed_left]->setText("2.0");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(f.scale_edits[gg_speed_left], &enter);
  EXPECT_DOUBLE_EQ(f.odo_graph->series()[gf_left_speed][1].y, 100);

  // Clear keeps the start of the sweep before time 0.
  f.clear_button->click();
  EXPECT_EQ(f.update_label->text(), "0");
  for (const graph_point& p : f.graph().points()) EXPECT_LT(p.time, 0);
}

TEST_F(robot_odo_form_test, the_map_windows_run_from_start_clears_the_graph_once_on_the_next_start) {
  Trobot_odo_form f(nullptr, false);
  f.set_robot(255);  // address 255 draws even while stopped
  f.open_robot_panel();
  robot_telemetry_sample s;
  s.robot_address = 255;
  for (int i = 0; i < 3; ++i) {
    f.add_telemetry_sample(s);
    clock.advance(4);
  }
  ASSERT_EQ(f.graph().points().size(), 3u);
  f.request_clear_on_start();
  f.set_robot_status(status(0x00));
  f.set_robot_status(status(0x04));
  EXPECT_EQ(f.graph().points().size(), 3u);
  f.set_robot_status(status(0x04));  // the start is seen: the sweep's first 3 s stay
  EXPECT_EQ(f.graph().points().size(), 1u);
  f.add_telemetry_sample(s);
  f.set_robot_status(status(0x00));
  f.set_robot_status(status(0x04));
  f.set_robot_status(status(0x04));
  EXPECT_EQ(f.graph().points().size(), 2u);  // once only
}

TEST_F(robot_odo_form_test, pieces_get_their_timers_and_unknown_containers_are_refused) {
  Trobot_odo_form f(nullptr, false);
  recording_part part;
  auto* w = new QLabel("program");
  EXPECT_FALSE(f.add_piece("nowhere", w, &part));
  ASSERT_TRUE(f.add_piece("Panel4", w, &part));
  EXPECT_EQ(w->parentWidget(), f.program_area);
  f.timer1_tick();  // hidden: Timer1 rests
  f.timer2_tick();
  f.timer3_tick();
  f.timer3_tick();
  EXPECT_EQ(part.timer1, 0);
  EXPECT_EQ(part.timer2, std::vector<bool>{false});
  ASSERT_EQ(part.timer3.size(), 2u);
  EXPECT_EQ(part.timer3[0], std::make_pair(false, false));
  EXPECT_EQ(part.timer3[1], std::make_pair(false, true));
  f.open_robot_panel();
  f.timer1_tick();
  EXPECT_EQ(part.timer1, 1);
  EXPECT_TRUE(f.snap_to_grid());
  EXPECT_TRUE(f.show_odo_path());
  EXPECT_FALSE(f.run_forever());
  EXPECT_TRUE(f.clear_after_start());
}

TEST_F(robot_odo_form_test, the_udp_indicator_follows_the_current_robots_server) {
  Trobot_odo_form f(nullptr, false);
  f.open_robot_panel();
  map.current = 4;
  struct row {
    bool server;
    double age;
    bool shown;
    const char* colour;
  };
  const row rows[] = {{true, 10, true, "#00ff00"}, {true, 45, true, "#ffff00"}, {true, 70, false, ""},
                      {false, 1, false, ""}};
  for (const row& r : rows) {
    udp.state.server = r.server;
    udp.state.heard_seconds_ago = r.age;
    f.timer3_tick();
    f.timer3_tick();  // every second tick
    EXPECT_EQ(f.udp_connected_label->isVisibleTo(&f), r.shown) << r.age;
    if (r.shown) EXPECT_TRUE(f.udp_connected_label->styleSheet().contains(r.colour)) << r.age;
  }
  EXPECT_EQ(udp.asked_for, 4);
  EXPECT_EQ(udp.downloads, 1);  // the script is asked for once
  EXPECT_EQ(udp.download_robot, 4);
}

TEST_F(robot_odo_form_test, save_writes_numbered_pictures_into_the_odo_folder) {
  Trobot_odo_form f(nullptr, false);
  f.open_robot_panel();
  const std::string first = f.save_picture();
  const std::string second = f.save_picture();
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first, second);
  EXPECT_TRUE(std::filesystem::exists(first));
  EXPECT_NE(first.find("/odo/odo_graph_"), std::string::npos);
  EXPECT_EQ(first.substr(first.size() - 8), "_000.png");
  // A new run of the program on the same day does not write over them.
  Trobot_odo_form again(nullptr, false);
  again.open_robot_panel();
  EXPECT_EQ(again.save_picture().substr(first.size() - 8), "_002.png");
  f.save_and_close_button->click();
  EXPECT_FALSE(f.isVisible());
}

TEST_F(robot_odo_form_test, graph_edits_and_shapes_set_the_ranges_and_what_is_stored) {
  Trobot_odo_form f(nullptr, false);
  f.open_robot_panel();
  auto enter = [](QLineEdit* edit, const char* text) {
    edit->setText(text);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(edit, &key);
  };
  // A maximum below the minimum pulls the minimum down to it.
  enter(f.graph_ymax_edit, "-80");
  EXPECT_EQ(f.graph().y_max, -80);
  EXPECT_EQ(f.graph().y_min, -80);
  EXPECT_EQ(f.graph_ymin_edit->text(), "-80");
  // A wheel step over the maximum: 5 % of a value beyond 20.
  enter(f.graph_ymax_edit, "200");
  QWheelEvent up(QPointF(2, 2), QPointF(2, 2), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                 Qt::NoScrollPhase, false);
  QApplication::sendEvent(f.graph_ymax_edit, &up);
  EXPECT_EQ(f.graph().y_max, 210);
  EXPECT_EQ(f.graph_ymax_edit->text(), "210");
  // The graph time and the left field set the horizontal range.
  enter(f.graph_time_edit, "40");
  enter(f.grpah_left_field_edit, "50");
  EXPECT_EQ(f.graph().x_max(), 40);
  EXPECT_EQ(f.graph().x_min(), -20);
  // The shape beside a check box toggles it; an unchecked value is stored as 0.
  QMouseEvent press(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::NoButton,
                    Qt::NoModifier);
  QApplication::sendEvent(f.graph_shapes[gg_power], &press);
  EXPECT_FALSE(f.graph_checks[gg_power]->isChecked());
  f.set_robot(255);
  robot_telemetry_sample s;
  s.robot_address = 255;
  s.power = 30;
  s.left_motor_power = 12;
  f.add_telemetry_sample(s);
  ASSERT_EQ(f.graph().points().size(), 1u);
  EXPECT_EQ(f.graph().points()[0].value[gf_power], 0);
  EXPECT_EQ(f.graph().points()[0].value[gf_left_power], 12);
}
