// The windows that follow one device of the map: the robot control window shows the robot
// the map controls, and the position averaging window opens from a mobile beacon's popup
// and takes the live positions while it shows.
#include <QPointer>
#include <QWidget>

#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "diagnostics/rxosc/window/usound_rx_form.h"
#include "diagnostics/rovikstat/window/rovik_stat_form.h"
#include "live/live_links.h"
#include "map/window/map_window_links.h"
#include "program/wiring/wiring.h"
#include "robots/control/window/robot_odo_form.h"
#include "robots/program/robot_program_area.h"

namespace vz {

namespace {

QPointer<Trovik_stat_form> g_averaging;

class averaging_positions final : public live_position_windows {
 public:
  void rovik_position(int32_t address, double x, double y, double z) override {
    if (g_averaging) g_averaging->add_position(address, x, y, z);
  }
};

class device_windows final : public map_device_windows {
 public:
  void robot_controlled(int32_t address) override {
    Trobot_odo_form* window = robot_control_window();
    if (window && address >= 0 && address != window->robot_address()) window->set_robot(address);
  }
  // The robot window takes the robot and runs its "Clear all path".
  void clear_robot_path(int32_t address) override {
    robot_controlled(address);
    if (robot_program_area* program = robot_window_program()) program->clear_path();
  }
  void open_position_averaging(int32_t address) override {
    if (g_averaging) g_averaging->open_for_device(address);
  }
  void open_rovik_status(int32_t address) override { open_rovik_status_window(address); }
  void open_rovik_log_view() override { open_rovik_log_view_window(); }
  void open_distance_calibration(int32_t address) override { open_distance_calibration_window(address); }
};

class shortcut_windows final : public map_shortcut_windows {
 public:
  void oscilloscope_freeze() override {
    Tusound_rx_form* scope = receive_oscilloscope_window();
    if (scope && scope->isVisible()) scope->freeze_buttonClick();
  }
  bool oscilloscope_zoom_step(bool back) override {
    Tusound_rx_form* scope = receive_oscilloscope_window();
    if (!scope || !scope->zoom_keys_active()) return false;
    if (back) scope->zoom_undo();
    else scope->zoom_redo();
    return true;
  }
  void open_selftest_window() override {
    if (selftest_window_visible()) return;
    const auto opener = window_links().open_window.find("menu_usound_rxself_nchan_item");
    if (opener != window_links().open_window.end() && opener->second) opener->second();
  }
  void reactivate_current_cluster() override { assistant_reactivate_current_cluster(); }
  void open_battery_test() override { open_battery_test_window(); }
  void toggle_accel_calibration_pause() override { vz::toggle_accel_calibration_pause(); }
};

}  // namespace

void wire_diag_rovikstat() {
  static averaging_positions positions;
  live_links().position_windows = &positions;
  register_window("Trovik_stat_form", [](QWidget* main) -> QWidget* {
    g_averaging = new Trovik_stat_form(main);
    return g_averaging;
  });
}

void plug_map_device_windows(map_window_links& links) {
  static device_windows windows;
  links.device_windows = &windows;
  static shortcut_windows shortcuts;
  links.shortcut_windows = &shortcuts;
}

}  // namespace vz
