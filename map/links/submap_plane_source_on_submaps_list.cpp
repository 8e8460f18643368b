/*
 * Passes on the submaps list's current plane, asked for at each call.
 */
#include "map/links/submap_plane_source_on_submaps_list.h"

#include "map/data/submap_model.h"

namespace vz {

taffine_transform_submap_plane* submap_plane_source_on_submaps_list::selected_submap_plane() {
  return main_submaps().current_plane();
}

}  // namespace vz
