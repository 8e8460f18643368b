#include "bench/window/benches_for_program.h"

#include <QCheckBox>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include "app/shell/window_registry.h"
#include "app/widgets/edit_wrappers.h"
#include "base/settings/global_params.h"
#include "base/settings/settings_writer.h"
#include "bench/multitest/window/devices_db_form.h"
#include "bench/robot/window/robot_bench_form.h"
#include "bench/run_folder.h"
#include "devices/params/identity_rows.h"
#include "devices/params/radio_register_rows.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "diagnostics/rxosc/window/usound_rx_form.h"
#include "diagnostics/selfcal/window/us_selfcal_form.h"
#include "diagnostics/selftest/window/selftest_window.h"
#include "map/window/map_window.h"

namespace vz {

namespace {

QPointer<Tdevices_db_form> g_window;
QPointer<Tdevices_db_robot_form> g_robot_window;

tdevices_bench* bench() { return g_window ? &g_window->bench() : nullptr; }
bool bench_visible() { return g_window && g_window->isVisible(); }

void open_bench_for(bool robot) {
  if (robot) robot_bench_open();
  else if (g_window) g_window->show_bench();
}

// The oscilloscope's reports go to the beacon bench when it shows, else to the robot bench.
bool reports_to_robot_bench() { return !bench_visible() && robot_bench_shown(); }

// A stage window at the right edge of the screen.
void to_right_edge(QWidget& w) {
  const QScreen* screen = w.screen();
  if (!screen) return;
  w.move(screen->availableGeometry().right() + 1 - w.frameGeometry().width(), w.y());
}

template <class Form>
Form* instance(const char* name) {
  return dynamic_cast<Form*>(window_instance(name));
}

}  // namespace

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

void bench_stage_windows::open_self_calibration() {
  if (auto* w = instance<Tus_selfcal_form>("Tus_selfcal_form")) {
    w->open_window(1);
    to_right_edge(*w);
  }
}

void bench_stage_windows::open_self_test() {
  if (auto* w = instance<Tusound_rxself_form>("Tusound_rxself_form")) {
    w->open_window(1);
    to_right_edge(*w);
  }
}

selftest_reading bench_stage_windows::self_test() {
  auto* w = instance<Tusound_rxself_form>("Tusound_rxself_form");
  if (!w) return {};
  return {w->picture_name, w->median_frequency, w->tolerance()};
}

void bench_stage_windows::open_oscilloscope(int32_t kind, int32_t stage, int32_t direction, bool start_channel_test) {
  Tusound_rx_form* w = oscilloscope_();
  if (!w) return;
  w->open_window(kind, true);
  // Its reports come back under the stage that opened it.
  w->bench_stage = stage;
  w->clear_chart_series();
  if (direction != 0) w->set_signal_direction(direction);
  to_right_edge(*w);
  if (start_channel_test) w->test_chans_buttonClick();
}

oscilloscope_reading bench_stage_windows::oscilloscope() {
  Tusound_rx_form* w = oscilloscope_();
  if (!w) return {};
  oscilloscope_reading r;
  r.result_text = w->last_picture_name;
  r.reference_address = w->beacon_wrap().value();
  // The window measures no RSSI of its own: the link strength the modem reports for the
  // device it read is the one the bench shows.
  if (trobot_vodudoduz_parameters* d = w->current_device(); d && d->rows.rssi) r.rssi = int32_t(d->rows.rssi->value());
  return r;
}

void bench_stage_windows::oscilloscope_setup_again() {
  if (Tusound_rx_form* w = oscilloscope_()) w->operator_changed_settings = false;
}

void bench_map::set_wifi_countdown(int32_t half_seconds) {
  if (Tvodudoduz_graph_form* f = map_()) f->set_bench_stage_countdown(half_seconds);
}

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
  if (tdevices_bench* b = bench()) b->interfaces_test_answer(test, result, ok != 0, device);
}

void multitest_bench_link::refresh_test_benches(bool all) {
  if (tdevices_bench* b = bench(); b && bench_visible()) b->refresh_device_row(all);
  robot_bench_refresh(all);
}

void multitest_bench_link::device_state_answer(trobot_vodudoduz_parameters& device) {
  if (tdevices_bench* b = bench()) {
    b->imu_state_answer(device);
    b->quartz_state_answer(device);
  }
}

void selfcal_to_bench::stage_result(int32_t stage, bool passed, bool result_present) {
  if (tdevices_bench* b = bench()) b->stage_result(stage, passed, result_present);
}

