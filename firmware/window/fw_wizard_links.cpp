#include "firmware/window/fw_wizard_links.h"

#include "firmware/firmware_verification.h"

namespace vz {

fw_msg_look fw_wizard_services_stand_in::msg_look(const QFont&, int, const QFont&, int) {
  fw_msg_look look;
  look.banner = fw_confirm_banner();
  return look;
}

fw_wizard_services*& fw_wizard_links() {
  static fw_wizard_services* link = &shared_stand_in<fw_wizard_services_stand_in>();
  return link;
}

}  // namespace vz
