// The receive oscilloscope's neighbours in the program: the self-test window found among the
// top-level windows.
#include "diagnostics/links/rxosc_neighbours_on_top_windows.h"

#include <gtest/gtest.h>

#include <memory>

#include "diagnostics/selftest/window/selftest_window.h"
#include "support/qt_app.h"

using namespace vz;

TEST(rxosc_neighbours_on_top_windows, the_self_test_window_is_found_among_the_top_level_windows) {
  testsupport::qt_app();
  rxosc_neighbours_on_top_windows neighbours;
  EXPECT_FALSE(neighbours.selftest_visible());
  neighbours.close_selftest();  // none: nothing to close
  auto selftest = std::make_unique<Tusound_rxself_form>();
  EXPECT_FALSE(neighbours.selftest_visible());
  selftest->show();
  EXPECT_TRUE(neighbours.selftest_visible());
  neighbours.close_selftest();
  EXPECT_FALSE(selftest->isVisible());
  EXPECT_FALSE(neighbours.selftest_visible());
  EXPECT_FALSE(neighbours.stream_capture_on());
}
