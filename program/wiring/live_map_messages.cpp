/*
 * Posts live-data messages into the map window's left, right or info list.
 */
#include "program/wiring/live_map_messages.h"

namespace vz {

void live_map_with_messages::post_message(message_list list, int32_t slot, const std::string& text, int32_t seconds,
                                          uint32_t colour) {
  tmessages_list& target = list == message_list::left    ? window_.left()
                           : list == message_list::right ? window_.right()
                                                         : window_.info();
  // The item is made at the first post and kept, so later posts to the same list and slot pass the
  // same item.
  std::unique_ptr<tmessages_list_item>& item = slots_[{int(list), slot}];
  if (!item) item = std::make_unique<tmessages_list_item>(kSlotKindBase + slot, 0, false);
  target.post_message(item.get(), text, seconds, colour);
}

}  // namespace vz
