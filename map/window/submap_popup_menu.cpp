// The submap menu over a tab: its items as the submap list gives them; a choice goes back
// to the list, which carries it out.
#include <QAction>
#include <QMenu>

#include "app/tools/color_dialog_form.h"
#include "base/strings/string_table.h"
#include "map/data/submap_model.h"
#include "map/window/map_window.h"

namespace vz {

void Tvodudoduz_graph_form::open_submap_menu(const tsubmap_menu& menu, int x, int y) {
  static const char* const kNames[] = {"use_this_for_tracking_item", "not_use_this_for_tracking_item",
                                       "track_single_submap_item",   "track_all_except_this_submap_item",
                                       "sleep_submap_item",          "wake_submap_item",
                                       "measure_temperature_item",   "del_submap_item"};
  if (!submap_popup_) {
    submap_popup_ = new QMenu(this);
    submap_popup_->setObjectName("submap_popup_menu");
    for (int i = 0; i < tsubmap_menu::count; ++i) {
      QAction* a = submap_popup_->addAction(QString(), this, [this, i] {
        links_.rows->submap_menu_chosen(tsubmap_menu::item(i));
        repaint_requested = true;
      });
      a->setObjectName(kNames[i]);
      if (i < tsubmap_menu::sleep) a->setCheckable(true);
    }
    submap_popup_->actions()[tsubmap_menu::remove]->setText(QString::fromStdString(ml_string(s_gdbf_del_submap)));
    QAction* colour = submap_popup_->addAction(QString::fromStdString(ml_string(s_gdbf_track_color)), this,
                                               [this] { submap_track_colour_click(); });
    colour->setObjectName("track_color_item");
  }
  const QList<QAction*> a = submap_popup_->actions();
  for (int i = 0; i < tsubmap_menu::count; ++i) {
    const tsubmap_menu::entry& e = menu.items[size_t(i)];
    if (!e.caption.empty()) a[i]->setText(QString::fromStdString(e.caption));
    a[i]->setVisible(e.visible);
    a[i]->setEnabled(e.enabled);
    a[i]->setChecked(e.checked);
  }
  if (isVisible()) submap_popup_->popup(map_point_to_screen(x, y));
}

// The submap whose button opened the menu takes the colour its track is drawn in.
void Tvodudoduz_graph_form::submap_track_colour_click() {
  tsubmap* s = main_submaps().menu_submap;
  Tmy_color_dialog_form* dialog = my_color_dialog_form();
  if (!s || !dialog) return;
  if (QWidget* main = window()) dialog->move(main->geometry().topLeft() + QPoint(100, 100));
  const int32_t id = s->id();
  if (!dialog->execute(tcolor(s->colour), kDefaultTrackColour)) return;
  // The submap may have gone while the dialog was open.
  if (tsubmap* still = main_submaps().find_submap(id)) still->colour = int32_t(dialog->selected_color());
  repaint_requested = true;
}

}  // namespace vz
