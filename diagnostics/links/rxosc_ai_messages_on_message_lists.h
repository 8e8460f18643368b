// The map window's message lists as the recording oscilloscope writes to them.
#pragma once

#include <cstdint>
#include <string>

#include "base/messages/messages_list.h"
#include "diagnostics/rxosc/rxosc_links.h"

namespace vz {

// The recording's progress in the map window's information list, the chunks of the signal
// in its left list; one slot each, so a message replaces the one before.
using message_list_getter = tmessages_list* (*)();
class rxosc_ai_messages_on_message_lists final : public rxosc_ai_messages {
 public:
  rxosc_ai_messages_on_message_lists(message_list_getter info, message_list_getter left) : info_(info), left_(left) {}
  void info_message(const std::string& text, double seconds, uint32_t colour) override;
  void left_message(const std::string& text, double seconds, uint32_t colour) override;

 private:
  message_list_getter info_;
  message_list_getter left_;
  tmessages_list_item info_slot_{0, 0, false};
  tmessages_list_item left_slot_{0, 0, false};
};

}  // namespace vz
