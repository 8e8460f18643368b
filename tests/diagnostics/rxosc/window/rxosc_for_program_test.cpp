// The receive oscilloscope's neighbours in the program: the self-test window found among the
// top-level windows, and the recording's messages in the map window's two lists.
#include <gtest/gtest.h>

#include <memory>

#include "diagnostics/rxosc/window/rxosc_for_program.h"
#include "diagnostics/selftest/window/selftest_window.h"
#include "support/qt_app.h"

using namespace vz;

namespace {

tmessages_list* g_info = nullptr;
tmessages_list* g_left = nullptr;
tmessages_list* info_list() { return g_info; }
tmessages_list* left_list() { return g_left; }

std::vector<std::string> texts(tmessages_list& list) {
  list.rebuild();
  std::vector<std::string> out;
  for (const tmessages_list_item* item : list.visible()) out.push_back(item->text);
  return out;
}

}  // namespace

TEST(rxosc_for_program, the_recording_messages_keep_one_line_each_in_their_own_list) {
  tmessages_list info("info"), left("left");
  rxosc_ai_messages_to_lists messages(&info_list, &left_list);
  // No map window yet: nothing to post to, nothing kept.
  messages.info_message("Recording 1 %", 0, 0);
  messages.left_message("chunk 1", 0, 0);
  g_info = &info;
  g_left = &left;
  messages.info_message("Recording 10 %", 0, 255);
  messages.left_message("chunk 2", 0, 0);
  EXPECT_EQ(texts(info), (std::vector<std::string>{"Recording 10 %"}));
  EXPECT_EQ(texts(left), (std::vector<std::string>{"chunk 2"}));
  messages.info_message("Recording 20 %", 0, 255);
  messages.info_message("Recording 30 %", 0, 255);
  EXPECT_EQ(texts(info), (std::vector<std::string>{"Recording 30 %"}));
  EXPECT_EQ(texts(left), (std::vector<std::string>{"chunk 2"}));
  g_info = g_left = nullptr;
}

TEST(rxosc_for_program, the_self_test_window_is_found_among_the_top_level_windows) {
  testsupport::qt_app();
  rxosc_neighbour_windows neighbours;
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
