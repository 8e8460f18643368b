// The radio windows open centred on the screen the first time; afterwards they stay where
// the operator moved them.
#pragma once

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace vz {

inline void centre_once(QWidget& window, bool& placed) {
  if (placed) return;
  placed = true;
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    window.move(screen->availableGeometry().center() - QPoint(window.width() / 2, window.height() / 2));
}

}  // namespace vz
