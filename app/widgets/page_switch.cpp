/*
 * Stacks two arrow buttons in a fixed-size widget and turns each click into a call of the step
 * function with a direction. The wheel helper yields the same -1 and +1, so both inputs can share
 * one paging routine.
 */
#include "app/widgets/page_switch.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace vz {

page_switch::page_switch(const QString& name, std::function<void(int)> step, QWidget* parent)
    : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
  setObjectName(name);
  setFixedSize(kWidth, kHeight);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (QToolButton* b : {up_, down_}) {
    b->setArrowType(b == up_ ? Qt::UpArrow : Qt::DownArrow);
    b->setAutoRepeat(true);  // held, it keeps paging as the toolkit's up-down does
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(b);
    const int direction = b == up_ ? -1 : 1;
    // Each connection keeps its own copy of step and its direction.
    connect(b, &QToolButton::clicked, this, [step, direction] { step(direction); });
  }
  up_->setObjectName(name + "_up");
  down_->setObjectName(name + "_down");
}

int wheel_page_step(int angle_delta) { return angle_delta > 0 ? -1 : angle_delta < 0 ? 1 : 0; }

}  // namespace vz
