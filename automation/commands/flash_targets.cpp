#include "automation/commands/flash_targets.h"

#include <cctype>

#include "devices/blocks/network_gates.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

namespace vz {

namespace {

std::string upper(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool has_role(const trobot_vodudoduz_parameters& d, const std::string& role) {
  if (d.type_code == 0 || d.type_code == 255) return false;
  return role == "main" ? device_is_plain_modem(d) : role == "rhu" && device_is_rhu(&d);
}

}  // namespace

std::string flash_target_text(const trobot_vodudoduz_parameters& d) {
  std::string text = device_display_name(&d);
  const std::string cpu = netgate::cpu_text(d);
  if (!cpu.empty()) text += " cpu=" + cpu;
  if (const auto* usb = dynamic_cast<const trobot_vodudoduz_parameters_ext_usb*>(&d); usb && !usb->port_name.empty())
    text += " port=" + usb->port_name;
  return text;
}

bool flash_target_by_role(const std::string& role, trobot_vodudoduz_parameters*& device, std::string& reason) {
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
    addressable += (addressable.empty() ? "" : "; ") + text;
    if (!has_role(d, role)) return;
    matches += (matches.empty() ? "" : "; ") + text;
    if (count++ == 0) first = &d;
  });
  if (count == 1) {
    device = first;
    return true;
  }
  if (count > 1) {
    reason = "the target is AMBIGUOUS - " + std::to_string(count) + " devices match role " + upper(role) + ": " +
             matches + " - refusing to guess which one to write. Name ONE unit explicitly: flashmodem cpu=<cpuid> <hex>";
    return false;
  }
  reason = "no " + upper(role) + " is present" +
           (addressable.empty() ? std::string(" - no identified device at all is connected")
                                : " - addressable now: " + addressable);
  return false;
}

}  // namespace vz
