// The map window's menu on the map: on a zone vertex or a waypoint the point's items, on the
// empty map the zones window, the floor plan's items and the background colour.
#include <QAction>
#include <QMenu>

#include "app/tools/color_dialog_form.h"
#include "app/tools/coord_enter_form.h"
#include "app/tools/input_box_form.h"
#include "map/editors/move_points.h"
#include "map/engine/view_plane_ops.h"
#include "base/settings/global_params.h"
#include "base/settings/settings_writer.h"
#include "base/strings/string_table.h"
#include "map/window/map_window.h"

namespace vz {

QMenu* Tvodudoduz_graph_form::build_map_popup() {
  auto* menu = new QMenu(this);
  menu->setObjectName("map_popup_menu");
  QAction* zones = menu->addAction(QString::fromStdString(ml_string(s_sdbf_menu_limiting_zones)));
  zones->setObjectName("zones_item");
  connect(zones, &QAction::triggered, this, [this] { links_.map_files->open_zones_editor(); });
  // The pressed point of the map, on the grid, becomes the map's (0,0).
  tvector_3d pressed = view_.transform().back_point(tvector_3d{double(last_press_x_), double(last_press_y_), 0});
  snap_to_grid(view_.transform(), pressed);
  QAction* to_zero = menu->addAction(QStringLiteral("Set to (0,0)"));
  to_zero->setObjectName("set_to_zero_item");
  connect(to_zero, &QAction::triggered, this, [this, pressed] { set_map_origin_at(pressed); });
  menu->addSeparator();
  add_floorplan_items(menu);
  connect(menu->addAction(QStringLiteral("Background color")), &QAction::triggered, this,
          [this] { background_colour_click(); });
  return menu;
}

void Tvodudoduz_graph_form::background_colour_click() {
  Tmy_color_dialog_form* dialog = my_color_dialog_form();
  if (!dialog || colour_preview_) return;
  // The map shows the colour being picked (the 500 ms tick applies it) until the dialog ends.
  const pixel_t initial = map_background_;
  colour_preview_ = true;
  const bool saved = dialog->execute(tcolor(color_to_dib(initial)), kDefaultMapBackgroundColour);
  colour_preview_ = false;
  if (!saved) {
    set_map_background(initial);
    return;
  }
  const tcolor chosen = dialog->selected_color();
  set_map_background(color_to_dib(chosen) & 0xFFFFFF);
  gparams().background_color = int32_t(chosen);
  write_settings_file();
}

void Tvodudoduz_graph_form::preview_background_colour() {
  Tmy_color_dialog_form* dialog = my_color_dialog_form();
  if (!dialog) return;
  // A device's colour being picked shows on its map marker and track.
  if (dialog->picked_device() >= 0) repaint_requested = true;
  if (colour_preview_) set_map_background(color_to_dib(dialog->selected_color()) & 0xFFFFFF);
}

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
    if (item == point_popup_item::waypoint_coordinates) {
      connect(a, &QAction::triggered, this, [this, context] { open_waypoint_coordinates(context); });
      continue;
    }
    connect(a, &QAction::triggered, this, [this, context, item] {
      if (point_popup_run(context, item)) repaint_requested = true;
    });
  }
  return menu;
}

// The dialog opens in its waypoint mode at the menu's place, with the waypoint's
// coordinates in metres; its OK comes back through apply_coordinates_to_waypoint.
void Tvodudoduz_graph_form::open_waypoint_coordinates(const point_popup_context& c) {
  const tmove_program_item* w = point_popup_waypoint(c);
  Tcoord_enter_form* dialog = coord_enter_form();
  if (!w || !dialog) return;
  coordinates_waypoint_ = c;
  dialog->place_at(pack_point(popup_at_.x(), popup_at_.y()));
  dialog->open(0, w->x / 100.0, w->y / 100.0, w->z / 100.0, 1);
}

bool Tvodudoduz_graph_form::apply_coordinates_to_waypoint(double x, double y, double z) {
  if (!point_popup_set_coordinates(coordinates_waypoint_, x, y, z)) return false;
  repaint_requested = true;
  return true;
}

}  // namespace vz
