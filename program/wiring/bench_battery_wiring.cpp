// The battery test window: made at start-up, shown from the main menu and by Shift+A on
// the map. It answers the device code for the test (running, group and mode for the
// modem's router block), takes the state answers' voltages while it runs, hears of the
// router write that confirms the test and holds its sampling while a device changes; the
// device checks ask whether it shows.
#include <QPointer>
#include <QWidget>

#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "automation/commands/command_families.h"
#include "bench/battery/battery_links.h"
#include "bench/battery/window/battery_test_form.h"
#include "devices/checks/check_links.h"
#include "devices/links/device_links.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

QPointer<Tbattery_test_form> g_window;

class battery_bench final : public bench_pass_on {
 public:
  using bench_pass_on::bench_pass_on;
  bool battery_test_running() override { return g_window && g_window->test_running(); }
  int32_t battery_test_group() override { return g_window ? g_window->running_group() : 0; }
  bool battery_test_discharge() override { return !g_window || g_window->discharge_mode(); }
  void battery_sample(int32_t radio_address, int32_t millivolts) override {
    if (g_window && radio_address >= 0 && radio_address <= 255) g_window->add_sample(uint8_t(radio_address), millivolts);
    next_.battery_sample(radio_address, millivolts);
  }
  void battery_modem_settings_written() override {
    if (g_window) g_window->modem_settings_written();
    next_.battery_modem_settings_written();
  }
  void battery_device_changed() override {
    if (g_window && g_window->isVisible()) g_window->hold_sampling();
    next_.battery_device_changed();
  }
};

// The checks keep quiet about submaps and unplaced devices while the test window shows.
class battery_environment final : public check_environment_stand_in {
 public:
  bool battery_test_shown() override { return g_window && g_window->isVisible(); }
  // An idle map keeps its tracks while a window replays or rebuilds one.
  bool imu_log_or_player_shown() override {
    return window_shown("Timu_log_form") || window_shown("Tplayer_multi_form");
  }
  void duplicate_address_supervisor() override { duplicate_address_check(); }
};

}  // namespace

check_environment& battery_checks_environment() {
  static battery_environment environment;
  return environment;
}

void open_battery_test_window() {
  if (g_window) g_window->show_window();
}

void wire_bench_battery() {
  static battery_list_devices devices;
  static battery_bench bench(*device_links().bench);
  device_links().bench = &bench;
  register_window("Tbattery_test_form", [](QWidget* main) -> QWidget* {
    g_window = new Tbattery_test_form(devices, main);
    return g_window;
  });
  window_links().open_window["battery_test_item"] = [] { open_battery_test_window(); };
}

}  // namespace vz
