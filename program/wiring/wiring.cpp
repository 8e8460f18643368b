#include "program/wiring/wiring.h"

namespace vz {

void wire_program() {
  wire_port_connection();
  wire_shell_periphery();
}

}  // namespace vz
