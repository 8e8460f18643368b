// What the robot language compiler needs of the rest of the program: one line in the map
// window's messages panel, which every message of the compiler shares (a later message
// replaces an earlier one). Until the robots wiring plugs the panel, a named stand-in
// drops the messages.
#pragma once

#include <cstdint>
#include <string>

#include "base/state/stand_ins.h"

namespace vz {

class korlang_messages_link {
 public:
  virtual ~korlang_messages_link() = default;
  // colour in the 0x00BBGGRR form (255 is red); the text is whole, prefix included.
  virtual void post_message(const std::string& text, double seconds, uint32_t colour) = 0;
};

class korlang_messages_stand_in final : public korlang_messages_link, public stand_in {
 public:
  korlang_messages_stand_in() : stand_in("map window messages -> robot language compiler") {}
  void post_message(const std::string&, double, uint32_t) override {}
};

}  // namespace vz
