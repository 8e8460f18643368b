// For tests of the whole program only: with VODUDODUZ_TEST_PICTURE=<file.png> the main
// window's picture is saved shortly before a test run's close (300 ms before it, at once
// when the run is shorter); VODUDODUZ_TEST_PICTURE_WINDOW=<object name> takes the picture of
// the top-level window of that name instead, and none when no such window is open then.
#pragma once

class QWidget;

namespace vz {

// quit_after_ms: when the test run closes (test_quit_after_ms()); main: the main window at
// the time of the picture.
void schedule_test_picture(int quit_after_ms, QWidget* (*main)());

}  // namespace vz
