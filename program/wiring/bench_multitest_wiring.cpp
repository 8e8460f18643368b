// The beacon and modem test bench: made at start-up, opened from the main menu's "Devices
// multitest" and the map's test shortcuts for a unit that is not a robot. It drives the
// self-calibration, self-test and receive oscilloscope windows in bench mode and takes
// their reports, hears the device code's interfaces-test and state answers and the
// selection changes, has the map window count the Wi-Fi stage down, prints the unit's
// label, runs its RSSI stage in the RSSI test window, and keeps the results in the
// test-results workbook and its CSV twin in the tests folder, asking with the copy dialog
// when a stored factory or band differs from the bench's. A robot opens the robot bench,
// which takes the oscilloscope's reports while it shows and the beacon bench does not.
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include "app/shell/main_window_links.h"
#include "app/shell/shell_stand_ins.h"
#include "app/shell/window_registry.h"
#include "app/widgets/edit_wrappers.h"
#include "base/state/build_profile.h"
#include "bench/multitest/devices_bench_links.h"
#include "bench/multitest/devices_db.h"
#include "bench/multitest/window/devices_db_form.h"
#include "bench/results/window/setup_copy_dlg.h"
#include "bench/rssi/window/rssi_test_form.h"
#include "bench/run_folder.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "diagnostics/rxosc/rxosc_links.h"
#include "diagnostics/rxosc/window/usound_rx_form.h"
#include "diagnostics/selfcal/selfcal_links.h"
#include "diagnostics/selfcal/window/us_selfcal_form.h"
#include "diagnostics/selftest/selftest_window_links.h"
#include "diagnostics/selftest/window/selftest_window.h"
#include "map/window/map_window.h"
#include "map/window/map_window_links.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

QPointer<Tdevices_db_form> g_window;
QPointer<Tdevices_db_setup_copy_dlg_form> g_copy_dialog;
QPointer<Trssi_test_form> g_rssi_window;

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

class bench_stage_windows final : public devices_bench_windows {
 public:
  void open_self_calibration() override {
    if (auto* w = instance<Tus_selfcal_form>("Tus_selfcal_form")) {
      w->open_window(1);
      to_right_edge(*w);
    }
  }
  void open_self_test() override {
    if (auto* w = instance<Tusound_rxself_form>("Tusound_rxself_form")) {
      w->open_window(1);
      to_right_edge(*w);
    }
  }
  selftest_reading self_test() override {
    auto* w = instance<Tusound_rxself_form>("Tusound_rxself_form");
    if (!w) return {};
    return {w->picture_name, w->median_frequency, w->tolerance()};
  }
  void open_oscilloscope(int32_t kind, int32_t stage, int32_t direction, bool start_channel_test) override {
    Tusound_rx_form* w = receive_oscilloscope_window();
    if (!w) return;
    w->open_window(kind, true);
    // Its reports come back under the stage that opened it.
    w->bench_stage = stage;
    w->clear_chart_series();
    if (direction != 0) w->set_signal_direction(direction);
    to_right_edge(*w);
    if (start_channel_test) w->test_chans_buttonClick();
  }
  oscilloscope_reading oscilloscope() override {
    Tusound_rx_form* w = receive_oscilloscope_window();
    if (!w) return {};
    oscilloscope_reading r;
    r.result_text = w->last_picture_name;
    r.reference_address = w->beacon_wrap().value();
    // The window measures no RSSI of its own: the link strength the modem reports for the
    // device it read is the one the bench shows.
    if (trobot_vodudoduz_parameters* d = w->current_device(); d && d->rows.rssi) r.rssi = int32_t(d->rows.rssi->value());
    return r;
  }
  void oscilloscope_setup_again() override {
    if (Tusound_rx_form* w = receive_oscilloscope_window()) w->operator_changed_settings = false;
  }
};

class bench_map final : public devices_bench_map {
 public:
  void set_wifi_countdown(int32_t half_seconds) override {
    if (Tvodudoduz_graph_form* f = map_window_form()) f->set_bench_stage_countdown(half_seconds);
  }
};

// The device code's answers and the selection's news.
class multitest_bench_link final : public bench_pass_on {
 public:
  using bench_pass_on::bench_pass_on;
  void interfaces_test_result(int32_t test, uint8_t result, uint8_t ok, trobot_vodudoduz_parameters* device) override {
    if (tdevices_bench* b = bench()) b->interfaces_test_answer(test, result, ok != 0, device);
    next_.interfaces_test_result(test, result, ok, device);
  }
  void refresh_test_benches(bool all) override {
    if (tdevices_bench* b = bench(); b && bench_visible()) b->refresh_device_row(all);
    robot_bench_refresh(all);
    next_.refresh_test_benches(all);
  }
  void device_state_answer(trobot_vodudoduz_parameters& device) override {
    if (tdevices_bench* b = bench()) {
      b->imu_state_answer(device);
      b->quartz_state_answer(device);
    }
    next_.device_state_answer(device);
  }
};

