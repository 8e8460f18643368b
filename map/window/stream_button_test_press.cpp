/*
 * Schedules a single click on the stream button when both a test run and the environment variable
 * ask for it.
 */
#include "map/window/stream_button_test_press.h"

#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

namespace vz {

void press_stream_button_for_test(int quit_after_ms, QWidget* (*main)()) {
  const char* v = std::getenv("VODUDODUZ_TEST_STREAM_MS");
  if (quit_after_ms <= 0 || !v) return;
  QTimer::singleShot(std::atoi(v), [main] {
    // Asked for at firing time, since the main window may differ by then.
    QWidget* shown = main();
    auto* button = shown ? shown->findChild<QPushButton*>("stream_capture_button") : nullptr;
    if (button && !button->isChecked()) button->click();
  });
}

}  // namespace vz
