#include "program/wiring/wiring.h"

#include "base/state/stand_ins.h"

namespace vz {

void wire_program() {
  wire_port_connection();
  wire_shell_periphery();
  wire_devices();
  // Every link still served by a stand-in is named once in the events log.
  log_stand_ins();
}

}  // namespace vz
