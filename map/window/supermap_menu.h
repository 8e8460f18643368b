// The popup menu of a super-map tile on the map window: the items the super-map chose for
// the tile, shown at the pointer; a chosen item goes back to the super-map, which acts on
// the tile the menu was opened for.
#pragma once

#include <QMenu>
#include <vector>

#include "map/files/supermap.h"

namespace vz {

class supermap_popup_menu : public QMenu {
 public:
  explicit supermap_popup_menu(tsupermap& supermap, QWidget* parent = nullptr);
  // Rebuilds the menu from the visible items and pops it up at `at` (screen pixels).
  void show_items(const std::vector<supermap_menu_item>& items, const QPoint& at);

 private:
  tsupermap& supermap_;
};

}  // namespace vz
