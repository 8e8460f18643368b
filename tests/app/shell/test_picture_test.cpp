// The picture of a test run: nothing without the file setting; the main window's picture,
// or the named top-level window's instead, saved before the close; a named window that is
// not open gives no picture rather than the main window's.
#include "app/shell/test_picture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/qt_app.h"
#include "support/temp_folder.h"

using namespace vz;

namespace {

QWidget* g_main = nullptr;
QWidget* the_main() { return g_main; }

// Runs the message loop until the picture's moment has passed.
void run_past_the_picture() {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 150) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST(test_picture, the_main_or_the_named_window_is_pictured_before_the_close) {
  testsupport::qt_app();
  testsupport::temp_folder home;
  QWidget main, other;
  main.resize(320, 200);
  other.resize(160, 120);
  other.setObjectName("other_window");
  main.show();
  other.show();
  g_main = &main;

  struct {
    const char* name;
    const char* file;
    const char* window;
    int width;  // 0: no picture
  } cases[] = {
      {"no file asked for", nullptr, nullptr, 0},
      {"the main window", "main.png", nullptr, 320},
      {"the named window", "named.png", "other_window", 160},
      {"a named window that is not open", "missing.png", "no_such_window", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = home.file(c.file ? c.file : "none.png");
    if (c.file) setenv("VODUDODUZ_TEST_PICTURE", path.c_str(), 1);
    else unsetenv("VODUDODUZ_TEST_PICTURE");
    if (c.window) setenv("VODUDODUZ_TEST_PICTURE_WINDOW", c.window, 1);
    else unsetenv("VODUDODUZ_TEST_PICTURE_WINDOW");
    schedule_test_picture(100, &the_main);
    run_past_the_picture();
    if (c.width == 0) {
      EXPECT_FALSE(std::filesystem::exists(path));
      continue;
    }
    const QImage picture(QString::fromStdString(path));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width() / picture.devicePixelRatio(), c.width);
  }
  unsetenv("VODUDODUZ_TEST_PICTURE");
  unsetenv("VODUDODUZ_TEST_PICTURE_WINDOW");
  g_main = nullptr;
}

}  // namespace
