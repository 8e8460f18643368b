/*
 * Works out the answer in one pass from its inputs and keeps no state between calls. The checks
 * run in a fixed order: the unit on the port, the target's kind, the modem on the port, and last
 * the hubrex case, which can overrule the others. The box texts are built at the end from
 * whichever reason is left.
 */
#include "firmware/fw_group_update.h"

#include "base/device_helpers/device_type_helpers.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "tessaro.h"

namespace vz {

fw_group_update_answer fw_group_update_availability(const fw_group_update_inputs& in) {
  fw_group_update_answer a;
  const trobot_vodudoduz_parameters* target = in.target;
  if (!target) return a;
  a.evaluated = true;
  a.caption = "Update all similar beacons";
  const std::string name = device_display_name(target);
  // The unit on the port has no group behind it, whatever its kind.
  const bool on_port = target->is_device0() || target == in.device0;
  if (on_port) {
    a.reason = "unavailable for " + name +
               ": this is the device bound to the USB port - there is no group of similar devices behind it to update.";
  }
  // A newer beacon that sits on the port keeps the port reason set above and stays not offered.
  if (device_type_is_new_gen(target->type_code, target->variant)) {
    a.offered = !on_port;
  } else if (!on_port) {
    a.reason = "unavailable for " + name +
               ": group update exists for BEACONS only. This is a modem-class device, and modem-class devices are "
               "updated one at a time, on purpose.";
  }
  // Tested only while the box is still offered, so an earlier, more specific reason is not
  // overwritten.
  if (in.device0 && device_type_is_modem_hw27(in.device0->type_code) && a.offered) {
    a.reason = "unavailable: the modem on USB is a hw2.3/2.7 model, which cannot drive a group firmware update.";
    a.offered = false;
  }
  // Must stay after the other checks: it drops their reason and offers the box even behind a
  // hw2.3/2.7 modem.
  if (in.relay_mode && device_type_is_hubrex(target->type_code)) {
    a.reason.clear();
    a.caption = "Update all hubrexes";
    a.offered = true;
  }
  a.checked = a.offered && in.box_checked;
  // Here the reason is empty exactly when the box is offered, so it alone picks the wording.
  a.box_caption = a.caption + (a.reason.empty() ? "" : " - n/a here");
  a.hint = a.caption + (a.reason.empty() ? " - flashes every device of the same kind, one after another, with this "
                                           "same file."
                                         : " - " + a.reason);
  a.apply_default_hint = "After a successful update, write this device's DEFAULT settings back into it.";
  return a;
}

}  // namespace vz
