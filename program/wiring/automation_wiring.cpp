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
#include "automation/links/automation_link_on_events_journal.h"
#include "automation/links/command_notices_on_map_window.h"
#include "automation/links/live_reregistration_on_channel_sweep.h"
#include "automation/links/parameter_panel_links_on_map_window.h"
#include "automation/links/profile_scan_window_on_rf_scan_form.h"
#include "automation/window/window_command_hooks.h"
#include "devices/links/device_links.h"
#include "devices/params/grid_presenter.h"
#include "live/live_links.h"
#include "map/window/map_window.h"
#include "program/links/profile_switch_link_on_model_beats.h"
#include "program/wiring/wiring.h"

namespace vz {

void wire_automation() {
  static automation_link_on_events_journal journal;
  static profile_switch_link_on_model_beats profile_switch;
  static live_reregistration_on_channel_sweep reregistration;
  static command_notices_on_map_window notices(&map_window_form);
  static parameter_panel_links_on_map_window panel(&map_window_form);
  static profile_scan_window_on_rf_scan_form search_window(&device_search_window);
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
