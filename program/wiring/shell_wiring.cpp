#include <QString>

#include "base/settings/global_params.h"
#include "base/settings/settings_writer.h"
#include "app/shell/control_handover.h"
#include "app/shell/main_window.h"
#include "app/shell/main_window_links.h"
#include "program/wiring/wiring.h"
#include "app/shell/startup.h"
#include "app/shell/window_registry.h"
#include "app/tools/ai_track_record_form.h"
#include "app/tools/bench_lock_banner.h"
#include "app/tools/color_dialog_form.h"
#include "app/tools/coord_enter_form.h"
#include "app/tools/datetime_form.h"
#include "base/gates/gates_config.h"
#include "app/tools/info_forms.h"
#include "app/tools/input_box_form.h"
#include "app/tools/preload_form.h"
#include "app/tools/timers_editor_form.h"
#include "base/util/previous_install.h"
#include "tessaro.h"

namespace vz {

namespace {

// The map's message line, when the map window is there.
void post_to_map(const std::string& text, double seconds, tcolor colour) {
  if (const auto& post = window_links().post_map_message) post(0, text, seconds, uint32_t(colour));
}

// Fills the slots of the windows once they exist.
void link_tool_windows() {
  if (auto* f = coord_enter_form()) {
    f->links.device_list_exists = [] { return link_or(window_links().device_list_exists); };
    f->links.post_map_message = &post_to_map;
  }
  if (auto* f = ai_track_record_form()) f->post_message = &post_to_map;
  if (auto* f = about_form()) f->version_text = &program_version_text;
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
      return w.instance();
    });
}

// The settings tell the operator of a file they cannot read or write where the port
// refusal shows: the messages panels belong to the map window.
class status_settings_notice final : public settings_notice {
 public:
  void tell(const std::string& text) override { show_status_notice(text); }
};

// The settings are read: the hand-over asks the viewer whether it holds the ports.
bool arbitrate_ports() {
  auto& links = control_handover().links;
  links.ports_hold = [](int32_t hold) { return kv_ports_hold(hold); };
  links.notice = [](const std::string& text, double seconds, uint32_t colour) {
    if (const auto& show = window_links().show_map_notice) show(text, seconds, colour);
  };
  links.firmware_update_running = [] { return link_or(window_links().fw_update_busy); };
  control_startup_arbitration();
  return !control_with_3d_program();
}

}  // namespace

void wire_shell_periphery() {
  static status_settings_notice settings_notice_here;
  plug_settings_notice(&settings_notice_here);
  gates_config_init();
  register_tool_windows();

  auto& start = start_links();
  start.splash_show = [](QWidget*) {
    if (auto* splash = preload_form()) splash->show_splash(gparams().mainwin_left, gparams().mainwin_top);
  };
  start.splash_close = [](QWidget*) {
    if (auto* splash = preload_form()) splash->close_splash(main_form());
  };
  start.installation_check = &import_previous_install;
  start.arbitrate_ports = &arbitrate_ports;
  start.release_ports = &control_close;
  // The windows exist by the first step of the set-up after their creation.
  start.load_tls = [previous = start.load_tls] {
    link_tool_windows();
    if (previous) previous();
  };

  auto& links = window_links();
  links.open_window["menu_timers_editor_item"] = &timers_editor_show;
  links.open_window["track_ai_item"] = &ai_track_record_open;
  links.open_window["menu_help_about_item"] = &about_open;
  links.open_window["menu_help_hotkeys_item"] = &hotkeys_open;
  links.bench_lock_tick = &bench_lock_tick;
  links.handover_tick = [] {
    control_tick();
    if (Tmainform* main = main_form()) main->set_status_panel(3, QString::fromStdString(control_status_text()));
  };
}

}  // namespace vz
