// The recording's messages in the map window's two lists, one line each.
#include "diagnostics/links/rxosc_ai_messages_on_message_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vz;

namespace {

// The object under test is given functions, not pointers, so a list can appear after that object
// was built. Null plays the part of a map window that does not exist yet.
tmessages_list* g_info = nullptr;
tmessages_list* g_left = nullptr;
tmessages_list* info_list() { return g_info; }
tmessages_list* left_list() { return g_left; }

// Rebuilds the list before visible() is read, so the texts reflect what was posted up to this
// call.
std::vector<std::string> texts(tmessages_list& list) {
  list.rebuild();
  std::vector<std::string> out;
  for (const tmessages_list_item* item : list.visible()) out.push_back(item->text);
  return out;
}

}  // namespace

TEST(rxosc_ai_messages_on_message_lists, the_recording_messages_keep_one_line_each_in_their_own_list) {
  tmessages_list info("info"), left("left");
  rxosc_ai_messages_on_message_lists messages(&info_list, &left_list);
  // No map window yet: nothing to post to, nothing kept.
  messages.info_message("Recording 1 %", 0, 0);
  messages.left_message("chunk 1", 0, 0);
  g_info = &info;
  g_left = &left;
  // Also shows that the message posted while the list was null was dropped, not queued: only the
  // 10 % line may appear.
  messages.info_message("Recording 10 %", 0, 255);
  messages.left_message("chunk 2", 0, 0);
  EXPECT_EQ(texts(info), (std::vector<std::string>{"Recording 10 %"}));
  EXPECT_EQ(texts(left), (std::vector<std::string>{"chunk 2"}));
  messages.info_message("Recording 20 %", 0, 255);
  messages.info_message("Recording 30 %", 0, 255);
  EXPECT_EQ(texts(info), (std::vector<std::string>{"Recording 30 %"}));
  EXPECT_EQ(texts(left), (std::vector<std::string>{"chunk 2"}));
  // Cleared before the local lists are destroyed, so the accessors do not hand out dangling
  // pointers.
  g_info = g_left = nullptr;
}
