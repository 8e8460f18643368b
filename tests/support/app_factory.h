// A test program has one application object. Programs that mix widget tests with tests
// that draw with Qt Gui alone (or need only an event loop) must make a QApplication
// whichever test runs first: a second application object made later is never valid and
// both would be deleted at the end. A widget test's header registers the QApplication
// maker before main; the Gui and core helpers use it when it is there.
#pragma once

class QCoreApplication;

namespace testsupport {

using app_maker = QCoreApplication* (*)(int& argc, char** argv);

inline app_maker& widget_app_maker() {
  static app_maker maker = nullptr;
  return maker;
}

}  // namespace testsupport
