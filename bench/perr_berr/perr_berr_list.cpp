/*
 * Carries out the BER/PER test's requests on device 0 of a device list. The device is looked up
 * anew in each call that concerns it, so no device pointer is kept between calls, and a missing
 * list or device gives false, 0 or no action. The type code decides which row holds the packet
 * size and which block is written.
 */
#include "bench/perr_berr/perr_berr_list.h"

#include "base/device_helpers/device_type_helpers.h"
#include "base/util/date_time.h"
#include "base/util/program_folder.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/ultrasound_block.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

namespace vz {

namespace {

// The row the packet size travels in: a modem's tracking quality threshold, any other
// unit's receiver amplifier.
tvodudoduz_parameter_int* packet_size_row_of(trobot_vodudoduz_parameters& d) {
  return device_type_is_modem_or_tarnex(d.type_code) ? d.rows.tracking_quality_threshold : d.rows.receiver_amplifier;
}

}  // namespace

// A list given at construction wins; otherwise robots_list() is asked each time, so a list that
// appears later is picked up.
trobots_list* perr_berr_list_devices::list() const { return list_ ? list_ : robots_list(); }

trobot_vodudoduz_parameters* perr_berr_list_devices::device0() const {
  trobots_list* l = list();
  return l ? l->device0() : nullptr;
}

bool perr_berr_list_devices::list_exists() { return list() != nullptr; }

bool perr_berr_list_devices::device0_active() {
  const trobot_vodudoduz_parameters* d = device0();
  return d && d->active;
}

// True for a tarnex as well; device0_tarnex() tells the two apart.
bool perr_berr_list_devices::device0_modem() {
  const trobot_vodudoduz_parameters* d = device0();
  return d && device_type_is_modem_or_tarnex(d->type_code);
}

bool perr_berr_list_devices::device0_tarnex() {
  const trobot_vodudoduz_parameters* d = device0();
  return d && device_type_is_tarnex(d->type_code);
}

int32_t perr_berr_list_devices::packet_size_row() {
  trobot_vodudoduz_parameters* d = device0();
  const tvodudoduz_parameter_int* row = d ? packet_size_row_of(*d) : nullptr;
  return row ? row->value() : 0;
}

bool perr_berr_list_devices::packet_size_write_pending() {
  trobot_vodudoduz_parameters* d = device0();
  const tvodudoduz_parameter_int* row = d ? packet_size_row_of(*d) : nullptr;
  return row && row->pending_write();
}

void perr_berr_list_devices::write_packet_size(int32_t size) {
  trobot_vodudoduz_parameters* d = device0();
  tvodudoduz_parameter_int* row = d ? packet_size_row_of(*d) : nullptr;
  if (!row) return;
  // The write calls below receive the device record and not the size, so the row must hold the new
  // value first.
  row->set_value(size);
  if (device_type_is_modem_or_tarnex(d->type_code)) write_router_params(*d, false, false);
  else write_ultrasound_params(*d);
}

void perr_berr_list_devices::write_router_block() {
  // The type is not checked here; timer_tick() asks device0_modem() before calling.
  if (trobot_vodudoduz_parameters* d = device0()) write_router_params(*d, false, false);
}

void perr_berr_list_devices::clear_counters() {
  trobot_vodudoduz_parameters* d = device0();
  if (!d) return;
  if (device_type_is_modem_or_tarnex(d->type_code)) erase_map(*d, false, 0, nullptr, 0);
  else send_zero_imu(*d);
}

double perr_berr_list_devices::now() { return now_local_days(); }

// The vz:: prefix is needed: the bare name would find this member and call itself without end.
std::string perr_berr_list_devices::program_file(const std::string& name) { return vz::program_file(name); }

}  // namespace vz
