// The windows that follow one device of the map: the robot control window shows the robot
// the map controls, and the position averaging window opens from a mobile beacon's popup
// and takes the live positions while it shows.
#include <QPointer>
#include <QWidget>

#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "app/tools/coord_enter_form.h"
#include "devices/records/robots_list.h"
#include "diagnostics/links/live_position_windows_on_averaging_window.h"
#include "diagnostics/rovikstat/window/rovik_stat_form.h"
#include "diagnostics/rxosc/window/oscilloscope_keys.h"
#include "diagnostics/rxosc/window/usound_rx_ai_form.h"
#include "live/live_links.h"
#include "map/window/map_window_links.h"
#include "program/links/map_shortcut_windows_on_program.h"
#include "program/wiring/rxosc_windows.h"
#include "program/wiring/wiring.h"
#include "robots/links/map_device_windows_on_robot_window.h"

namespace vz {

namespace {

QPointer<Trovik_stat_form> g_averaging;

// The robot window's side is the robots area's; the other windows of the device menu are
// forwarded to where they are made.
class device_windows final : public map_device_windows_on_robot_window {
 public:
  device_windows()
      : map_device_windows_on_robot_window({.window = &robot_control_window,
                                            .program = &robot_window_program,
                                            .commands = &robot_window_commands,
                                            .run_program = &run_robot_window_program}) {}
  void open_position_averaging(int32_t address) override {
    if (g_averaging) g_averaging->open_for_device(address);
  }
  void open_rovik_status(int32_t address) override { open_rovik_status_window(address); }
  void open_rovik_log_view() override { open_rovik_log_view_window(); }
  void open_distance_calibration(int32_t address) override { open_distance_calibration_window(address); }
  void open_forced_beacon_search() override { open_window_of("preliminary_search_beacons_item"); }
  void open_coordinates(int32_t address, const tvector_3d& at, int screen_x, int screen_y) override {
    open_coordinates_of_device(coord_enter_form(), robots_list(), address, at.x, at.y, at.z, screen_x, screen_y);
  }
};

}  // namespace

void wire_diag_rovikstat() {
  static live_position_windows_on_averaging_window positions([]() -> Trovik_stat_form* { return g_averaging; });
  live_links().position_windows = &positions;
  register_window("Trovik_stat_form", [](QWidget* main) -> QWidget* {
    g_averaging = new Trovik_stat_form(main);
    return g_averaging;
  });
}

void plug_map_device_windows(map_window_links& links) {
  static device_windows windows;
  links.device_windows = &windows;
  static map_shortcut_windows_on_program shortcuts;
  links.shortcut_windows = &shortcuts;
}

}  // namespace vz
