// One Qt application object per test program, made on first use. Windows stay off screen.
#pragma once

#include <QApplication>
#include <cstdlib>

namespace testsupport {

inline QApplication& qt_app() {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "app_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: input devices that key and mouse events create register in the
  // toolkit's own statics, which are gone by the time a static application object would
  // delete them at exit.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace testsupport
