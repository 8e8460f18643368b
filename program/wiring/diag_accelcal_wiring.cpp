// The accelerometer calibration window: made at start-up and shown from the main menu.
// While it shows, the polling reads the extended state of kind 2 and the selected
// device's readings come here; every IMU block write carries its averaging count, and the
// selected device's IMU answer shows the count it holds.
#include <QPointer>
#include <QWidget>

#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "diagnostics/accelcal/accelcal_links.h"
#include "diagnostics/accelcal/window/accel_cal_form.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

QPointer<Taccel_cal_form> g_window;

class accel_calibration_window final : public diagnostics_pass_on {
 public:
  using diagnostics_pass_on::diagnostics_pass_on;
  bool accel_calibration_shown() override {
    return (g_window && g_window->isVisible()) || next_.accel_calibration_shown();
  }
  void accel_calibration_sample(float x, float y, float z, uint8_t marker) override {
    if (g_window && g_window->isVisible()) g_window->add_sample(x, y, z, marker);
    next_.accel_calibration_sample(x, y, z, marker);
  }
  int32_t accel_calibration_averaging() override { return g_window ? g_window->averaging() : -1; }
  // The box shows what the selected device holds.
  void accel_calibration_value(const trobot_vodudoduz_parameters& device, uint8_t averaging) override {
    if (g_window && device.owner && device.owner->selected_device() == &device) g_window->show_averaging(averaging);
    next_.accel_calibration_value(device, averaging);
  }
};

}  // namespace

void toggle_accel_calibration_pause() {
  if (g_window) g_window->toggle_pause_key();
}

void wire_diag_accelcal() {
  static accel_cal_list_devices devices;
  static accel_calibration_window window_link(*device_links().diagnostics);
  device_links().diagnostics = &window_link;
  register_window("Taccel_cal_form", [](QWidget* main) -> QWidget* {
    g_window = new Taccel_cal_form(devices, main);
    return g_window;
  });
  window_links().open_window["menu_accel_cal_item"] = [] {
    if (g_window) g_window->open();
  };
}

}  // namespace vz
