// The distance calibration dialog and the extended-search question: both made at start-up.
// The calibration opens from the map's device popup and follows the device list's
// selection of UWB beacons while it shows; the question comes from the polling when a
// device it waited for stays silent, and its Yes starts the device search window.
#include <QPointer>
#include <QWidget>

#include "app/shell/window_registry.h"
#include "devices/links/device_events.h"
#include "devices/links/device_links.h"
#include "diagnostics/uwbcal/distance_calibration.h"
#include "diagnostics/uwbcal/uwbcal_links.h"
#include "diagnostics/uwbcal/window/calibrate_uwb_form.h"
#include "diagnostics/uwbcal/window/dialogs_follow.h"
#include "diagnostics/uwbcal/window/search_ext_form.h"
#include "program/links/uwbcal_devices_on_search_window.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

QPointer<Tcalibrate_uwb_form> g_calibration;
QPointer<Tsearch_ext_form> g_question;

}  // namespace

void open_distance_calibration_window(int32_t address) {
  if (g_calibration) g_calibration->open_for_device(address);
}

void wire_diag_uwbcal() {
  static uwbcal_devices_on_search_window devices;
  static uwbcal_dialogs_follow follow(g_calibration, g_question);
  follow.listen(device_events());
  register_window("Tcalibrate_uwb_form", [](QWidget* main) -> QWidget* {
    g_calibration = new Tcalibrate_uwb_form(devices, main);
    return g_calibration;
  });
  register_window("Tsearch_ext_form", [](QWidget* main) -> QWidget* {
    g_question = new Tsearch_ext_form(devices, main);
    return g_question;
  });
}

}  // namespace vz
