/*
 * Finds the one connected device a flash command may write to, by processor id, port or role. The
 * search walks the active devices once, collecting a description of each and counting the matches.
 * It hands out a device only when exactly one matches; otherwise the caller gets a null pointer
 * and a reason listing the candidates. The role lookup is the same search with a fixed kind.
 */
#include "automation/commands/flash_targets.h"

#include <cctype>

#include "base/device_helpers/device_type_helpers.h"
#include "devices/blocks/network_gates.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/async_items.h"

namespace vz {

namespace {

std::string upper(std::string text) {
  // The cast is needed because toupper is undefined for negative char values, which non-ASCII
  // bytes can be.
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool same_text_ignoring_case(const std::string& a, const std::string& b) { return upper(a) == upper(b); }

// Any kind other than cpu and port is treated as a role, and the role must be written "main" or
// "rhu" in lower case.
bool target_matches(const trobot_vodudoduz_parameters& d, const std::string& kind, const std::string& value) {
  if (kind == "cpu") return hex_digits_equal(netgate::cpu_text(d), value);
  if (kind == "port") {
    const std::string port = device_port_name(&d);
    // A device without a port name never matches, not even an empty value.
    return !port.empty() && same_text_ignoring_case(port, value);
  }
  // These two type codes rule out a match by role, while cpu and port can still find such a
  // device.
  if (d.type_code == 0 || d.type_code == 255) return false;
  return value == "main" ? device_is_plain_modem(d) : value == "rhu" && device_is_rhu(&d);
}

}  // namespace

// dynamic_cast also succeeds for classes derived from the one tested, so a derived class must be
// asked for before its base or its own name would never be returned.
const char* device_record_class_name(const trobot_vodudoduz_parameters& d) {
  if (dynamic_cast<const trobot_vodudoduz_parameters_ext_usb*>(&d))
    return "trobot_vodudoduz_parameters_ext_usb";
  if (dynamic_cast<const trobot_vodudoduz_parameters_ext_rhr*>(&d))
    return "trobot_vodudoduz_parameters_ext_rhr";
  if (dynamic_cast<const trobot_vodudoduz_parameters_ext*>(&d)) return "trobot_vodudoduz_parameters_ext";
  if (dynamic_cast<const trobot_vodudoduz_parameters_robot*>(&d)) return "trobot_vodudoduz_parameters_robot";
  return "trobot_vodudoduz_parameters";
}

std::string flash_target_text(const trobot_vodudoduz_parameters& d) {
  std::string text = device_display_name(&d);
  const std::string cpu = netgate::cpu_text(d);
  if (!cpu.empty()) text += " cpu=" + cpu;
  if (const std::string port = device_port_name(&d); !port.empty()) text += " port=" + port;
  return text;
}

// On success device points at the list's own record, not a copy, and reason is left untouched.
bool flash_target_find(const std::string& kind, const std::string& value,
                       trobot_vodudoduz_parameters*& device, std::string& reason) {
  device = nullptr;
  trobots_list* list = robots_list();
  if (!list || !list->device0()) {
    reason = "no devices are connected";
    return false;
  }
  std::string addressable, matches;
  int count = 0;
  trobot_vodudoduz_parameters* first = nullptr;
  list->for_each_device([&](trobot_vodudoduz_parameters& d) {
    if (!d.active) return;
    const std::string text = flash_target_text(d);
    // Gathered before the match test, so a failed search can show what could have been named
    // instead.
    addressable += (addressable.empty() ? "" : "; ") + text;
    if (!target_matches(d, kind, value)) return;
    matches += (matches.empty() ? "" : "; ") + text;
    if (count++ == 0) first = &d;
  });
  if (count == 1) {
    device = first;
    return true;
  }
  // With two devices matching role "main", count is 2, both are listed in the reason and device
  // stays null, so nothing is picked by list order.
  if (count > 1) {
    reason =
        "the target is AMBIGUOUS - " + std::to_string(count) + " devices match " +
        (kind == "role" ? "role " + upper(value) : kind + "=" + value) + ": " + matches +
        " - refusing to guess which one to write. Name ONE unit explicitly: flashmodem cpu=<cpuid> <hex>";
    return false;
  }
  reason = (kind == "role" ? "no " + upper(value) + " is present"
                           : "no device with " + kind + "=" + value + " is present") +
           (addressable.empty() ? std::string(" - no identified device at all is connected")
                                : " - addressable now: " + addressable);
  return false;
}

bool flash_target_by_role(const std::string& role, trobot_vodudoduz_parameters*& device,
                          std::string& reason) {
  return flash_target_find("role", role, device, reason);
}

}  // namespace vz
