#include <QString>
#include <QWidget>

#include "base/settings/global_params.h"
#include "base/settings/settings_writer.h"
#include "app/shell/control_handover.h"
#include "app/shell/main_window.h"
#include "app/shell/main_window_hooks.h"
#include "app/shell/main_window_links.h"
#include "app/shell/modifier_keys.h"
#include "app/shell/port_links_for_shell.h"
#include "app/shell/shell_stand_ins.h"
#include "app/shell/startup.h"
#include "app/shell/window_registry.h"
#include "bench/window/benches_for_program.h"
#include "app/tools/ai_track_record_form.h"
#include "app/tools/bench_lock_banner.h"
#include "app/tools/color_dialog_form.h"
#include "app/tools/coord_enter_form.h"
#include "app/tools/datetime_form.h"
#include "app/tools/info_forms.h"
#include "app/tools/input_box_form.h"
#include "app/tools/preload_form.h"
#include "app/tools/timers_editor_form.h"
#include "base/device_helpers/shared_objects.h"
#include "base/gates/gates_config.h"
#include "base/settings/global_params.h"
#include "base/util/previous_install.h"
#include "base/util/switches.h"
#include "devices/records/robots_list.h"
#include "map/tools/auto_build_devices.h"
#include "map/window/shell_for_map.h"
#include "program/wiring/wiring.h"
#include "tessaro.h"

