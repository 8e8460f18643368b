/*
 * Passes port questions and commands straight to the library's exports and keeps no state of its
 * own. Where an export answers with a number used as a flag, any nonzero value becomes true.
 */
#include "devices/links/port_link.h"

#include "tessaro.h"

namespace vz {

// The empty name is the main port's channel.
bool tessaro_port::main_stream_active() { return is_serial_stream_active_name("") != 0; }

bool tessaro_port::udp_link_down_refused() { return robot_port_udp_link_down_refused() != 0; }

bool tessaro_port::port_opened() { return robot_port_opened() != 0; }

int32_t tessaro_port::modem_comport_num() { return get_modem_comport_num(); }

bool tessaro_port::single_exchange_pending() { return kv_single_exchange_pending() != 0; }

bool tessaro_port::single_exchange_cancel() { return kv_single_exchange_cancel() != 0; }

void tessaro_port::select_port_single_exchange(const std::array<uint8_t, 16>& name) {
  // Only the address of the 16 bytes goes over, not their length.
  kv_select_port_by_name_single_exchange(reinterpret_cast<const char*>(name.data()));
}

void tessaro_port::pause_stream_reader(const std::string& port, float tenths) {
  serial_stream_read_pause_4time_name(port.c_str(), tenths);
}

}  // namespace vz
