// The IMU post-processing and its window: the live data hands the raw IMU samples and the
// mobile-beacon positions to the IMU log window's intake; the intake reads the device records
// and the device list; the post-processing smooths with the live real-time player's instance
// reserved for it; the search's pacing thread reaches the GUI thread through queued calls;
// its dots go onto the map view's IMU path.
#include <QPointer>
#include <QWidget>

#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "base/settings/global_params.h"
#include "base/settings/settings_writer.h"
#include "base/queue/async_queue_db.h"
#include "base/state/global_state.h"
#include "devices/links/device_links.h"
#include "diagnostics/imupp/imupp_intake.h"
#include "diagnostics/imupp/window/imu_log_form.h"
#include "diagnostics/imupp/window/imupp_for_program.h"
#include "live/live_links.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

// The program's IMU post-processing: the window once start-up made it.
struct imupp_program : mode_dependent {
  devices_of_list devices;
  gui_thread_of_app gui;
  imu_log_host_of_program host{devices};
  QPointer<Timu_log_form> window;

  void refresh_for_mode() override {
    if (window) window->refresh_mode_button();
  }
};

// The live data's share: every sample and position to the intake, and the devices whose
// IMU data arrive marked as sending it.
class imu_log_of_intake final : public live_imu_log {
 public:
  explicit imu_log_of_intake(imupp_program& p) : p_(p) {}
  void add_imu_sample(const raw_imu& record, int32_t batch_size, int32_t source_tag) override {
    const bool news = p_.devices.note_imu_data(record.address);
    if (!p_.window) return;
    if (news) p_.window->schedule_beacons_refresh();
    p_.window->add_imu_sample(record, batch_size, source_tag);
  }
  void imu_batch_done(int32_t batch_size) override {
    if (p_.window) p_.window->imu_batch_done(batch_size);
  }
  void add_position_fix(const rovik_coordinates& record) override {
    if (p_.window) p_.window->add_position_fix(record);
  }

 private:
  imupp_program& p_;
};

// A device's new identity may add or drop a mobile beacon of the window's list.
class imu_log_follows_identities final : public diagnostics_pass_on {
 public:
  imu_log_follows_identities(diagnostics_link& next, imupp_program& p) : diagnostics_pass_on(next), p_(p) {}
  void imu_log_beacons_changed() override {
    if (p_.window) p_.window->schedule_beacons_refresh();
    next_.imu_log_beacons_changed();
  }

 private:
  imupp_program& p_;
};

}  // namespace

void wire_diag_imupp() {
  static imupp_program program;
  static imu_log_of_intake imu_log(program);
  live_links().imu_log = &imu_log;
  static imu_log_follows_identities identities(*device_links().diagnostics, program);
  device_links().diagnostics = &identities;
  register_window("Timu_log_form", [](QWidget* main) -> QWidget* {
    program.window = new Timu_log_form(program.host, program.devices, program.gui, main);
    set_mode_refresh_hook(mode_refresh_slot::imu_log, &program);
    return program.window;
  });
  window_links().open_window["menu_imu_log_item"] = [] {
    if (program.window) program.window->open();
  };
}

}  // namespace vz
