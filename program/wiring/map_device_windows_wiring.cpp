// The windows that follow one device of the map: the robot control window shows the robot
// the map controls, and the position averaging window opens from a mobile beacon's popup
// and takes the live positions while it shows.
#include <QPointer>
#include <QWidget>

#include "app/shell/main_window_links.h"
#include "app/tools/coord_enter_form.h"
#include "app/tools/input_box_form.h"
#include "robots/control/robot_control_links.h"
#include "app/shell/window_registry.h"
#include "diagnostics/rxosc/window/oscilloscope_keys.h"
#include "diagnostics/rxosc/window/usound_rx_ai_form.h"
#include "diagnostics/rovikstat/window/rovik_stat_form.h"
#include "devices/records/robots_list.h"
#include "live/live_links.h"
#include "map/window/map_window_links.h"
#include "program/wiring/rxosc_windows.h"
#include "program/wiring/wiring.h"
#include "robots/commands/window/robot_commands_panel.h"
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
  bool run_robot_program(int32_t address) override { return run_robot_window_program(address); }
  void open_robot_panel() override {
    if (Trobot_odo_form* window = robot_control_window()) window->open_robot_panel(false, false, false);
  }
  void show_robot_power(int32_t power) override {
    if (robot_commands_panel* commands = robot_window_commands()) commands->show_manual_power(power);
  }
  void show_robot_parameters() override {
    if (Trobot_odo_form* window = robot_control_window()) window->show_robot_parameters();
  }
  void open_forced_beacon_search() override { open_window_of("preliminary_search_beacons_item"); }
  // The window works on the address the device's requests go to.
  void open_coordinates(int32_t address, const tvector_3d& at, int screen_x, int screen_y) override {
    Tcoord_enter_form* form = coord_enter_form();
    trobots_list* list = robots_list();
    const trobot_vodudoduz_parameters* d = list && address >= 0 && address <= 255 ? list->device(address) : nullptr;
    if (!form || !d) return;
    form->place_at(pack_point(screen_x, screen_y));
    form->open(d->request_address(), at.x, at.y, at.z, 0);
  }
  bool robot_window_stop() override {
    if (!robot_control_window()) return false;
    robot_control_links().run_buttons->stop_clicked();
    return true;
  }
};

class shortcut_windows final : public map_shortcut_windows {
 public:
  void oscilloscope_freeze() override {
    oscilloscopes_freeze(receive_oscilloscope_window(), recording_oscilloscope_window());
  }
  bool oscilloscope_zoom_step(bool back) override {
    return oscilloscopes_zoom_step(receive_oscilloscope_window(), recording_oscilloscope_window(), back);
  }
  void open_selftest_window() override {
    if (!selftest_window_visible()) open_window_of("menu_usound_rxself_nchan_item");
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
