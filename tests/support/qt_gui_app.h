// One Qt Gui application object per test program of the areas that draw without widgets
// (the map's raster surface measures and draws text with the desktop's fonts). Off screen.
#pragma once

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdlib>

#include "support/app_factory.h"
#include "support/test_fonts.h"

namespace testsupport {

inline QGuiApplication& qt_gui_app() {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "map_tests";
  static char* argv[] = {name, nullptr};
  struct teardown : ::testing::Environment {
    QGuiApplication* app;
    explicit teardown(QGuiApplication* a) : app(a) {}
    void TearDown() override { delete app; }
  };
  static QGuiApplication* app = [] {
    // A widget test of the same program may have made the application object already.
    if (auto* existing = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return existing;
    auto* a = widget_app_maker() ? static_cast<QGuiApplication*>(widget_app_maker()(argc, argv))
                                 : new QGuiApplication(argc, argv);
    ::testing::AddGlobalTestEnvironment(new teardown(a));
    return a;
  }();
  use_test_fonts();
  return *app;
}

}  // namespace testsupport
