// Program-wide initialisation of the shell's services, in the order their users rely on:
// build profile, action timers, busy lists and message router, global state (with the
// library check and subscriber 28), modifier keys (subscriber 3), string table, message
// slots, actions log, events log (subscriber 9) and, last, the devices monitor (subscriber 1).
#pragma once

#include "base/state/global_state.h"

namespace vz {

void init_shell_services(const api_version_query& query);

}  // namespace vz
