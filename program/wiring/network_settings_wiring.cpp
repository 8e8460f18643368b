// The devices' network settings (Wi-Fi and UDP files, the super-map files) tell their
// outcomes in the map window's left messages list.
#include "program/wiring/network_settings_wiring.h"

#include "program/wiring/wiring.h"

namespace vz {

void wire_network_settings() {
  static network_messages_in_slot messages(map_window_checks());
  network_messages() = &messages;
}

}  // namespace vz
