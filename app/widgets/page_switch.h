// The small up-down control that pages a bar of buttons: its up arrow steps back (-1), its
// down arrow forward (+1). The bar it serves decides what a step is.
#pragma once

#include <QWidget>
#include <functional>

class QToolButton;

namespace vz {

class page_switch : public QWidget {
 public:
  static constexpr int kWidth = 17, kHeight = 36;

  // `step` gets -1 or +1 for each press of an arrow.
  page_switch(const QString& name, std::function<void(int)> step, QWidget* parent = nullptr);

  QToolButton* up() const { return up_; }
  QToolButton* down() const { return down_; }

 private:
  QToolButton* up_;
  QToolButton* down_;
};

// A wheel turn away from the user pages back, towards the user forward; 0 for no turn.
int wheel_page_step(int angle_delta);

}  // namespace vz
