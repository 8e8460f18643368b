// The view transform's plane: the selected submap's.
#pragma once

#include "map/engine/map_view_transform.h"

namespace vz {

class submap_plane_source_on_submaps_list final : public submap_plane_source {
 public:
  taffine_transform_submap_plane* selected_submap_plane() override;
};

}  // namespace vz
