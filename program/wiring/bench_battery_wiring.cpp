// The battery test window: made at start-up, shown from the main menu and by Shift+A on
// the map. It answers the device code for the test (running, group and mode for the
// modem's router block), takes the state answers' voltages while it runs, hears of the
// router write that confirms the test and holds its sampling while a device changes; the
// device checks ask whether it shows, and which windows and build they run in.
#include <QPointer>
#include <QWidget>

#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "automation/commands/command_families.h"
#include "bench/battery/battery_links.h"
#include "bench/battery/window/battery_for_program.h"
#include "bench/battery/window/battery_test_form.h"
#include "bench/links/check_environment_on_program_windows.h"
#include "bench/window/benches_for_program.h"
#include "devices/links/device_events.h"
#include "map/assistant/abm_assistant.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

QPointer<Tbattery_test_form> g_window;

}  // namespace

check_environment& battery_checks_environment() {
  static check_environment_on_program_windows environment(
      [] { return g_window.data(); }, &duplicate_address_check,
      {.map_build_assistant_visible = &auto_map_build_visible,
       .test_database_exists = &multitest_bench_exists,
       .test_database_shown = &multitest_bench_shown,
       .map_window_demo = &map_robot_demo});
  return environment;
}

void open_battery_test_window() {
  if (g_window) g_window->show_window();
}

void wire_bench_battery() {
  static battery_list_devices devices;
  static battery_bench_link bench([] { return g_window.data(); });
  bench.listen(device_events());
  register_window("Tbattery_test_form", [](QWidget* main) -> QWidget* {
    g_window = new Tbattery_test_form(devices, main);
    return g_window;
  });
  window_links().open_window["battery_test_item"] = [] { open_battery_test_window(); };
}

}  // namespace vz
