/*
 * Joins the assistant's model, its window and the map, which come to life at different times. The
 * model is made on first use together with its helpers; the form follows when the window registry
 * runs the maker registered here, and the map link is set by a separate call. Opening,
 * reactivating and dropping a beacon do nothing until the form exists, so they may be called
 * early.
 */
#include "map/assistant/window/form/abm_window_in_program.h"

#include <typeinfo>

#include "app/shell/window_registry.h"
#include "base/state/global_state.h"
#include "base/timers/action_timers.h"
#include "map/assistant/abm_form.h"
#include "map/assistant/abm_instruction_steps.h"
#include "map/assistant/abm_located_track.h"
#include "map/assistant/abm_walking_checks.h"
#include "map/assistant/window/abm_window_for_program.h"
#include "map/assistant/window/form/simulate_map_form.h"

namespace vz {

namespace {

// The assistant's subscriber of action timer 6, which opens it after start-up.
constexpr int32_t kOpenDelayTimer = 6;
constexpr int32_t kOpenDelaySubscriber = 30;

// Set by the registered maker; null until then, and tested by each entry point that needs the
// window.
Tsimulate_map_form* g_form = nullptr;

void open_delayed() {
  if (g_form) g_form->open_assistant_delayed(app_running());
}

}  // namespace

tsimulate_map_logic& abm_window_logic() {
  // The initialiser runs once. The model is allocated and not deleted here, and its helpers are
  // statics, so the pointers in its links stay valid while the program runs.
  static tsimulate_map_logic* l = [] {
    auto* made = new tsimulate_map_logic(make_abm_assistant());
    made->assistant.links.window = made;
    static abm_window_devices_on_device_list devices;
    made->links.devices = &devices;
    static tabm_walking_checks checks;
    made->links.checks = &checks;
    static tabm_instruction_steps steps;
    made->links.steps = &steps;
    // Built on the walking checks, so it must come after them.
    static tabm_located_track located(checks);
    made->links.located = &located;
    return made;
  }();
  return *l;
}

void register_abm_window() {
  abm_window_logic();
  register_window("Tsimulate_map_form", [](QWidget* main) -> QWidget* {
    g_form = new Tsimulate_map_form(abm_window_logic(), main);
    static abm_qt_gui_thread* gui = nullptr;
    // Posts calls into the form, so it can be linked only once the form has been made.
    if (!gui) gui = new abm_qt_gui_thread(g_form);
    abm_window_logic().links.gui = gui;
    return g_form;
  });
}

void open_abm_window() {
  if (g_form) g_form->open_assistant();
}

bool abm_window_opens_by_itself(const tvodudoduz_profile& profile) {
  // Compares exact types; a dynamic_cast would also accept an edition derived from this one.
  return typeid(profile) == typeid(tvodudoduz_profile_auto_map_build);
}

void schedule_abm_window_open(const tvodudoduz_profile& profile) {
  if (abm_window_opens_by_itself(profile))
    action_timers().subscribe(kOpenDelayTimer, &open_delayed, kOpenDelaySubscriber, "Auto build map open delay");
}

void set_abm_window_map(trobot_map_view& view, Tvodudoduz_graph_form& form) {
  static abm_window_map_on_map_window* map = nullptr;
  // Made from the first view and form handed in, and linked again on later calls.
  if (!map) map = new abm_window_map_on_map_window(view, form);
  abm_window_logic().links.map = map;
}

void abm_window_reactivate_current_cluster() {
  if (g_form) abm_window_logic().reactivate_current_cluster();
}

void abm_window_drop_beacon(int32_t address) {
  if (g_form) abm_window_logic().drop_beacon(address);
}

}  // namespace vz
