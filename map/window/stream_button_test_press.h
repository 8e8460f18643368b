// For tests of the whole program only: VODUDODUZ_TEST_STREAM_MS=N presses the map window's
// "Stream" button N ms after start, as the operator does to start the main port's stream;
// only in a test run (one that closes by itself), and never when the button is down already.
#pragma once

class QWidget;

namespace vz {

// quit_after_ms: when the test run closes (0: not a test run); main: the main window that
// holds the map window at the moment of the press.
void press_stream_button_for_test(int quit_after_ms, QWidget* (*main)());

}  // namespace vz
