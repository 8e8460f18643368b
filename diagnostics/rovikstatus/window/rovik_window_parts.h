// What the mobile beacon log windows share: buttons that never take Enter as their own,
// and opening that centres a window the first time and brings it up from minimised.
#pragma once

#include <QPushButton>
#include <QWidget>

#include "diagnostics/radiostat/window/centred_once.h"

namespace vz {

inline QPushButton* rovik_window_button(QWidget* parent, const char* name, const QString& caption = {}) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

inline void rovik_window_show(QWidget& window, bool& placed) {
  centre_once(window, placed);
  if (window.isMinimized()) window.showNormal();
  else window.show();
  window.raise();
}

}  // namespace vz
