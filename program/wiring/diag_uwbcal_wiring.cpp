// The distance calibration dialog and the extended-search question: both made at start-up.
// The calibration opens from the map's device popup and follows the device list's
// selection of UWB beacons while it shows; the question comes from the polling when a
// device it waited for stays silent, and its Yes starts the device search window.
#include <QPointer>
#include <QWidget>

#include "app/shell/window_registry.h"
#include "devices/links/device_links.h"
#include "devices/links/diagnostics_link.h"
#include "devices/records/device_record.h"
#include "diagnostics/radiostat/window/rf_scan_form.h"
#include "diagnostics/uwbcal/distance_calibration.h"
#include "diagnostics/uwbcal/uwbcal_links.h"
#include "diagnostics/uwbcal/window/calibrate_uwb_form.h"
#include "diagnostics/uwbcal/window/search_ext_form.h"
#include "program/wiring/wiring.h"

namespace vz {


namespace {

QPointer<Tcalibrate_uwb_form> g_calibration;
QPointer<Tsearch_ext_form> g_question;

class program_devices final : public uwbcal_devices {
 public:
  bool send_distance_calibration(int32_t address, int32_t reference, double metres) override {
    return list_.send_distance_calibration(address, reference, metres);
  }
  bool device_active(int32_t address) override { return list_.device_active(address); }
  void start_extended_search(int32_t address) override {
    if (Trf_scan_form* search = device_search_window()) search->start_search(address);
  }

 private:
  uwbcal_list_devices list_;
};

class dialogs_follow_devices final : public diagnostics_pass_on {
 public:
  using diagnostics_pass_on::diagnostics_pass_on;
  void uwb_calibration_follow(const trobot_vodudoduz_parameters& device) override {
    if (g_calibration && g_calibration->isVisible()) g_calibration->open_for_device(device.radio_address);
    next_.uwb_calibration_follow(device);
  }
  void device_not_found(int32_t radio_address) override {
    // One question at a time: a shown question is not asked again.
    if (g_question && !g_question->isVisible()) g_question->ask(radio_address);
    next_.device_not_found(radio_address);
  }
};

}  // namespace

void open_distance_calibration_window(int32_t address) {
  if (g_calibration) g_calibration->open_for_device(address);
}

void wire_diag_uwbcal() {
  static program_devices devices;
  static dialogs_follow_devices follow(*device_links().diagnostics);
  device_links().diagnostics = &follow;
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
