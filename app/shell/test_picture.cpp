/*
 * Reads the environment once when called and, if a file is named there, leaves a one-shot timer on
 * the application object that grabs one window into a PNG.
 */
#include "app/shell/test_picture.h"

#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace vz {

void schedule_test_picture(int quit_after_ms, QWidget* (*main)()) {
  const char* file = std::getenv("VODUDODUZ_TEST_PICTURE");
  if (!file) return;
  const QString path = QString::fromLocal8Bit(file);
  const char* window = std::getenv("VODUDODUZ_TEST_PICTURE_WINDOW");
  const QString name = window ? QString(window) : QString();
  // A run of 1000 ms has its picture at 700 ms, one of 200 ms at 0. main is called when the timer
  // fires, so a window made after this call is still found.
  QTimer::singleShot(std::max(0, quit_after_ms - 300), qApp, [path, name, main] {
    QWidget* shown = main();
    if (!name.isEmpty()) {
      shown = nullptr;
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == name) shown = top;
    }
    if (shown) shown->grab().save(path, "PNG");
  });
}

}  // namespace vz
