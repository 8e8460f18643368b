// The windows that follow one device of the map: the robot control window shows the robot
// the map controls, and the position averaging window opens from a mobile beacon's popup
// and takes the live positions while it shows.
#include <QPointer>
#include <QWidget>

#include "app/shell/window_registry.h"
#include "diagnostics/rovikstat/window/rovik_stat_form.h"
#include "live/live_links.h"
#include "map/window/map_window_links.h"
#include "program/wiring/wiring.h"
#include "robots/control/window/robot_odo_form.h"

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
  void open_position_averaging(int32_t address) override {
    if (g_averaging) g_averaging->open_for_device(address);
  }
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
}

}  // namespace vz
