// The live data's messages on the map window's lists: each message goes into a slot of its
// own per list and slot number, made when first used, so a message posted again renews
// its line. The device code's messages name no slot: each text keeps one.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "devices/checks/check_links.h"
#include "live/live_links.h"

namespace vz {

// Messages of callers that name no slot, into one list: each text has a slot, made when
// first used, so a message repeated while it shows renews its line instead of adding one.
// A slot whose message ran out goes with its line.
class text_message_slots {
 public:
  void put(tmessages_list& list, const std::string& text, int32_t seconds, uint32_t colour);
  // The text's line goes at the list's next rebuild (nothing when it has no slot).
  void clear(tmessages_list& list, const std::string& text);
  size_t slot_count() const { return slots_.size(); }

 private:
  static constexpr int32_t kSlotKind = 3000;  // clear of the system check's and the live data's kinds
  std::map<std::string, std::unique_ptr<tmessages_list_item>> slots_;
};

class live_map_messages final : public live_messages {
 public:
  explicit live_map_messages(check_window& window) : window_(window) {}
  void post_message(message_list list, int32_t slot, const std::string& text, int32_t seconds,
                    uint32_t colour) override;

 private:
  static constexpr int32_t kSlotKindBase = 2000;  // clear of the system check's kinds
  check_window& window_;
  std::map<std::pair<int, int32_t>, std::unique_ptr<tmessages_list_item>> slots_;
};

}  // namespace vz
