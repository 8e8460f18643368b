/*
 * Answers the main window from the program-wide change flag and submaps list, keeping no state.
 */
#include "map/links/map_data_view_on_submaps_list.h"

#include "map/data/map_state_history.h"
#include "map/data/submap_model.h"

namespace vz {

bool map_data_view_on_submaps_list::map_changed() { return vz::map_changed(); }

void map_data_view_on_submaps_list::submaps_clear() { main_submaps().clear(true); }

}  // namespace vz
