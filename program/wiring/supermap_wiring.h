// The super-map on the map window's bottom bar: the facts its row of tiles paints and
// where the painted tiles landed, so that the super-map hit-tests presses on them.
#pragma once

#include "map/files/supermap.h"
#include "map/window/map_button_rows.h"

namespace vz {

supermap_bar_facts supermap_bar_of(const tsupermap& supermap);
// per_row: the tiles the bar found room for in one row.
void supermap_bar_drawn(tsupermap& supermap, const bar_layout& layout, int per_row);

}  // namespace vz
