/*
 * Takes the request and failure counters from one routed-device block and hands the same pair
 * first, when asked, to the device record and then to the radio statistics window.
 */
#include "devices/blocks/radio_counters.h"

#include "devices/checks/check_helpers.h"
#include "devices/links/radio_stats_link.h"
#include "devices/params/radio_register_rows.h"
#include "devices/records/device_record.h"
#include "devices/records/rssi_rows.h"

namespace vz {

namespace {

// An absent row and a row without data both give -250.
int32_t row_dbm(const tvodudoduz_parameter_int* row) { return row && !row->no_data ? row->value() : kNoRssi; }

}  // namespace

void take_routed_counters(trobot_vodudoduz_parameters& d, const routed_device_params& block, bool note_in_record) {
  const uint32_t requests = routed_request_counter(block), fails = routed_fail_counter(block);
  if (note_in_record) d.note_routed_counters(requests, fails);
  radio_stats()->device_counters(uint8_t(checks::address_row(d)), requests, fails, row_dbm(d.rows.rssi),
                                 row_dbm(d.rows.rssi_to));
}

}  // namespace vz
