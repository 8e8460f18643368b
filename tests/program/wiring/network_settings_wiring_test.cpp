// The network settings' outcomes on the map window: every device's outcome goes to one slot
// of the left list, so a newer outcome replaces the one shown, in its own colour, and
// leaves after its seconds.
#include "program/wiring/network_settings_wiring.h"

#include <gtest/gtest.h>

#include "support/qt_core_app.h"

using namespace vz;

TEST(network_settings_messages, a_newer_outcome_replaces_the_shown_one_in_the_left_list) {
  testsupport::qt_core_app();
  double now = 1000;  // day-based
  const auto saved = messages_clock();
  messages_clock() = [&] { return now; };
  check_window_stand_in window;
  network_messages_in_slot slot(window);
  slot.post("hubrex: Network setting read failed", 10, 0x0000FF);
  window.left().rebuild();
  slot.post("Robot 7: Network setting write completed", 5, 0x008000);
  window.left().rebuild();
  ASSERT_EQ(window.left().visible().size(), 1u);
  EXPECT_EQ(window.left().visible()[0]->text, "Robot 7: Network setting write completed");
  EXPECT_EQ(window.left().visible()[0]->colour, 0x008000u);
  EXPECT_TRUE(window.right().visible().empty());
  now += 6.0 / 86400;
  window.left().rebuild();
  EXPECT_TRUE(window.left().visible().empty());
  messages_clock() = saved;
}
