#include "app/shell/control_handover.h"
#include "app/shell/main_window_links.h"
#include "app/shell/shell_periphery.h"
#include "app/shell/startup.h"
#include "app/tools/ai_track_record_form.h"
#include "app/tools/bench_lock_banner.h"
#include "app/tools/coord_enter_form.h"
#include "app/tools/info_forms.h"
#include "app/tools/timers_editor_form.h"
#include "base/gates/gates_config.h"
#include "base/logs/events_log.h"
#include "base/settings/settings_writer.h"
#include "base/util/replace_file.h"
#include "base/util/switches.h"
#include "bench/links/side_windows_view_on_bench_windows.h"
#include "devices/records/robots_list.h"
#include "map/links/shell_views_on_map_window.h"
#include "map/links/auto_build_links_on_device_list.h"
#include "program/wiring/wiring.h"

namespace vz {

void wire_shell_periphery() {
  static settings_notice_to_status settings_notice_here;
  plug_settings_notice(&settings_notice_here);
  // The files the program saves are flushed to the disk behind the GUI thread; a flush that
  // fails there is logged and shown as a failed settings write is.
  flush_failure_teller() = told_on_gui_thread([](const std::string& what) {
    log_event("file flush", what);
    settings_notice_here.tell(what + " - the file's last text may not be on the disk");
  });
  gates_config_init();
  // The coordinates dialog reaches the beacons through the device list.
  static coord_enter_devices_on_device_list coord_devices(&robots_list);
  tool_window_coord_links().devices = &coord_devices;
  register_tool_windows();

  static startup_steps_of_shell startup;
  static bench_lock_of_banner bench_lock;
  static handover_with_status handover;
  static interface_mode_of_shell interface_mode;
  start_links().shell = &startup;
  window_links().bench_lock = &bench_lock;
  window_links().handover = &handover;
  static side_windows_view_on_bench_windows side_windows;
  window_links().side_windows = &side_windows;
  // The press feedback's line, the bench banner and the hand-over's notices and hint show
  // on the map window; the hand-over wakes and waits for the device list's beacons.
  static press_feedback_on_map press_feedback(&map_window_form);
  static bench_banner_on_map banner_host(&map_window_form);
  static handover_on_map handover_map(&map_window_form);
  static handover_device_list_on_device_list handover_devices(&robots_list);
  press_feedback_links() = &press_feedback;
  bench_lock_banner().map_window = &banner_host;
  control_handover().links.map = &handover_map;
  control_handover().links.devices = &handover_devices;
  note_stand_in("port hand-over -> device list: the list's reaction to control coming back");
  switches_links().shell = &interface_mode;

  auto& open = window_links().open_window;
  open["menu_timers_editor_item"] = &timers_editor_show;
  open["track_ai_item"] = &ai_track_record_open;
  open["menu_help_about_item"] = &about_open;
  open["menu_help_hotkeys_item"] = &hotkeys_open;
}

const coord_enter_links& coord_enter_form_links() { return tool_window_coord_links(); }

void plug_coord_enter_map(coord_enter_map* map) { set_coord_enter_map(map); }

}  // namespace vz
