// The robot language compiler's messages on the map window's left list: every message of
// the compiler shares one slot there, so a later message replaces an earlier one.
#pragma once

#include <string>

#include "base/messages/messages_list.h"
#include "devices/checks/check_links.h"
#include "robots/language/korlang_links.h"

namespace vz {

class compiler_messages_on_map final : public korlang_messages_link {
 public:
  explicit compiler_messages_on_map(check_window& window) : window_(window) {}
  void post_message(const std::string& text, double seconds, uint32_t colour) override {
    window_.left().post_message(&slot_, text, seconds, colour);
  }

 private:
  check_window& window_;
  tmessages_list_item slot_{4220, 0, false};
};

}  // namespace vz
