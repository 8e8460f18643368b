// The twin guard: beacons older than firmware 8 can hold a radio address a newer unit should
// own. They are expelled from the network (at most once per 150 s) and taken out of the
// submaps, and after a modem restart the registration race is run again with a sleep and a
// wake broadcast so that the newer unit wins. The same supervisor issues the modem restart a
// map freeze schedules. And the wake latency: after a wake broadcast, how long each sleeping
// device took to wake. GUI thread.
#pragma once

#include <string>

namespace vz {

class command_dispatcher;

void twin_guard_supervisor();
void wake_latency_supervisor();
// Right after a wake broadcast: the sleeping devices are marked and the tracking armed.
void wake_latency_snapshot();
// The map freeze's modem restart, 10 s after the call; cancelled by a freeze without restart.
void twin_guard_schedule_freeze_restart();
void twin_guard_cancel_freeze_restart();
bool twin_guard_freeze_restart_pending();
// What the freeze's restart set for the return to the main modem.
struct freeze_rebind {
  std::string port_name;  // "COM" + the modem's port number
  double window_end = 0;  // mono seconds; 0 none
  double first_rebind = 0;
};
// The return supervisor ends the window once the main modem is back.
freeze_rebind& twin_guard_freeze_rebind();

// Device 0 is a modem and not an RHU.
bool main_modem_bound();
// A unit on its own USB port with this port name that is known and not a main modem.
bool port_is_known_unit(const std::string& port);

// Forgets the guard's and the tracking's state (tests).
void twin_guard_reset();
// Both supervisors in their slots.
void add_twin_guard_supervisors(command_dispatcher& d);

}  // namespace vz
