// One Qt core application object per test program of the model layers, made on first
// use: their timers and queued calls need an event loop, never a window system.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "support/app_factory.h"

namespace testsupport {

inline QCoreApplication& qt_core_app() {
  static int argc = 1;
  static char name[] = "base_tests";
  static char* argv[] = {name, nullptr};
  struct teardown : ::testing::Environment {
    QCoreApplication* app;
    explicit teardown(QCoreApplication* a) : app(a) {}
    void TearDown() override { delete app; }
  };
  static QCoreApplication* app = [] {
    // A widget test of the same program may have made the application object already.
    if (QCoreApplication* existing = QCoreApplication::instance()) return existing;
    auto* a = widget_app_maker() ? widget_app_maker()(argc, argv) : new QCoreApplication(argc, argv);
    ::testing::AddGlobalTestEnvironment(new teardown(a));
    return a;
  }();
  return *app;
}

}  // namespace testsupport
