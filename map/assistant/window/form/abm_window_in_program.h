// The map-build assistant's window in the program: one assistant model for the program's
// life, its window made by the window registry in its place of the window order, opened
// from the Tools menu and, in the automatic-map-build edition, by itself once the program
// runs. Until the window is made, the assistant's calls reach nothing.
#pragma once

#include <cstdint>

#include "base/state/build_profile.h"

namespace vz {

class trobot_map_view;
class Tvodudoduz_graph_form;
class tsimulate_map_logic;

// The assistant model with its device list, walking checks, instruction steps and located
// track; made on first use.
tsimulate_map_logic& abm_window_logic();
// Registers the window's maker with the window registry.
void register_abm_window();
// The Tools menu's item: the window opens.
void open_abm_window();
// Only the automatic-map-build edition itself (not an edition made from it) opens the
// window by itself.
bool abm_window_opens_by_itself(const tvodudoduz_profile& profile);
// Action timer 6 opens the window after start-up where the edition asks for it.
void schedule_abm_window_open(const tvodudoduz_profile& profile);
// The map side, once the map window exists.
void set_abm_window_map(trobot_map_view& view, Tvodudoduz_graph_form& form);
// What the map's device list asks of the assistant: nothing before its window is made.
void abm_window_reactivate_current_cluster();
void abm_window_drop_beacon(int32_t address);

}  // namespace vz
