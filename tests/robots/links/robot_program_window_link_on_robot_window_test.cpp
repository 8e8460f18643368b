// The robot window as its program piece reaches it: the clicks reach the piece, the check
// boxes are read from the window, "Run forever" set by the piece does not fire the box's
// change handler, the caption and the held run button are the window's; before the window
// and the piece are attached nothing is touched and the answers are neutral.
#include "robots/links/robot_program_window_link_on_robot_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "tests/robots/control/window/robot_window_fixture.h"

using namespace vz;

namespace {

double rate_of_test() { return 12.5; }

class robot_program_window_link_on_robot_window_test : public robotwindowtest::robot_window_with_program {
 protected:
  robot_program_window_link_on_robot_window link{&rate_of_test};
};

TEST_F(robot_program_window_link_on_robot_window_test,
       the_piece_reads_and_sets_the_windows_boxes_caption_and_run_button) {
  int changes = 0;
  QObject::connect(window.run_forever_check, &QCheckBox::toggled, [&] { ++changes; });
  link.attach(&window, &world.area);

  link.set_run_forever_checked(true);
  EXPECT_TRUE(window.run_forever_check->isChecked());
  EXPECT_TRUE(link.run_forever_checked());
  EXPECT_EQ(changes, 0) << "set by the piece: the change handler does not act";
  window.run_forever_check->setChecked(false);  // the user's change does
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(link.run_forever_checked());

  for (bool on : {true, false}) {
    window.run_after_upload_check->setChecked(on);
    window.clear_after_start_check->setChecked(!on);
    EXPECT_EQ(link.run_after_upload_checked(), on);
    EXPECT_EQ(link.clear_after_start_checked(), !on);
    window.run_pause_continue_button->setDown(on);
    EXPECT_EQ(link.run_button_held(), on);
  }
  link.set_program_caption("Path 3");
  EXPECT_EQ(window.label_caption_left->text(), "Path 3");
  EXPECT_DOUBLE_EQ(link.position_rate_hz(), 12.5);
}

TEST_F(robot_program_window_link_on_robot_window_test, the_run_and_stop_clicks_reach_the_program_piece) {
  world.view.waypoints = {"W(1,2,0)"};
  link.run_pause_continue_clicked();  // not attached: nothing runs
  EXPECT_TRUE(world.frame.states_taken.empty());

  link.attach(&window, &world.area);
  link.run_pause_continue_clicked();
  EXPECT_EQ(world.frame.states_taken, (std::vector<int32_t>{1}));
  world.frame.guard_active = false;
  link.stop_clicked();
  EXPECT_EQ(world.frame.states_taken, (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(world.map.heard.back(), "bench stop");
}

TEST_F(robot_program_window_link_on_robot_window_test, without_the_window_the_answers_are_neutral) {
  window.run_forever_check->setChecked(true);
  window.run_after_upload_check->setChecked(true);
  window.clear_after_start_check->setChecked(true);
  EXPECT_FALSE(link.run_forever_checked());
  EXPECT_FALSE(link.run_after_upload_checked());
  EXPECT_FALSE(link.clear_after_start_checked());
  EXPECT_FALSE(link.run_button_held());
  link.set_program_caption("nowhere");
  link.set_run_forever_checked(false);
  link.release_run_state_guard();
  EXPECT_TRUE(window.run_forever_check->isChecked());
  EXPECT_NE(window.label_caption_left->text(), "nowhere");

  // A window closed and deleted is not reached either.
  auto* gone = new Trobot_odo_form(nullptr, false);
  link.attach(gone, &world.area);
  delete gone;
  EXPECT_FALSE(link.run_forever_checked());
  link.set_program_caption("nowhere");
}

}  // namespace
