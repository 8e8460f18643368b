#include "automation/links/port_units_notices_on_usb_ports.h"

#include "automation/commands/usb_ports.h"
#include "base/util/colors.h"
#include "devices/links/device_links.h"
#include "devices/links/map_links.h"
#include "live/trackers/device_health.h"

namespace vz {

namespace {
// Shown for as long as the program runs, until the units no longer share an address.
constexpr int kUntilWithdrawn = 100500000;
}  // namespace

void port_units_notices_on_usb_ports::duplicates_message(const std::string& text) {
  device_links().map_view->info_message(text, text.empty() ? 0 : kUntilWithdrawn, kColourRed);
}

void port_units_notices_on_usb_ports::unit_came_back() { reset_tracking().on_usb_units_refreshed(); }

bool port_units_notices_on_usb_ports::main_port_latched() { return port_bound_by_operator(); }

}  // namespace vz