class selfcal_to_bench final : public selfcal_bench {
 public:
  void stage_result(int32_t stage, bool passed, bool result_present) override {
    if (tdevices_bench* b = bench()) b->stage_result(stage, passed, result_present);
  }
};

class selftest_to_bench final : public selftest_bench {
 public:
  void stage_result(int32_t stage, bool passed, bool result_present) override {
    if (tdevices_bench* b = bench()) b->stage_result(stage, passed, result_present);
  }
  std::string session_folder() override { return tests_run_folder(); }
  bool test_mode_active() override { return bench() && bench()->test_mode_active(); }
  bool bench_visible() override { return ::vz::bench_visible(); }
};

class rxosc_to_benches final : public rxosc_benches {
 public:
  bool device_bench_visible() override { return bench_visible(); }
  bool robot_bench_visible() override { return robot_bench_shown(); }
  void stage_result(int32_t test_kind, bool passed, bool finished) override {
    if (reports_to_robot_bench()) return robot_bench_stage_result(test_kind, passed, finished);
    if (tdevices_bench* b = bench()) b->stage_result(test_kind, passed, finished);
  }
  void configure_test_devices(trobot_vodudoduz_parameters& device, trobot_vodudoduz_parameters* beacon) override {
    if (tdevices_bench* b = bench()) b->configure_test_devices(&device, beacon);
  }
  void mark_test_done(int32_t test_kind) override {
    if (tdevices_bench* b = bench(); b && bench_visible()) b->mark_test_done(test_kind);
    robot_bench_mark_test_done(test_kind);
  }
  std::string result_folder() override {
    if (bench() && bench()->test_mode_active()) return tests_run_folder();
    // The robot bench keeps no run folder: its pictures go into the tests folder.
    if (robot_bench_test_active()) return tests_folder();
    return {};
  }
};

// The map's test shortcuts and the Wi-Fi stage's countdown.
class benches_for_map final : public map_test_benches {
 public:
  bool bench_shown(bool robot) override { return robot ? robot_bench_shown() : bench_visible(); }
  void open_multitest() override {
    trobots_list* list = robots_list();
    open_bench_for(list && list->selected_is_robot());
  }
  void wifi_countdown_over() override {
    if (tdevices_bench* b = bench()) b->wifi_countdown_over();
  }
};

// The main window's share: the beacon bench shows and opens; the other side windows are
// not built.
}  // namespace

bool multitest_bench_shown() { return bench_visible(); }

void multitest_bench_check() {
  if (g_window) g_window->refresh_print_permission();
}

void multitest_bench_open(bool selected_is_robot) { open_bench_for(selected_is_robot); }

void plug_map_test_benches(map_window_links& links) {
  static benches_for_map benches;
  links.benches = &benches;
}

void wire_bench_multitest() {
  static bench_list_devices devices;
  static bench_stage_windows windows;
  static bench_map map;
  static bench_label_printer labels;
  static rssi_window_for_bench rssi_window([] { return g_rssi_window.data(); });
  static rssi_list_devices rssi_devices;
  devices_bench_links().windows = &windows;
  devices_bench_links().labels = &labels;
  devices_bench_links().rssi_window = &rssi_window;
  devices_bench_links().map = &map;
  static texcel_devices_db results(
      tdevices_tests_options::for_variant(current_profile().test_bench_variant),
      [](int32_t bits, std::function<void(int32_t)> answer) {
        if (g_copy_dialog) g_copy_dialog->show_choice(bits, std::move(answer));
      },
      [] { return tests_folder(); }, [] { return tests_run_folder(); },
      [](const std::string& text) {
        if (tdevices_bench* b = bench()) b->notify(text, kBenchRed);
      });
  devices_bench_links().results = &results;
  static multitest_bench_link link(*device_links().bench);
  device_links().bench = &link;
  static selfcal_to_bench selfcal;
  selfcal_links().bench = &selfcal;
  static selftest_to_bench selftest;
  selftest_window_links().bench = &selftest;
  static rxosc_to_benches rxosc;
  rxosc_links().benches = &rxosc;
  register_window("Trssi_test_form", [](QWidget* main) -> QWidget* {
    // Its verdict is the bench's stage 4; a close before the end fails without forcing.
    g_rssi_window = new Trssi_test_form(rssi_devices, [](bool passed, bool ran_to_end) {
      if (tdevices_bench* b = bench()) b->stage_result(4, passed, ran_to_end);
    }, main);
    return g_rssi_window;
  });
  register_window("Tdevices_db_form", [](QWidget* main) -> QWidget* {
    g_window = new Tdevices_db_form(devices, main);
    return g_window;
  });
  register_window("Tdevices_db_setup_copy_dlg_form", [](QWidget* main) -> QWidget* {
    g_copy_dialog = new Tdevices_db_setup_copy_dlg_form(main);
    return g_copy_dialog;
  });
  // The menu item is there once the bench is; its click goes through the side windows.
  window_links().open_window["devices_multitest_item"] = [] { open_bench_for(false); };
}

}  // namespace vz
