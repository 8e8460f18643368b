// The device model's beats and hooks once the device list exists: the parts its beat plan
// steps (the polling scheduler, the system check with the live trackers' supervisors), the
// port units on the library's port list, and the shell's port hooks (opened, closed,
// changed, devices came or went).
#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <string>

#include "app/shell/main_window.h"
#include "app/shell/main_window_links.h"
#include "app/shell/port_connection.h"
#include "app/shell/startup.h"
#include "app/shell/test_picture.h"
#include "automation/links/port_units_notices_on_usb_ports.h"
#include "base/queue/async_queue_db.h"
#include "base/state/busy_predicates.h"
#include "base/state/stand_ins.h"
#include "base/timers/action_timers.h"
#include "base/util/message_dlg.h"
#include "devices/blocks/main_modem_guard.h"
#include "devices/checks/closing_report.h"
#include "devices/checks/devices_problems.h"
#include "devices/checks/system_check.h"
#include "devices/links/device_links.h"
#include "devices/polling/model_beats.h"
#include "devices/polling/model_hooks.h"
#include "devices/polling/poll_request_items.h"
#include "devices/polling/polling_scheduler.h"
#include "devices/ports/port_units.h"
#include "devices/records/robots_list.h"
#include "live/links/reset_devices_on_device_list.h"
#include "live/links/stream_diagnosis_devices_on_device_list.h"
#include "live/live_links.h"
#include "live/stream/stream_supervisors.h"
#include "live/trackers/comeback.h"
#include "live/trackers/device_health.h"
#include "map/data/submap_model.h"
#include "map/links/check_live_on_live_tracks.h"
#include "map/links/floors_modem_on_device0.h"
#include "map/view/map_view.h"
#include "program/wiring/system_check_addresses.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

// What the beats ask of the program: the main window stands for the map window that fills
// it; the current submap and the firmware window are not built yet.
class program_polling_host : public polling_host {
 public:
  bool map_window_exists() override { return device_links().shell->main_window_exists(); }
  bool capture_hold() override { return device_links().map_view->stream_capture_on(); }
  bool all_submaps_frozen() override { return device_links().map_data->submaps_all_frozen(); }
  int32_t current_submap() override {
    const tsubmap* s = main_submaps().current_submap();
    return s ? s->id() : -1;
  }
  bool busy() override { return busy_any(); }
  bool polling_held() override { return stream_playback_or_update_active(); }
  bool firmware_job_busy() override { return window_links().firmware->busy(); }
  bool routed_list_held() override { return device_polling_paused(); }
  void comeback_step(int32_t mode, int32_t quiet_s) override {
    comeback().configure(mode, quiet_s);
    comeback().tick(datetime_now_ms(), comeback_reads(), live_links().journal);
  }
  // The program's firmware window exists from start-up; it is idle unless a write runs.
  bool firmware_window_idle() override { return !window_links().firmware->busy(); }
};

// The reset tracking beeps as a reset goes out.
class program_reset_devices final : public reset_devices_on_device_list {
 public:
  program_reset_devices() : reset_devices_on_device_list(&robots_list) {}
  void beep() override { QApplication::beep(); }
};

// The check keeps a copy; this one stays for the start-up's reading of what stands in.
const check_links& program_check_links() {
  static check_live_on_live_tracks live(&current_map_view);
  static check_links links;
  links.window = &map_window_checks();
  links.live = &live;
  links.map_data = &checks_map_data();
  links.robots = &robot_checks_of_program();
  links.environment = &battery_checks_environment();
  register_link_slot(links.robots);
  register_link_slot(links.environment);
  register_link_slot(mismatch_window_link());
  return links;
}

struct model_beats {
  item_poll_requests requests;
  program_polling_host host;
  library_port_list ports;
  port_units_notices_on_usb_ports notices;
  tpolling_scheduler scheduler;
  tport_units units;
  device_model_hooks hooks;
  tsystem_check check;

  explicit model_beats(trobots_list& list)
      : scheduler(list, requests, host), units(list, ports), hooks(list), check(list, program_check_links(), &units) {
    units.notices = &notices;
  }
};

model_beats* beats = nullptr;  // made with the device list, kept until exit

}  // namespace

std::vector<int32_t> system_check_duplicated_addresses() {
  return beats ? beats->check.duplicated_list() : std::vector<int32_t>{};
}

namespace {

// For tests of the whole program: what the list and the map window's messages hold at the close.
void print_test_devices() {
  if (trobots_list* list = robots_list()) std::fputs(closing_report(*list, map_window_checks()).c_str(), stderr);
}

}  // namespace

void run_system_check_now() { run_system_status_beat(); }

void clear_commit_countdowns() {
  if (trobots_list* list = robots_list()) list->clear_commit_countdown();
}

void hold_commit_countdown(int32_t ticks) {
  if (trobots_list* list = robots_list()) list->hold_commit_countdown(ticks);
}

bool request_network_profile_switch(int profile_id) {
  if (!beats) return false;
  beats->check.request_profile_switch(profile_id);
  return true;
}

void start_device_model_beats() {
  trobots_list* list = robots_list();
  if (!list || beats) return;
  beats = new model_beats(*list);
  plug_device_list_links(*list);
  set_port_units(&beats->units);
  beats->hooks.apply_map_display_settings();
  start_model_beats({&robots_list, &beats->scheduler, &beats->check, &poll_floors_table});
  if (test_quit_after_ms() > 0) {
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &print_test_devices);
    schedule_test_picture(test_quit_after_ms(), [] { return static_cast<QWidget*>(main_form()); });
  }
}

void plug_supervisor_devices() {
  static program_reset_devices reset_devices;
  static stream_diagnosis_devices_on_device_list diagnosis(&robots_list);
  reset_tracking().devices = &reset_devices;
  stream_diagnosis().devices = &diagnosis;
}

void wire_device_model_hooks() {
  add_port_opened_listener([] {
    main_port_reopened();
    if (beats) beats->hooks.on_port_opened(modem_port_name());
    rest_or_wake_model_beats();
  });
  add_connection_status_listener([] {
    if (beats)
      beats->hooks.on_no_port(device_links().map_view->stream_capture_on(), device_links().live->log_player_active(),
                              modem_via_udp());
    rest_or_wake_model_beats();
  });
  add_unit_silence_listener([](unit_silence change) {
    if (trobots_list* l = robots_list()) l->set_main_unit_silent(change == unit_silence::began);
  });
  add_port_change_listener([] {
    main_port_chosen();
    if (trobots_list* l = robots_list()) l->deactivate_all();
  });
  // Another modem behind the port got back by its name: the operator is asked once it has
  // identified itself, outside the answer that found it.
  foreign_unit_hook() = [] {
    QTimer::singleShot(0, qApp, [] {
      if (!foreign_unit_on_main_port()) return;
      const std::string found = foreign_unit_text();
      if (message_dlg(found + ". Nothing is written to it until you take it. Work with this modem now?",
                      dlg_confirmation, btn_yes | btn_no) == res_yes) {
        accept_foreign_unit();
        return;
      }
      if (foreign_unit_on_main_port())
        device_links().map_view->left_panel_message(
            found + ": nothing is written to it; choose the port again in the port menu to work with it", 120,
            0x0000FF);
    });
  };
  add_device_change_listener([] {
    if (beats) beats->units.refresh_ext_usb_units();
  });
}

}  // namespace vz