void selftest_to_bench::stage_result(int32_t stage, bool passed, bool result_present) {
  if (tdevices_bench* b = bench()) b->stage_result(stage, passed, result_present);
}

std::string selftest_to_bench::session_folder() { return tests_run_folder(); }

bool selftest_to_bench::test_mode_active() { return bench() && bench()->test_mode_active(); }

bool selftest_to_bench::bench_visible() { return ::vz::bench_visible(); }

bool rxosc_to_benches::device_bench_visible() { return bench_visible(); }

bool rxosc_to_benches::robot_bench_visible() { return robot_bench_shown(); }

void rxosc_to_benches::stage_result(int32_t test_kind, bool passed, bool finished) {
  if (reports_to_robot_bench()) return robot_bench_stage_result(test_kind, passed, finished);
  if (tdevices_bench* b = bench()) b->stage_result(test_kind, passed, finished);
}

void rxosc_to_benches::configure_test_devices(trobot_vodudoduz_parameters& device, trobot_vodudoduz_parameters* beacon) {
  if (tdevices_bench* b = bench()) b->configure_test_devices(&device, beacon);
}

void rxosc_to_benches::mark_test_done(int32_t test_kind) {
  if (tdevices_bench* b = bench(); b && bench_visible()) b->mark_test_done(test_kind);
  robot_bench_mark_test_done(test_kind);
}

std::string rxosc_to_benches::result_folder() {
  if (bench() && bench()->test_mode_active()) return tests_run_folder();
  // The robot bench keeps no run folder: its pictures go into the tests folder.
  if (robot_bench_test_active()) return tests_folder();
  return {};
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
  if (trobot_bench* b = robot_bench(); b && robot_bench_shown()) b->mark_test_done(stage);
}

void robot_bench_refresh(bool force) {
  if (trobot_bench* b = robot_bench(); b && robot_bench_shown()) b->refresh_device_row(force);
}

void robot_bench_stage_windows::open_oscilloscope(const robot_oscilloscope_stage& s) {
  Tusound_rx_form* w = oscilloscope_();
  if (!w) return;
  w->open_window(s.kind, true);
  w->set_bench_labels(s.picture_prefix, s.title);
  w->bench_stage = s.stage;
  w->clear_chart_series();
  if (s.amplifier) w->rx_amp_wrap().set_value(*s.amplifier);
  if (s.direction != 0) w->set_signal_direction(s.direction);
  to_right_edge(*w);
  if (s.channel_test) w->test_chans_buttonClick();
}

robot_oscilloscope_reading robot_bench_stage_windows::oscilloscope() {
  Tusound_rx_form* w = oscilloscope_();
  if (!w) return {};
  robot_oscilloscope_reading r;
  r.result_text = w->last_picture_name;
  // The link strength the modem reports for the device the oscilloscope read.
  if (trobot_vodudoduz_parameters* d = w->current_device(); d && d->rows.rssi) r.rssi = int32_t(d->rows.rssi->value());
  return r;
}

void robot_bench_stage_windows::set_single_tx(bool on) {
  if (Tusound_rx_form* w = oscilloscope_(); w && w->single_tx_check) w->single_tx_check->setChecked(on);
}

int32_t robot_bench_stage_windows::reference_address() {
  Tusound_rx_form* w = oscilloscope_();
  return w ? w->beacon_wrap().value() : -1;
}

void robot_bench_stage_windows::set_reference_address(int32_t address) {
  if (Tusound_rx_form* w = oscilloscope_()) w->beacon_wrap().set_value(address);
}

void robot_bench_stage_windows::realtime_player_off() {
  if (!gparams().realtime_player) return;
  gparams().realtime_player = false;
  write_settings_file();
  if (Tvodudoduz_graph_form* f = map_()) f->update();
}

void robot_bench_oscilloscope_turns::listen(device_event_lists& events) {
  events.selected_robot_turn.add("robot bench oscilloscope stage",
                                 [this](trobot_vodudoduz_parameters& robot) { selected_robot_turn(robot); });
}

void robot_bench_oscilloscope_turns::selected_robot_turn(trobot_vodudoduz_parameters& robot) {
  (void)robot;
  Tusound_rx_form* w = oscilloscope_();
  trobot_bench* b = robot_bench();
  trobots_list* list = robots_list();
  if (!w || !w->isVisible() || !b || !robot_bench_shown() || !list) return;
  const int32_t address = b->oscilloscope_device(w->bench_stage);
  if (trobot_vodudoduz_parameters* d = address >= 0 ? list->device_by_address(address) : nullptr)
    w->selected_device_turn(*d);
}

}  // namespace vz
