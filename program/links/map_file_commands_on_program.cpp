/*
 * Hands each file or zones command of the map window to the program function that carries it out,
 * holding no state.
 */
#include "program/links/map_file_commands_on_program.h"

#include "map/data/map_project_file.h"
#include "map/links/limiting_zones_on_program.h"
#include "program/wiring/wiring.h"

namespace vz {

void map_file_commands_on_program::save_map() { map_saver().save_map(true, "", 0); }

void map_file_commands_on_program::load_map(int32_t load_option) { open_map_loading_window(load_option); }

// The vz:: prefix is needed: the bare name would find this method and call it without end.
void map_file_commands_on_program::open_zones_editor() { vz::open_zones_editor(); }

void map_file_commands_on_program::open_zones_upload(int32_t address) { vz::open_zones_upload(address); }

}  // namespace vz
