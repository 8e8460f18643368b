// The IMU post-processing and its window: the live data hands the raw IMU samples and the
// mobile-beacon positions to the IMU log window's intake; the intake reads the device records
// and the device list; the post-processing smooths with the live real-time player's instance
// reserved for it; the search's pacing thread reaches the GUI thread through queued calls;
// its dots go onto the map view's IMU path.
#include <QPointer>
#include <QWidget>

#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "base/queue/async_queue_db.h"
#include "base/settings/global_params.h"
#include "base/settings/settings_writer.h"
#include "base/state/global_state.h"
#include "devices/links/device_events.h"
#include "devices/links/device_links.h"
#include "diagnostics/imupp/imupp_intake.h"
#include "diagnostics/imupp/window/imu_log_follows_identities.h"
#include "diagnostics/imupp/window/imu_log_form.h"
#include "diagnostics/links/imu_log_host_on_program.h"
#include "diagnostics/links/imupp_gui_thread_on_qt_app.h"
#include "diagnostics/links/live_imu_log_on_imu_log_window.h"
#include "live/live_links.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

// The program's IMU post-processing: the window once start-up made it.
struct imupp_program : mode_dependent {
  imupp_devices_link_on_device_list devices;
  imupp_gui_thread_on_qt_app gui;
  imu_log_host_on_program host{devices};
  QPointer<Timu_log_form> window;

  void refresh_for_mode() override {
    if (window) window->refresh_mode_button();
  }
};

imupp_program& imupp() {
  static imupp_program p;
  return p;
}

}  // namespace

bool imu_post_processing_running() { return imupp().window && imupp().window->processing_active(); }

void wire_diag_imupp() {
  imupp_program& program = imupp();
  static live_imu_log_on_imu_log_window imu_log(program.devices, [] { return imupp().window.data(); });
  live_links().imu_log = &imu_log;
  static imu_log_follows_identities identities([] { return imupp().window.data(); });
  identities.listen(device_events());
  register_window("Timu_log_form", [](QWidget* main) -> QWidget* {
    imupp_program& program = imupp();
    program.window = new Timu_log_form(program.host, program.devices, program.gui, main);
    set_mode_refresh_hook(mode_refresh_slot::imu_log, &program);
    return program.window;
  });
  window_links().open_window["menu_imu_log_item"] = [] {
    if (imupp().window) imupp().window->open();
  };
}

}  // namespace vz
