/*
 * Joins a shared opening to an ending chosen by the role: peer names the beacon address, otherwise
 * the selected device is named, so address 7 reads as "N7".
 */
#include "diagnostics/refusals/modem_refusal.h"

namespace vz {

const char* const kModemNotUsable = "modem can not be used";

std::string modem_refusal_text(modem_role role, int32_t address) {
  const std::string a = std::to_string(address);
  if (role == modem_role::peer)
    return std::string(kModemNotUsable) + ": the beacon address " + a +
           " is the modem's, which sends and hears no ultrasound - enter a beacon's address";
  return std::string(kModemNotUsable) + ": the selected device N" + a +
         " is the modem, which has no ultrasound receiver - select a beacon in the device list";
}

}  // namespace vz
