/*
 * Backs the message_list_box interface with a QListWidget: each line is one list item, and the
 * width methods report the viewport's pixels and a text's width in the panel's font, so a renderer
 * can measure text before adding it.
 */
#include "app/widgets/messages_panel.h"

#include <QFontMetrics>

namespace vz {

// The lowest byte is red: 0xFF0000 gives red 0, green 0, blue 255.
QColor to_qcolor(tcolor c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

messages_panel::messages_panel(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

int messages_panel::client_width() const { return viewport()->width(); }

int messages_panel::text_width(const QString& text) const {
  return QFontMetrics(font()).horizontalAdvance(text);
}

QString messages_panel::selected_line() const {
  const auto items = selectedItems();
  if (items.isEmpty()) return QString();
  // The first selected line in list order.
  int best = -1;
  for (const QListWidgetItem* item : items) {
    const int r = row(item);
    if (best < 0 || r < best) best = r;
  }
  return item(best)->text();
}

void messages_panel::clear_lines() { clear(); }

void messages_panel::add_line(const QString& text, tcolor colour) {
  // Constructing the item with the panel as parent appends it and gives the panel ownership, so
  // clear() deletes it.
  auto* item = new QListWidgetItem(text, this);
  item->setForeground(to_qcolor(colour));
}

int messages_panel::line_count() const { return count(); }

QString messages_panel::line(int index) const {
  const QListWidgetItem* it = item(index);
  return it ? it->text() : QString();
}

void messages_panel::select_line(int index) { setCurrentRow(index); }

}  // namespace vz
