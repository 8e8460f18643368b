/*
 * Owns the list items behind posted messages, keyed by text in one class and by list and slot
 * number in the other. The lists receive raw pointers while the maps keep ownership. Expired items
 * are swept from the text-keyed map alone, during a put.
 */
#include "live/live_map_messages.h"

namespace vz {

void text_message_slots::put(tmessages_list& list, const std::string& text, int32_t seconds, uint32_t colour) {
  const double now = messages_clock()();
  for (auto it = slots_.begin(); it != slots_.end();) {
    tmessages_list_item* item = it->second.get();
    // An expiry of 0 is left alone, and the text being put is spared even when expired, so its
    // item is reused below.
    if (item->expiry != 0 && item->expiry < now && it->first != text) {
      // The item leaves the list first, because erasing the map entry destroys it.
      list.remove(item);
      it = slots_.erase(it);
    } else {
      ++it;
    }
  }
  std::unique_ptr<tmessages_list_item>& item = slots_[text];
  if (!item) item = std::make_unique<tmessages_list_item>(kSlotKind, 0, false);
  list.put_message(item.get(), text, seconds, colour);
}

void text_message_slots::clear(tmessages_list& list, const std::string& text) {
  if (auto it = slots_.find(text); it != slots_.end()) list.clear_message(it->second.get());
}

void live_map_messages::post_message(message_list list, int32_t slot, const std::string& text, int32_t seconds,
                                          uint32_t colour) {
  tmessages_list& target = list == message_list::left    ? window_.left()
                           : list == message_list::right ? window_.right()
                                                         : window_.info();
  std::unique_ptr<tmessages_list_item>& item = slots_[{int(list), slot}];
  if (!item) item = std::make_unique<tmessages_list_item>(kSlotKindBase + slot, 0, false);
  target.post_message(item.get(), text, seconds, colour);
}

}  // namespace vz
