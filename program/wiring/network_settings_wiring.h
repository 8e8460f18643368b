// The network settings' outcomes on the map window: one slot of the left messages list
// kept for them, so that a newer outcome of any device replaces the one shown.
#pragma once

#include <string>

#include "base/messages/messages_list.h"
#include "devices/blocks/network_settings.h"
#include "devices/checks/check_links.h"

namespace vz {

class network_messages_in_slot final : public network_messages_link {
 public:
  explicit network_messages_in_slot(check_window& window) : window_(window) {}
  void post(const std::string& text, int seconds, uint32_t colour) override {
    window_.left().post_message(&slot_, text, seconds, colour);
  }

 private:
  static constexpr int32_t kSlotKind = 4100;  // clear of the other slots' kinds
  check_window& window_;
  tmessages_list_item slot_{kSlotKind, 0, false};
};

}  // namespace vz
