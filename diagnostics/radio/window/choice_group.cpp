/*
 * Builds a column of radio buttons whose ids in the button group equal their positions in items,
 * so the choice is read and set by that index. The group's idClicked signal comes from clicks and
 * not from setChecked, so set_index leaves on_click alone.
 */
#include "diagnostics/radio/window/choice_group.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vz {

choice_group::choice_group(const QString& title, const std::vector<QString>& items, int index, QWidget* parent)
    : QGroupBox(title, parent), buttons_(new QButtonGroup(this)) {
  auto* layout = new QVBoxLayout(this);
  for (size_t i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], this);
    buttons_->addButton(b, int(i));
    layout->addWidget(b);
  }
  set_index(index);
  connect(buttons_, &QButtonGroup::idClicked, this, [this](int) {
    if (on_click) on_click();
  });
}

// Gives -1 while no button is checked.
int choice_group::index() const { return buttons_->checkedId(); }

void choice_group::set_index(int index) {
  if (QAbstractButton* b = buttons_->button(index)) b->setChecked(true);
}

QRadioButton* choice_group::item(int index) const { return qobject_cast<QRadioButton*>(buttons_->button(index)); }

}  // namespace vz
