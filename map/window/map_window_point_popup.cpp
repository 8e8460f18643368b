// The map window's menu on a zone vertex or a waypoint.
#include <QAction>
#include <QMenu>

#include "map/window/map_window.h"

namespace vz {

QMenu* Tvodudoduz_graph_form::build_point_popup() {
  const std::vector<point_popup_entry> entries = point_popup_entries(point_popup_);
  if (entries.empty()) return nullptr;
  auto* menu = new QMenu(this);
  menu->setObjectName("map_popup_menu");
  const point_popup_context context = point_popup_;
  for (const point_popup_entry& e : entries) {
    QAction* a = menu->addAction(QString::fromStdString(e.caption));
    a->setCheckable(e.checkable);
    a->setChecked(e.checked);
    const point_popup_item item = e.item;
    connect(a, &QAction::triggered, this, [this, context, item] {
      if (point_popup_run(context, item)) repaint_requested = true;
    });
  }
  return menu;
}

}  // namespace vz
