// The test run's press of the map window's Stream button: pressed after the asked delay only
// in a test run with the delay given; a button already down is left down (a press would
// stop the stream); no window at the moment of the press presses nothing.
#include "map/window/stream_button_test_press.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <cstdlib>

#include "map/view/map_view.h"
#include "map/window/map_window.h"
#include "looked_up_window.h"

namespace vz {
namespace {

QWidget* window_of_test() { return maptest::form_of_test(); }

void run_events(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(stream_button_test_press, pressed_once_in_a_test_run_that_asks_for_it) {
  trobot_map_view view;
  std::unique_ptr<Tvodudoduz_graph_form> form = maptest::looked_up_window(view);
  QPushButton* button = form->stream_capture_button();
  const struct {
    const char* name;
    const char* delay;  // nullptr: not asked
    int quit_after_ms;
    bool down_before;
    bool down_after;
  } cases[] = {
      {"asked in a test run", "0", 5000, false, true},
      {"not asked", nullptr, 5000, false, false},
      {"not a test run", "0", 0, false, false},
      {"already down", "0", 5000, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    button->setChecked(c.down_before);
    if (c.delay) setenv("VODUDODUZ_TEST_STREAM_MS", c.delay, 1);
    else unsetenv("VODUDODUZ_TEST_STREAM_MS");
    press_stream_button_for_test(c.quit_after_ms, &window_of_test);
    run_events(50);
    EXPECT_EQ(button->isChecked(), c.down_after);
  }
  button->setChecked(false);
  setenv("VODUDODUZ_TEST_STREAM_MS", "20", 1);
  press_stream_button_for_test(5000, &window_of_test);
  maptest::drop_looked_up_window(form);  // gone before the press
  run_events(80);
  unsetenv("VODUDODUZ_TEST_STREAM_MS");
}

}  // namespace
}  // namespace vz
