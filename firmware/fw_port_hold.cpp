/*
 * Remembers the single port a firmware write holds as one trimmed name, which the queries compare
 * against or hand out.
 */
#include "firmware/fw_port_hold.h"

#include "base/settings/settings_readers.h"
#include "base/util/text_format.h"

namespace vz {

namespace {
// Held exactly while the name is not empty.
std::string& held_name() {
  static std::string name;
  return name;
}
}  // namespace

void fw_port_hold_begin(const std::string& port_name) {
  const std::string_view name = trim_below_33(port_name);
  if (name.empty()) return;
  // The view points into the caller's string, so the record keeps its own copy.
  held_name() = std::string(name);
}

void fw_port_hold_end() { held_name().clear(); }

bool fw_port_hold_is_port(const std::string& port_name) {
  const std::string_view name = trim_below_33(port_name);
  return fw_port_hold_active() && !name.empty() && equal_ignoring_ascii_case(name, held_name());
}

bool fw_port_hold_active() { return !held_name().empty(); }

std::string fw_port_hold_port_name() { return held_name(); }

}  // namespace vz
