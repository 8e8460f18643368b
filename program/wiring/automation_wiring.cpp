// The command-file interface in the program: every journal line of the device code (and of
// the areas that journal through it) goes to the event journal; the command-file unit starts
// with the wiring and ends when the message loop quits, its last journal lines written.
#include <QCoreApplication>

#include "app/shell/main_window.h"
#include "app/shell/view_menu.h"
#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_file_unit.h"
#include "automation/commands/channel_sweep.h"
#include "automation/commands/command_families.h"
#include "automation/commands/radio_channel.h"
#include "automation/commands/time_sync.h"
#include "automation/journal/device_journal.h"
#include "automation/window/window_command_hooks.h"
#include "devices/links/device_links.h"
#include "devices/params/grid_presenter.h"
#include "live/live_links.h"
#include "map/window/map_window.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

class profile_switch_for_commands final : public profile_switch_link {
 public:
  bool arm_profile_switch(int profile_id) override { return request_network_profile_switch(profile_id); }
};

class reregistration_for_commands final : public live_reregistration {
 public:
  void device_reregistered(int32_t address) override { note_reregistration(address); }
};

// The parameter panel's buttons: Sleep clears the map's tracks without asking, Time sync
// writes the PC time into the modem and checks it.
class panel_for_program final : public parameter_panel_links {
 public:
  void clear_map_silent() override {
    if (Tvodudoduz_graph_form* form = map_window_form()) form->clear_map(true);
  }
  void manual_modem_time_sync() override { time_sync_button(); }
};

}  // namespace

void wire_automation() {
  static journal_for_devices journal;
  static profile_switch_for_commands profile_switch;
  static reregistration_for_commands reregistration;
  static notices_for_map notices(&map_window_form);
  static panel_for_program panel;
  static search_window_for_scan search_window(&device_search_window);
  device_links().automation = &journal;
  plug_window_command_hooks(device_command_hooks(), &map_window_form, &map_view_made);
  plug_map_view_command_hooks(map_view_command_hooks(), &map_window_form, &map_view_made);
  profile_switch_target() = &profile_switch;
  live_links().reregistration = &reregistration;
  command_notices_link() = &notices;
  parameter_panel_link() = &panel;
  profile_scan_window_link() = &search_window;
  add_command_families(command_handlers());
  plug_panel_and_menu_marks();
  set_boot_note_source([] { return main_form() != nullptr; }, [] { return view_parts_report(); });
  command_file_unit_init();
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] {
    sweep_close();
    command_file_unit_finish();
  });
}

}  // namespace vz
