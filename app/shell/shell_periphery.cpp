/*
 * Connects the tool windows, the splash, the port hand-over and the interface mode to the shell.
 * The window registry gets one closure per table row; when run, it makes the window, fetches it
 * through the row's accessor and fills its links. The step and view classes are thin adapters over
 * free functions, and those that touch a form look it up at each call, since it may not exist.
 */
#include "app/shell/shell_periphery.h"

#include <QString>
#include <QWidget>

#include "app/shell/control_handover.h"
#include "app/shell/main_window.h"
#include "app/shell/main_window_hooks.h"
#include "app/shell/modifier_keys.h"
#include "app/shell/port_links_for_shell.h"
#include "app/shell/window_registry.h"
#include "app/tools/ai_track_record_form.h"
#include "app/tools/bench_lock_banner.h"
#include "app/tools/color_dialog_form.h"
#include "app/tools/datetime_form.h"
#include "app/tools/info_forms.h"
#include "app/tools/input_box_form.h"
#include "app/tools/preload_form.h"
#include "app/tools/timers_editor_form.h"
#include "base/settings/global_params.h"
#include "base/util/previous_install.h"
#include "tessaro.h"

namespace vz {

namespace {

// Gives each tool window what it needs of the rest once it is made.
void link_tool_window(QWidget* window) {
  // The null test must come first: with neither a window nor a form, both pointers would be null
  // and compare equal, and the form would then be dereferenced.
  if (window && window == coord_enter_form()) coord_enter_form()->links = tool_window_coord_links();
  if (window && window == ai_track_record_form())
    ai_track_record_form()->post_message = [](const std::string& text, double seconds, tcolor colour) {
      // The map link is read when a message is posted, so a map that takes over the link after
      // this window was made still gets it.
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
// The three info windows share one maker and only their accessors tell them apart, so the name,
// maker and accessor of a row must belong together.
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

}  // namespace

coord_enter_links& tool_window_coord_links() {
  static coord_enter_links links;
  return links;
}

// The shared links serve a dialog made later; one that already exists was given its links when it
// was made, so it is written directly too.
void set_coord_enter_map(coord_enter_map* map) {
  tool_window_coord_links().map = map;
  if (Tcoord_enter_form* form = coord_enter_form()) form->links.map = map;
}

void register_tool_windows() {
  for (const tool_window& w : kToolWindows)
    register_window(w.name, [w](QWidget* main) {
      w.make(main);
      QWidget* window = w.instance();
      link_tool_window(window);
      return window;
    });
}

void startup_steps_of_shell::splash_show(QWidget*) {
  if (auto* splash = preload_form()) splash->show_splash(gparams().mainwin_left, gparams().mainwin_top);
}
void startup_steps_of_shell::splash_close(QWidget*) {
  if (auto* splash = preload_form()) splash->close_splash(main_form());
}
void startup_steps_of_shell::installation_check() { import_previous_install(); }
bool startup_steps_of_shell::arbitrate_ports() {
  // Both sets of links are filled before the arbitration starts, so that they are in place while
  // it runs. The result is read only afterwards: control with the 3D program gives false, which
  // stops the start.
  control_handover().links.ports_hold = [](int32_t hold) { return kv_ports_hold(hold); };
  plug_copy_port_links(control_handover().links);
  control_startup_arbitration();
  return !control_with_3d_program();
}
void startup_steps_of_shell::release_ports() { control_close(); }

void bench_lock_of_banner::tick() { bench_lock_tick(); }
std::string bench_lock_of_banner::banner_text() { return bench_lock_text(); }

void handover_with_status::tick() {
  control_tick();
  // The tick runs first, so the panel gets the text as it stands after it. Without a main window
  // the hand-over is still ticked.
  if (Tmainform* main = main_form()) main->set_status_panel(kStatusPanel, QString::fromStdString(control_status_text()));
}

bool interface_mode_of_shell::ctrl_pressed() { return vz::ctrl_pressed(); }
void interface_mode_of_shell::main_window_mode(int) { call_apply_mode_to_menu(); }
void interface_mode_of_shell::menu_refresh() { call_refresh_menu_visibility(); }

void settings_notice_to_status::tell(const std::string& text) { show_status_notice(text); }

}  // namespace vz
