/*
 * Reads device 0's rate rows and the port state afresh at each call, so nothing here needs
 * refreshing when devices come or go.
 */
#include "map/links/map_window_status_on_device_list.h"

#include "app/shell/port_connection.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "tessaro.h"

namespace vz {

location_rate_facts map_window_status_on_device_list::location_rates() {
  trobots_list* list = list_();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  // Both rows must exist before either value is read, so the caller gets default facts rather than
  // half a pair.
  if (!d0 || !list->modem_present() || !d0->rows.location_update_rate || !d0->rows.system_update_rate) return {};
  return {.present = true,
          .index = d0->rows.location_update_rate->value(),
          .actual_hz = d0->rows.system_update_rate->value()};
}

bool map_window_status_on_device_list::modem_link_seen() { return get_port_was_opened() != 0 || modem_via_udp(); }

}  // namespace vz
