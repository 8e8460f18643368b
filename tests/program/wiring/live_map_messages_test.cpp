// The live data's messages on the map window's lists: one slot per list and slot number,
// so that a message posted again renews its line and the same slot number on another list
// is a message of its own.
#include "program/wiring/live_map_messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/qt_core_app.h"

using namespace vz;

TEST(live_map_messages, each_list_and_slot_number_keeps_one_line) {
  testsupport::qt_core_app();
  live_map_stand_in map;
  check_window_stand_in window;
  live_map_with_messages messages(map, window);
  messages.post_message(message_list::left, 7, "Beacon n7 lost", 5, 0x1158B8);
  messages.post_message(message_list::left, 7, "Beacon n7: modem searching, attempt 2", 5, 0x1158B8);
  messages.post_message(message_list::left, 8, "Beacon n8 lost", 5, 0x1158B8);
  messages.post_message(message_list::right, 7, "Streaming error code: 5, total: 2", 3, 0x1158B8);
  window.left().rebuild();
  window.right().rebuild();
  std::vector<std::string> left;
  for (const tmessages_list_item* item : window.left().visible()) left.push_back(item->text);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Beacon n7: modem searching, attempt 2", "Beacon n8 lost"}));
  ASSERT_EQ(window.right().visible().size(), 1u);
  EXPECT_EQ(window.right().visible()[0]->text, "Streaming error code: 5, total: 2");
}

// Only the messages stay with the wrapper: what else the live data asks of the map reaches
// the map it wraps (the dropped calibration of a map change, a tarnex modem's beacons).
TEST(live_map_messages, the_map_behind_gets_every_other_call) {
  testsupport::qt_core_app();
  struct recorded_map : live_map_stand_in {
    void calibration_cleared(const std::string& text, int32_t seconds) override {
      calls.push_back(text + " " + std::to_string(seconds));
    }
    void place_tarnex_rovik(int32_t address, double, double, double, bool no_coordinates) override {
      calls.push_back("rovik " + std::to_string(address) + (no_coordinates ? " none" : ""));
    }
    std::vector<std::string> calls;
  } map;
  check_window_stand_in window;
  live_map_with_messages messages(map, window);
  messages.calibration_cleared("Map changed. Calibration was cleared.", 10);
  messages.place_tarnex_rovik(6, 1, 2, 3, true);
  EXPECT_EQ(map.calls, (std::vector<std::string>{"Map changed. Calibration was cleared. 10", "rovik 6 none"}));
}
