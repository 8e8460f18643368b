// The program's normal close ends the process cleanly after the operator opened the map's
// side windows and the lists inside them: the whole run (start-up, the windows, the close
// and the process's own end with its static objects) runs in a child process, which must
// exit with 0 and say nothing of timers or windows used after the application ended.
#include <gmock/gmock.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>

#include <cstdlib>

#include "journeys/journey.h"

namespace {

// Every list (combo box) of the shown windows opened and closed again, as a click does.
void open_every_list(journey::driver& d) {
  for (QWidget* w : d.shown_windows()) {
    for (QComboBox* c : w->findChildren<QComboBox*>()) {
      if (!c->isVisible() || !c->isEnabled()) continue;
      journey::actions().add("list \"" + c->objectName().toStdString() + "\" in \"" +
                             w->windowTitle().toStdString() + "\"");
      c->showPopup();
      d.run_for(50);
      c->hidePopup();
    }
  }
}

void open_side_windows_and_close(journey::driver& d) {
  ASSERT_TRUE(d.wait_until([&] { return d.status_text(0).startsWith("Connected"); }, 30000));
  for (const char* item : {"Tools > Obstacles on map", "Tools > Forced beacon search", "Settings > Rovik buttons actions"}) {
    QAction* a = d.menu_item(item);
    ASSERT_NE(a, nullptr) << item;
    d.click_menu_item(a);
    d.run_for(300);
  }
  open_every_list(d);
  d.run_for(300);
}

TEST(journey_exit, the_process_ends_cleanly_after_the_side_windows_and_their_lists_were_opened) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child ends as the program's main does: the exit runs the static objects' ends.
  EXPECT_EXIT(std::exit(journey::run_program_with({}, open_side_windows_and_close) == 0 && !HasFailure() ? 0 : 1),
              testing::ExitedWithCode(0),
              testing::AllOf(testing::Not(testing::HasSubstr("QBasicTimer")),
                             testing::Not(testing::HasSubstr("QObject::startTimer"))));
}

}  // namespace
