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

#include "app/shell/main_window_links.h"
#include "app/shell/startup.h"
#include "app/shell/window_registry.h"
#include "base/state/build_profile.h"
#include "bench/links/devices_bench_rssi_window_on_rssi_test_form.h"
#include "bench/links/devices_bench_map_on_map_window.h"
#include "bench/links/devices_bench_windows_on_diagnostics_windows.h"
#include "bench/links/map_test_benches_on_bench_windows.h"
#include "bench/links/rxosc_benches_on_bench_windows.h"
#include "bench/links/selfcal_bench_on_beacon_bench.h"
#include "bench/links/selftest_bench_on_beacon_bench.h"
#include "bench/multitest/devices_bench_links.h"
#include "bench/multitest/devices_db.h"
#include "bench/multitest/window/devices_db_form.h"
#include "bench/results/window/setup_copy_dlg.h"
#include "bench/rssi/window/rssi_test_form.h"
#include "bench/run_folder.h"
#include "bench/window/benches_for_program.h"
#include "devices/links/device_events.h"
#include "diagnostics/rxosc/rxosc_links.h"
#include "diagnostics/rxosc/window/usound_rx_form.h"
#include "diagnostics/selfcal/selfcal_links.h"
#include "diagnostics/selftest/selftest_window_links.h"
#include "map/window/map_window_links.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

class side_windows_at_start_and_close final : public startup_side_window_steps {
 public:
  void prepare_oscilloscope_picture() override {
    if (Tusound_rx_form* w = receive_oscilloscope_window()) w->prepare_save_picture();
  }
  void close_test_benches() override { vz::close_test_benches(); }
};

QPointer<Tdevices_db_setup_copy_dlg_form> g_copy_dialog;
QPointer<Trssi_test_form> g_rssi_window;

}  // namespace

void plug_map_test_benches(map_window_links& links) {
  static map_test_benches_on_bench_windows benches;
  links.benches = &benches;
}

void wire_bench_multitest() {
  static bench_list_devices devices;
  static devices_bench_windows_on_diagnostics_windows windows(&receive_oscilloscope_window);
  static devices_bench_map_on_map_window map(&map_window_form);
  static bench_label_printer labels;
  static devices_bench_rssi_window_on_rssi_test_form rssi_window([] { return g_rssi_window.data(); });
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
      &beacon_bench_warn);
  devices_bench_links().results = &results;
  static multitest_bench_link link;
  link.listen(device_events());
  static selfcal_bench_on_beacon_bench selfcal;
  selfcal_links().bench = &selfcal;
  static selftest_bench_on_beacon_bench selftest;
  selftest_window_links().bench = &selftest;
  static rxosc_benches_on_bench_windows rxosc;
  rxosc_links().benches = &rxosc;
  register_window("Trssi_test_form", [](QWidget* main) -> QWidget* {
    g_rssi_window = new Trssi_test_form(rssi_devices, &rssi_stage_result, main);
    return g_rssi_window;
  });
  register_window("Tdevices_db_form", [](QWidget* main) -> QWidget* {
    auto* window = new Tdevices_db_form(devices, main);
    set_beacon_bench_window(window);
    return window;
  });
  register_window("Tdevices_db_setup_copy_dlg_form", [](QWidget* main) -> QWidget* {
    g_copy_dialog = new Tdevices_db_setup_copy_dlg_form(main);
    return g_copy_dialog;
  });
  // The start-up prepares the oscilloscope's picture; the close closes the benches.
  static side_windows_at_start_and_close side_steps;
  start_links().side_windows = &side_steps;
  // The menu item is there once the bench is; its click goes through the side windows.
  window_links().open_window["devices_multitest_item"] = [] { multitest_bench_open(false); };
}

}  // namespace vz
