/*
 * Checks whether a block operation may go ahead: link_ready needs an open port and a known version
 * on device 0 of the program's list, whichever list the record itself belongs to.
 */
#include "devices/blocks/network_gates.h"

#include "base/device_helpers/device_type_helpers.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

namespace vz::netgate {

bool port_open() { return device_links().port->port_opened(); }

trobots_list* list_of(const trobot_vodudoduz_parameters& d) { return d.owner ? d.owner : robots_list(); }

bool modem_version_known() {
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  return d0 && d0->version_known;
}

bool link_ready() { return port_open() && modem_version_known(); }

bool is_device0_record(const trobot_vodudoduz_parameters& d) {
  trobots_list* list = list_of(d);
  // Compares the object itself, so a copy of device 0's record does not pass.
  return list && list->device0() == &d;
}

std::string cpu_text(const trobot_vodudoduz_parameters& d) { return uid_short_hex(d.cpu_id.data()); }

}  // namespace vz::netgate
