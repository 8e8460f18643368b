/*
 * Posts each text to its own list under its own slot, so progress and chunk messages do not
 * replace one another. A message is dropped when its list is absent.
 */
#include "diagnostics/links/rxosc_ai_messages_on_message_lists.h"

namespace vz {

void rxosc_ai_messages_on_message_lists::info_message(const std::string& text, double seconds, uint32_t colour) {
  if (tmessages_list* list = info_()) list->post_message(&info_slot_, text, seconds, colour);
}

void rxosc_ai_messages_on_message_lists::left_message(const std::string& text, double seconds, uint32_t colour) {
  if (tmessages_list* list = left_()) list->post_message(&left_slot_, text, seconds, colour);
}

}  // namespace vz
