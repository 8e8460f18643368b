// The robot test bench: made at start-up, opened from the main menu's "Devices multitest"
// and the map's test shortcut when the selected device is a robot. The Kubrel-2 payload
// handler hands it the robot's own test records, the receive oscilloscope runs its sound
// and omni stages and reports back, the main window's test-finish check keeps its print
// permission, and its rows go into the robot workbook and its CSV twin in the tests folder,
// asking with the copy dialog when a stored factory or band differs from the bench's.
#include <QWidget>

#include "app/shell/window_registry.h"
#include "bench/links/robot_bench_windows_on_diagnostics_windows.h"
#include "bench/results/robots_db.h"
#include "bench/results/window/setup_copy_dlg.h"
#include "bench/robot/robot_bench_devices.h"
#include "bench/robot/window/robot_bench_form.h"
#include "bench/run_folder.h"
#include "bench/window/benches_for_program.h"
#include "devices/links/device_events.h"
#include "devices/links/device_links.h"
#include "program/wiring/wiring.h"
#include "robots/payload/kubrel/kubrel_links.h"

namespace vz {

void wire_bench_robot() {
  static robot_bench_oscilloscope_turns turns(&receive_oscilloscope_window);
  turns.listen(device_events());
  static bench_robot_devices devices;
  static robot_bench_windows_on_diagnostics_windows windows(&receive_oscilloscope_window, &map_window_form);
  static kubrel_to_robot_bench kubrel(robot_bench);
  robot_bench_links().devices = &devices;
  robot_bench_links().windows = &windows;
  robot_bench_links().copy_dialog = [](int32_t bits, std::function<void(int32_t)> answer) {
    if (auto* dialog = dynamic_cast<Tdevices_db_setup_copy_dlg_form*>(window_instance("Tdevices_db_setup_copy_dlg_form")))
      dialog->show_choice(bits, std::move(answer));
  };
  kubrel_links().bench = &kubrel;
  static trb_excel_devices_db results([] { return tests_folder(); }, [](const std::string& text) {
    if (trobot_bench* b = robot_bench()) b->notify(text, kResultRed);
  });
  register_window("Tdevices_db_robot_form", [](QWidget* main) -> QWidget* {
    auto* window = new Tdevices_db_robot_form(&results, main);
    set_robot_bench_window(window);
    return window;
  });
}

}  // namespace vz
