/*
 * Connects the rest of the program to the beacon bench and the robot bench. Both windows are held
 * in file-wide guarded pointers that the setters fill, and calls look the bench up through them
 * each time, so a call without a window does nothing or returns null or false. Device events
 * arrive through the two listener classes, which pass them to the benches. Some calls also require
 * the window to be visible, while others reach a hidden bench as well.
 */
#include "bench/window/benches_for_program.h"

#include <QPointer>
#include <QScreen>
#include <QWidget>

#include "bench/multitest/window/devices_db_form.h"
#include "bench/robot/window/robot_bench_form.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "diagnostics/rxosc/window/usound_rx_form.h"

namespace vz {

namespace {

// A QPointer does not own its window and turns null when the window is destroyed, so later calls
// find no bench instead of a dangling pointer.
QPointer<Tdevices_db_form> g_window;
QPointer<Tdevices_db_robot_form> g_robot_window;

// The bench lives inside its window, so the returned pointer is good only while the window exists;
// fetch it anew for each use.
tdevices_bench* bench() { return g_window ? &g_window->bench() : nullptr; }
bool bench_visible() { return g_window && g_window->isVisible(); }

void open_bench_for(bool robot) {
  // For a robot the result of robot_bench_open() is dropped: if that window is not made yet,
  // nothing opens and the beacon bench is not used in its place.
  if (robot) robot_bench_open();
  else if (g_window) g_window->show_bench();
}

}  // namespace

void to_screen_right_edge(QWidget& w) {
  const QScreen* screen = w.screen();
  if (!screen) return;
  // QRect::right() is left + width - 1, hence the + 1. On a screen area from 0 to 1919, a window
  // 400 wide with its frame goes to x = 1520, and its height on the screen is kept.
  w.move(screen->availableGeometry().right() + 1 - w.frameGeometry().width(), w.y());
}

void set_beacon_bench_window(Tdevices_db_form* window) { g_window = window; }
void set_robot_bench_window(Tdevices_db_robot_form* window) { g_robot_window = window; }
tdevices_bench* beacon_bench() { return bench(); }
trobot_bench* robot_bench() { return g_robot_window ? &g_robot_window->bench() : nullptr; }

// ---- the beacon bench ----

bool multitest_bench_shown() { return bench_visible(); }

bool multitest_bench_exists() { return g_window != nullptr; }

void close_test_benches() {
  if (g_window && g_window->isVisible()) g_window->close();
  if (g_robot_window && g_robot_window->isVisible()) g_robot_window->close();
}

void multitest_bench_check() {
  if (g_window) g_window->refresh_print_permission();
}

void multitest_bench_open(bool selected_is_robot) { open_bench_for(selected_is_robot); }

void multitest_bench_link::listen(device_event_lists& events) {
  const std::string name = "test benches";
  events.interfaces_test_result.add(
      name, [this](int32_t test, uint8_t result, uint8_t ok, trobot_vodudoduz_parameters* device) {
        interfaces_test_result(test, result, ok, device);
      });
  events.refresh_test_benches.add(name, [this](bool all) { refresh_test_benches(all); });
  events.state_answer.add(name, [this](trobot_vodudoduz_parameters& device) { device_state_answer(device); });
}

void multitest_bench_link::interfaces_test_result(int32_t test, uint8_t result, uint8_t ok,
                                                  trobot_vodudoduz_parameters* device) {
  // Delivered to a hidden bench too; any non-zero ok counts as true.
  if (tdevices_bench* b = bench()) b->interfaces_test_answer(test, result, ok != 0, device);
}

void multitest_bench_link::refresh_test_benches(bool all) {
  // Only a visible beacon bench is refreshed; robot_bench_refresh() makes the same check for its
  // own window.
  if (tdevices_bench* b = bench(); b && bench_visible()) b->refresh_device_row(all);
  robot_bench_refresh(all);
}

void multitest_bench_link::device_state_answer(trobot_vodudoduz_parameters& device) {
  if (tdevices_bench* b = bench()) {
    b->imu_state_answer(device);
    b->quartz_state_answer(device);
  }
}

// ---- the robot bench ----

bool robot_bench_shown() { return g_robot_window && g_robot_window->isVisible(); }

void robot_bench_check() {
  if (g_robot_window) g_robot_window->update_print_permission();
}

bool robot_bench_open() {
  if (!g_robot_window) return false;
  g_robot_window->show_bench();
  return true;
}

bool robot_bench_test_active() { return robot_bench() && robot_bench()->test_mode_active(); }

void rssi_stage_result(bool passed, bool ran_to_end) {
  if (tdevices_bench* b = beacon_bench()) b->stage_result(4, passed, ran_to_end);
}

void beacon_bench_warn(const std::string& text) {
  if (tdevices_bench* b = beacon_bench()) b->notify(text, kBenchRed);
}

void robot_bench_stage_result(int32_t stage, bool passed, bool go_on) {
  if (trobot_bench* b = robot_bench()) b->stage_result(stage, passed, go_on);
}

void robot_bench_mark_test_done(int32_t stage) {
  // Needs the window to be shown, unlike robot_bench_stage_result(), which also reaches a hidden
  // bench.
  if (trobot_bench* b = robot_bench(); b && robot_bench_shown()) b->mark_test_done(stage);
}

void robot_bench_refresh(bool force) {
  if (trobot_bench* b = robot_bench(); b && robot_bench_shown()) b->refresh_device_row(force);
}

void robot_bench_oscilloscope_turns::listen(device_event_lists& events) {
  events.selected_robot_turn.add("robot bench oscilloscope stage",
                                 [this](trobot_vodudoduz_parameters& robot) { selected_robot_turn(robot); });
}

// Uses the robot's beat only as a clock. The robot bench names the device address for the
// oscilloscope's current stage, and that device, not the robot, is handed to the oscilloscope.
// Both windows have to be visible.
void robot_bench_oscilloscope_turns::selected_robot_turn(trobot_vodudoduz_parameters& robot) {
  (void)robot;
  Tusound_rx_form* w = oscilloscope_();
  trobot_bench* b = robot_bench();
  trobots_list* list = robots_list();
  if (!w || !w->isVisible() || !b || !robot_bench_shown() || !list) return;
  const int32_t address = b->oscilloscope_device(w->bench_stage);
  // A negative address means no device for this stage and skips the lookup; an address the list
  // does not know ends in null and is passed over as well.
  if (trobot_vodudoduz_parameters* d = address >= 0 ? list->device_by_address(address) : nullptr)
    w->selected_device_turn(*d);
}

}  // namespace vz
