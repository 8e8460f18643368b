/*
 * Mirrors the clusters' list of progress nodes as tree rows and turns mouse actions on rows into
 * calls on the clusters. A rebuild makes one item per node and stores the node's index in it;
 * painting, clicks and right clicks read that index back to find the node. The clusters are looked
 * up anew at each use and may be absent. The folded state is flipped by a press in the corner and
 * read by both the placing and the painting.
 */
#include "map/assistant/window/abm_progress_tree_view.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "base/util/colors.h"
#include "base/util/message_dlg.h"
#include "map/assistant/abm_assistant.h"

namespace vz {

namespace {

// The value under this role is the node's index in the clusters' tree, which is also the item's
// index in items_.
constexpr int kNodeRole = Qt::UserRole + 1;

// Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
QColor qcolor_of(color_t c) {
  const color_t rgb = color_to_rgb(c);
  return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

// A row with a stage colour is filled from its text's left edge to the tree's right edge,
// the text 2 pixels in; a row without one keeps the tree's own look.
class stage_row_delegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // A coloured row bypasses the base painting, so the delegate draws no selection or focus mark on
  // it.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const tabm_assistant* a = abm_assistant();
    const std::optional<color_t> colour =
        a ? a->clusters.progress_node_colour(index.data(kNodeRole).toInt()) : std::nullopt;
    if (!colour) return QStyledItemDelegate::paint(p, option, index);
    const QWidget* view = option.widget;
    // The cast needs the delegate to be used by an item view, as it is here. Without a widget the
    // row's own right edge serves.
    const int right = view ? static_cast<const QAbstractItemView*>(view)->viewport()->width() : option.rect.right();
    QRect row = option.rect;
    row.setRight(right);
    p->fillRect(row, qcolor_of(*colour));
    p->setPen(Qt::black);
    p->drawText(row.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
  }
};

}  // namespace

abm_progress_tree_view::abm_progress_tree_view(QWidget* parent) : QTreeWidget(parent) {
  setObjectName("auto_build_map_progress_tree");
  setHeaderHidden(true);
  setColumnCount(1);
  setIndentation(6);
  setItemDelegate(new stage_row_delegate(this));
  setContextMenuPolicy(Qt::DefaultContextMenu);
  popup_ = new QMenu(this);
  popup_->setObjectName("auto_build_map_progress_tree_popup");
  QAction* restart = popup_->addAction("Start task");
  restart->setObjectName("resturt_auto_build_map_task_item");
  // The node is the one the clusters hold in popup_node, not whatever row is current when the item
  // is chosen.
  connect(restart, &QAction::triggered, this, [] {
    if (tabm_beacons_clusters* c = clusters()) c->progress_tree_action(c->popup_node, 0);
  });
  // The row is taken from currentItem(), not from the signal's argument, and action 0 is the same
  // one the popup's item sends.
  connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem*, int) {
    tabm_beacons_clusters* c = clusters();
    QTreeWidgetItem* selected = currentItem();
    if (c && selected) c->progress_tree_action(node_of(selected), 0);
  });
  // Stays hidden until place() finds that the assistant is shown.
  hide();
}

tabm_beacons_clusters* abm_progress_tree_view::clusters() {
  tabm_assistant* a = abm_assistant();
  return a ? &a->clusters : nullptr;
}

int32_t abm_progress_tree_view::node_of(const QTreeWidgetItem* item) {
  return item ? item->data(0, kNodeRole).toInt() : -1;
}

// A negative or too large node gives null, which makes tree_rebuilt put a node without a parent at
// the top level.
QTreeWidgetItem* abm_progress_tree_view::item_of(int32_t node) const {
  return node >= 0 && size_t(node) < items_.size() ? items_[size_t(node)] : nullptr;
}

// clear() deletes the items, so items_ must be emptied with it, before the early return, or it
// would keep dangling pointers. A parent must come before its children in the node list, as
// item_of finds only rows already made: parents -1, 0, 0 give one top row with two children.
void abm_progress_tree_view::tree_rebuilt() {
  clear();
  items_.clear();
  const tabm_beacons_clusters* c = clusters();
  if (!c) return;
  for (size_t i = 0; i < c->tree.nodes.size(); ++i) {
    const abm_progress_node& n = c->tree.nodes[i];
    QTreeWidgetItem* parent = item_of(n.parent);
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, QString::fromStdString(n.text));
    item->setData(0, kNodeRole, int(i));
    items_.push_back(item);
  }
  if (c->tree.expanded) expandAll();
  viewport()->update();
}

// popup() returns at once; the choice arrives later through the restart action's signal.
void abm_progress_tree_view::open_popup() { popup_->popup(QCursor::pos()); }

bool abm_progress_tree_view::confirm(const std::string& text) {
  return message_dlg(text, dlg_confirmation, btn_yes | btn_no) == res_yes;
}

void abm_progress_tree_view::place(int map_height) {
  if (!auto_map_build_visible()) {
    hide();
    return;
  }
  // Taken before setGeometry changes x; a tree already at 8 gets no extra repaint.
  const bool moved = x() != 8;
  if (expanded_) {
    // The lower bound keeps the height from going negative: a map 600 high gives 460, one 100 high
    // gives 0.
    setGeometry(8, 8, 204, std::max(map_height - 140, 0));
    setIndentation(6);
  } else {
    setGeometry(8, 8, 48, 20);
    setIndentation(0);
  }
  show();
  if (moved) viewport()->update();
}

void abm_progress_tree_view::mousePressEvent(QMouseEvent* e) {
  const QPoint at = e->position().toPoint();
  // The press area is wider than the drawn box and lies within the folded 48 x 20. The base class
  // does not see such a press, so the row beneath is neither selected nor clicked. Without a
  // parent the state flips but the size stays.
  if (at.x() < 45 && at.y() < 18) {
    expanded_ = !expanded_;
    if (parentWidget()) place(parentWidget()->height());
    e->accept();
    return;
  }
  QTreeWidget::mousePressEvent(e);
}

void abm_progress_tree_view::contextMenuEvent(QContextMenuEvent* e) {
  // The tree's own menu never opens: the assistant opens the popup for a row it accepts.
  e->accept();
  // Action 1 marks a right click, against 0 for a plain one; a press on empty space does nothing.
  QTreeWidgetItem* item = itemAt(e->pos());
  tabm_beacons_clusters* c = clusters();
  if (item && c) c->progress_tree_action(node_of(item), 1);
}

void abm_progress_tree_view::paintEvent(QPaintEvent* e) {
  // The rows are painted first so that the corner box lies over them. The painter must open on the
  // viewport, which is what a scroll area's paint event covers.
  QTreeWidget::paintEvent(e);
  // The show/hide corner: a minus while the tree is open, a plus while it is folded.
  QPainter p(viewport());
  const QRect box(2, 2, 14, 14);
  p.fillRect(box, Qt::white);
  p.setPen(Qt::black);
  p.drawRect(box);
  p.drawLine(box.left() + 3, box.center().y(), box.right() - 3, box.center().y());
  if (!expanded_) p.drawLine(box.center().x(), box.top() + 3, box.center().x(), box.bottom() - 3);
}

}  // namespace vz
