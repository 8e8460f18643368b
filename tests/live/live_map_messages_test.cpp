// The live data's messages on the map window's lists: one slot per list and slot number,
// so that a message posted again renews its line and the same slot number on another list
// is a message of its own.
#include "live/live_map_messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "devices/records/robots_list.h"
#include "live/log/loggers.h"
#include "support/qt_core_app.h"

using namespace vz;

TEST(live_map_messages, each_list_and_slot_number_keeps_one_line) {
  testsupport::qt_core_app();
  check_window_stand_in window;
  live_map_messages messages(window);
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

// The device code's messages name no slot: a text repeated while it shows keeps one line,
// another text is a line of its own, and slots whose message ran out are let go (a long
// run of changing texts does not pile slots up); a line can be taken off before it runs out.
TEST(live_map_messages, unslotted_messages_keep_one_line_per_text_and_let_expired_ones_go) {
  testsupport::qt_core_app();
  double now_days = 1000.0;
  const std::function<double()> saved = messages_clock();
  messages_clock() = [&] { return now_days; };
  tmessages_list list("test");
  text_message_slots texts;
  texts.put(list, "Beacon is RX only. Can't switch to TX", 5, 0x0158DC);
  texts.put(list, "Beacon is RX only. Can't switch to TX", 5, 0x0158DC);
  texts.put(list, "Erase map in the beacon 3", 5, 0xFF0000);
  std::vector<std::string> lines;
  for (const tmessages_list_item* item : list.visible()) lines.push_back(item->text);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"Beacon is RX only. Can't switch to TX", "Erase map in the beacon 3"}));

  now_days += 6.0 / 86400;  // both ran out
  texts.put(list, "Submap 2 doesn't automatically rebuild - more than one fixed beacon in chain", 3, 0x1158B8);
  EXPECT_EQ(texts.slot_count(), 1u);
  ASSERT_EQ(list.visible().size(), 1u);
  EXPECT_EQ(list.visible()[0]->text, "Submap 2 doesn't automatically rebuild - more than one fixed beacon in chain");

  // A message taken off before it runs out goes at the next rebuild; an unknown text is no harm.
  texts.clear(list, "Submap 2 doesn't automatically rebuild - more than one fixed beacon in chain");
  texts.clear(list, "never shown");
  list.rebuild();
  EXPECT_TRUE(list.visible().empty());
  messages_clock() = saved;
}

// Only the messages go to the window's lists: what else the live data asks of the map
// reaches the map's own link. A modem's map change, plugged as the program plugs both,
// shows its line on the left list and drops the map's calibration.
TEST(live_map_messages, the_map_behind_gets_every_other_call) {
  testsupport::qt_core_app();
  struct recorded_map : live_map_stand_in {
    void calibration_cleared(const std::string& text, int32_t seconds) override {
      calls.push_back(text + " " + std::to_string(seconds));
    }
    std::vector<std::string> calls;
  } map;
  check_window_stand_in window;
  live_map_messages messages(window);
  live_links().map = &map;
  live_links().messages = &messages;
  trobots_list devices;
  std::array<uint8_t, 16> map_changed{3};
  log_general_event(1.0, map_changed.data(), int(map_changed.size()));
  reset_live_links();
  EXPECT_EQ(map.calls, (std::vector<std::string>{"Map changed. Calibration was cleared. 10"}));
  window.left().rebuild();
  ASSERT_EQ(window.left().visible().size(), 1u);
  EXPECT_EQ(window.left().visible()[0]->text, "Map changed. Calibration was cleared.");
}
