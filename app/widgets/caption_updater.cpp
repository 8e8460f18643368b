/*
 * Puts the text of a string id on a widget in the way its kind requires. bind_caption() does this
 * once at binding and then hands the updater over to the language updaters, which own it from
 * there.
 */
#include "app/widgets/caption_updater.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>

namespace vz {

namespace {

// A page of a tab widget sits in the tab widget's internal stack.
QTabWidget* tab_owner(QWidget* w) {
  auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
  auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
  return tabs && tabs->indexOf(w) >= 0 ? tabs : nullptr;
}

}  // namespace

void tcaption_updator::update() {
  QWidget* w = control_.data();
  // The control may be destroyed before its updater; the guarded pointer is then null and the
  // update does nothing.
  if (!w) return;
  const QString text = QString::fromStdString(ml_string(string_id_));
  // The first match wins: a group box used as a tab page gets its own title changed, not the tab's
  // text.
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    b->setText(text);
  } else if (auto* l = qobject_cast<QLabel*>(w)) {
    l->setText(text);
  } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
    g->setTitle(text);
  } else if (QTabWidget* tabs = tab_owner(w)) {
    tabs->setTabText(tabs->indexOf(w), text);
  } else if (w->isWindow()) {
    w->setWindowTitle(text);
  }
}

void bind_caption(QWidget* control, tmystrings_index string_id) {
  auto updater = std::make_unique<tcaption_updator>(control, string_id);
  updater->update();
  language_updaters().add(std::move(updater));
}

}  // namespace vz
