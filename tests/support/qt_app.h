// One Qt application object per test program, made on first use. Windows stay off screen.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "support/app_factory.h"
#include "support/test_fonts.h"

namespace testsupport {

// Registered before main in every program with a widget test (see app_factory.h).
inline const bool widget_app_registered = (widget_app_maker() = [](int& argc, char** argv) -> QCoreApplication* {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  auto* app = new QApplication(argc, argv);
  use_test_fonts();
  return app;
}, true);

inline QApplication& qt_app() {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "app_tests";
  static char* argv[] = {name, nullptr};
  // Deleted when the tests end, not at exit: key and mouse events register input devices
  // in the toolkit's own statics, which are gone by the time a static application object
  // would be destroyed.
  struct teardown : ::testing::Environment {
    QApplication* app;
    explicit teardown(QApplication* a) : app(a) {}
    void TearDown() override { delete app; }
  };
  static QApplication* app = [] {
    // A test drawing with Qt Gui alone may have made the program's application already;
    // the registered maker made it a QApplication.
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return existing;
    auto* a = new QApplication(argc, argv);
    ::testing::AddGlobalTestEnvironment(new teardown(a));
    return a;
  }();
  use_test_fonts();
  return *app;
}

}  // namespace testsupport
