// What the port units tell the rest of the program: the duplicated-addresses line stays in
// the map window's messages until withdrawn (an empty text clears it), a unit back on its
// port confirms the resets the tracker waited for on USB, and the operator's own choice of
// the main port latches it against a take-over by a unit on another port.
#pragma once

#include "devices/ports/port_units.h"

namespace vz {

class port_units_notices_on_usb_ports final : public port_units_notices {
 public:
  void duplicates_message(const std::string& text) override;
  void unit_came_back() override;
  bool main_port_latched() override;
};

}  // namespace vz
