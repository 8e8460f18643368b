// The map-build assistant's window in the program: made at start-up in its place of the
// window order, it becomes the assistant model's window (samples, restarts, the build's
// end), opens from the Tools menu's item and, in the automatic-map-build edition, by itself
// once the program runs. Its map side is plugged when the map window exists.

#include <typeinfo>

#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "base/state/build_profile.h"
#include "base/state/global_state.h"
#include "base/timers/action_timers.h"
#include "map/assistant/abm_form.h"
#include "map/assistant/abm_instruction_steps.h"
#include "map/assistant/abm_located_track.h"
#include "map/assistant/abm_walking_checks.h"
#include "map/assistant/window/abm_window_for_program.h"
#include "map/assistant/window/form/simulate_map_form.h"
#include "map/view/map_view.h"
#include "map/window/map_window.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

// The assistant's subscriber of action timer 6, which opens it after start-up.
constexpr int32_t kOpenDelayTimer = 6;
constexpr int32_t kOpenDelaySubscriber = 30;

Tsimulate_map_form* g_form = nullptr;

tsimulate_map_logic& logic() {
  static tsimulate_map_logic* l = new tsimulate_map_logic(make_abm_assistant());
  return *l;
}

void open_delayed() {
  if (g_form) g_form->open_assistant_delayed(app_running());
}

}  // namespace

void wire_abm_window() {
  tsimulate_map_logic& l = logic();
  l.assistant.links.window = &l;
  static devices_for_abm_window devices;
  l.links.devices = &devices;
  static tabm_walking_checks checks;
  l.links.checks = &checks;
  static tabm_instruction_steps steps;
  l.links.steps = &steps;
  static tabm_located_track located(checks);
  l.links.located = &located;
  register_window("Tsimulate_map_form", [](QWidget* main) -> QWidget* {
    g_form = new Tsimulate_map_form(logic(), main);
    static abm_qt_gui_thread* gui = nullptr;
    if (!gui) gui = new abm_qt_gui_thread(g_form);
    logic().links.gui = gui;
    return g_form;
  });
  window_links().open_window["map_simulator_item"] = [] {
    if (g_form) g_form->open_assistant();
  };
  if (typeid(current_profile()) == typeid(tvodudoduz_profile_auto_map_build))
    action_timers().subscribe(kOpenDelayTimer, &open_delayed, kOpenDelaySubscriber, "Auto build map open delay");
}

void plug_abm_window_map(trobot_map_view& view, Tvodudoduz_graph_form& form) {
  static map_for_abm_window* map = nullptr;
  if (!map) map = new map_for_abm_window(view, form);
  logic().links.map = map;
}

void assistant_reactivate_current_cluster() {
  if (g_form) logic().reactivate_current_cluster();
}

void assistant_drop_beacon(int32_t address) {
  if (g_form) logic().drop_beacon(address);
}

}  // namespace vz
