/*
 * Rebuilds a popup menu from a list of items at each showing and passes the chosen item's action
 * and tag to the supermap, which must outlive the menu.
 */
#include "map/window/supermap_menu.h"

namespace vz {

supermap_popup_menu::supermap_popup_menu(tsupermap& supermap, QWidget* parent) : QMenu(parent), supermap_(supermap) {}

void supermap_popup_menu::show_items(const std::vector<supermap_menu_item>& items, const QPoint& at) {
  clear();
  for (const supermap_menu_item& item : items) {
    if (!item.visible) continue;
    if (item.action == supermap_menu_action::separator) {
      addSeparator();
      continue;
    }
    QAction* a = addAction(QString::fromStdString(item.caption));
    // Copied for the lambda, which may run after the item list is gone.
    const supermap_menu_action action = item.action;
    const int32_t tag = item.tag;
    connect(a, &QAction::triggered, this, [this, action, tag] { supermap_.menu_action(action, tag); });
  }
  popup(at);
}

}  // namespace vz
