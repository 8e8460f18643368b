// Why an ultrasound window refuses the modem. A modem has neither an ultrasound receiver
// nor a transmitter, so a window that would read or trigger it says which of its units
// turned out to be the modem, and what the operator does instead.
#pragma once

#include <cstdint>
#include <string>

namespace vz {

extern const char* const kModemNotUsable;  // "modem can not be used"

enum class modem_role {
  selected,  // the device selected in the list
  peer,      // the unit at the window's beacon address
};

// "modem can not be used: " and the condition that refused, with the unit's address.
std::string modem_refusal_text(modem_role role, int32_t address);

}  // namespace vz