namespace vz {

namespace {

// What the coordinates dialog is given when it is made.
coord_enter_links g_coord_enter_links;

// Gives each tool window what it needs of the rest once it is made.
void link_tool_window(QWidget* window) {
  if (window && window == coord_enter_form()) coord_enter_form()->links = g_coord_enter_links;
  if (window && window == ai_track_record_form())
    ai_track_record_form()->post_message = [](const std::string& text, double seconds, tcolor colour) {
      window_links().map->post_message(0, text, seconds, uint32_t(colour));
    };
  if (window && window == about_form()) about_form()->version_text = &program_version_text;
}

// Each tool window's maker and instance; the registry decides when it is made.
struct tool_window {
  const char* name;
  void (*make)(QWidget* main_window);
  QWidget* (*instance)();
};
const tool_window kToolWindows[] = {
    {"Tpreload_form", [](QWidget*) { create_preload_form(); }, []() -> QWidget* { return preload_form(); }},
    {"Tabout_form", [](QWidget*) { create_info_forms(); }, []() -> QWidget* { return about_form(); }},
    {"Thotkeys_form", [](QWidget*) { create_info_forms(); }, []() -> QWidget* { return hotkeys_form(); }},
    {"Tmemo_info_form", [](QWidget*) { create_info_forms(); }, []() -> QWidget* { return memo_info_form(); }},
    {"Ttimers_editor_form", &create_timers_editor_form, []() -> QWidget* { return timers_editor_form(); }},
    {"Tai_track_record_form", &create_ai_track_record_form, []() -> QWidget* { return ai_track_record_form(); }},
    {"Tinputbox_adv_form", [](QWidget*) { create_inputbox_adv_form(); },
     []() -> QWidget* { return inputbox_adv_form(); }},
    {"Tcoord_enter_form", [](QWidget*) { create_coord_enter_form(); }, []() -> QWidget* { return coord_enter_form(); }},
    {"Tmy_color_dialog_form", [](QWidget*) { create_my_color_dialog_form(); },
     []() -> QWidget* { return my_color_dialog_form(); }},
    {"Tdatetime_form", [](QWidget*) { create_datetime_form(); }, []() -> QWidget* { return datetime_form(); }},
};

void register_tool_windows() {
  for (const tool_window& w : kToolWindows)
    register_window(w.name, [w](QWidget* main) {
      w.make(main);
      QWidget* window = w.instance();
      link_tool_window(window);
      return window;
    });
}

// The start-up's splash, the import of an earlier installation and the port hand-over.
class shell_startup : public startup_shell_steps {
 public:
  void splash_show(QWidget*) override {
    if (auto* splash = preload_form()) splash->show_splash(gparams().mainwin_left, gparams().mainwin_top);
  }
  void splash_close(QWidget*) override {
    if (auto* splash = preload_form()) splash->close_splash(main_form());
  }
  void installation_check() override { import_previous_install(); }
  // The settings are read: the hand-over asks the viewer whether it holds the ports.
  bool arbitrate_ports() override {
    control_handover().links.ports_hold = [](int32_t hold) { return kv_ports_hold(hold); };
    control_startup_arbitration();
    return !control_with_3d_program();
  }
  void release_ports() override { control_close(); }
};

// The bench lock banner's check, and its text at the head of the main window's caption.
class bench_lock_link : public bench_lock_view {
 public:
  void tick() override { bench_lock_tick(); }
  std::string banner_text() override { return bench_lock_text(); }
};

// The hand-over's 100 ms tick and its status panel.
class handover_link : public port_handover_view {
 public:
  void tick() override {
    control_tick();
    if (Tmainform* main = main_form()) main->set_status_panel(3, QString::fromStdString(control_status_text()));
  }
};

// The side windows the main window looks after: the request monitor's once-a-second
// time-out check and whether the map-build assistant shows (its state save stores
// nothing), and the test benches. The IMU windows are not built here.
class side_windows_for_shell final : public side_windows_stand_in {
 public:
  side_windows_for_shell() : side_windows_stand_in("main window -> side windows: IMU windows") {}
  void request_monitor_check() override { request_mon().check_timeout(); }
  bool beacon_bench_shown() override { return multitest_bench_shown(); }
  void beacon_bench_check() override { multitest_bench_check(); }
  bool robot_bench_shown() override { return vz::robot_bench_shown(); }
  void robot_bench_check() override { vz::robot_bench_check(); }
  void open_test_bench(bool selected_is_robot) override { multitest_bench_open(selected_is_robot); }
  bool auto_map_build_shown() override {
    const QWidget* window = window_instance("Tsimulate_map_form");
    return window && window->isVisible();
  }
};

// The interface-mode switch reaches the modifier keys and the main window's menus.
class interface_mode_link : public interface_mode_shell {
 public:
  bool ctrl_pressed() override { return vz::ctrl_pressed(); }
  void main_window_mode(int) override { call_apply_mode_to_menu(); }
  void menu_refresh() override { call_refresh_menu_visibility(); }
};

// The settings tell the operator of a file they cannot read or write where the port
// refusal shows: the messages panels belong to the map window.
class status_settings_notice final : public settings_notice {
 public:
  void tell(const std::string& text) override { show_status_notice(text); }
};


}  // namespace

void wire_shell_periphery() {
  static status_settings_notice settings_notice_here;
  plug_settings_notice(&settings_notice_here);
  gates_config_init();
  // The coordinates dialog reaches the beacons through the device list.
  static list_coord_enter_devices coord_devices(&robots_list);
  g_coord_enter_links.devices = &coord_devices;
  register_tool_windows();

  static shell_startup startup;
  static bench_lock_link bench_lock;
  static handover_link handover;
  static interface_mode_link interface_mode;
  start_links().shell = &startup;
  window_links().bench_lock = &bench_lock;
  window_links().handover = &handover;
  static side_windows_for_shell side_windows;
  window_links().side_windows = &side_windows;
  // The press feedback's line, the bench banner and the hand-over's notices and hint show
  // on the map window; the hand-over wakes and waits for the device list's beacons.
  static press_feedback_on_map press_feedback(&map_window_form);
  static bench_banner_on_map banner_host(&map_window_form);
  static handover_on_map handover_map(&map_window_form);
  static handover_devices_of_list handover_devices(&robots_list);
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

const coord_enter_links& coord_enter_form_links() { return g_coord_enter_links; }

void plug_coord_enter_map(coord_enter_map* map) {
  g_coord_enter_links.map = map;
  if (Tcoord_enter_form* form = coord_enter_form()) form->links.map = map;
}

}  // namespace vz
