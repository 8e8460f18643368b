/*
 * Keeps the edit mode in one file-local int, so setting a mode replaces the last.
 */
#include "map/editors/map_edit_mode.h"

namespace vz {

namespace {
int g_edit_mode = kEditNothing;
}

void set_map_edit_mode(int mode) { g_edit_mode = mode; }
bool map_edit_mode_is(int mode) { return g_edit_mode == mode; }
int map_edit_mode() { return g_edit_mode; }

}  // namespace vz
