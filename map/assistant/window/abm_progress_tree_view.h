// The map window's tree of the automatic map build's progress: one row per stage of every
// cluster, filled and coloured by the assistant's clusters. It sits at the map's top-left
// corner while the assistant is shown, folds to its show/hide corner on a press there,
// hands clicks and right clicks on rows to the assistant and offers the one popup item that
// restarts a stage.
#pragma once

#include <QTreeWidget>
#include <string>

#include "map/assistant/assistant_links.h"

class QMenu;

namespace vz {

class tabm_beacons_clusters;

class abm_progress_tree_view : public QTreeWidget, public abm_progress_view {
 public:
  explicit abm_progress_tree_view(QWidget* parent = nullptr);

  // ---- abm_progress_view ----
  void tree_rebuilt() override;
  void open_popup() override;
  bool confirm(const std::string& text) override;

  // Shown at (8, 8) while the assistant's window is: expanded 204 wide and the map's height
  // less 140 high, folded 48 x 20. Hidden otherwise.
  void place(int map_height);
  bool expanded_flag() const { return expanded_; }
  QMenu* popup_menu() const { return popup_; }
  // The row of a tree item; -1 for none.
  static int32_t node_of(const QTreeWidgetItem* item);
  QTreeWidgetItem* item_of(int32_t node) const;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  static tabm_beacons_clusters* clusters();
  bool expanded_ = true;
  QMenu* popup_ = nullptr;
  std::vector<QTreeWidgetItem*> items_;
};

}  // namespace vz
