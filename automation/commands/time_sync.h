// The modem's clock set from the PC: by the parameter panel's Time-sync button, and again by
// itself whenever the modem's stream shows a clock counting from its reset; each write is
// confirmed (or not) from the modem's next time stamps. GUI thread.
#pragma once

namespace vz {

class command_dispatcher;

// The panel's Time-sync button.
void time_sync_button();
// The two supervisors of the command-file tick.
void modem_restart_supervisor();
void time_sync_confirm_supervisor();
// Forgets pending writes and retries (a new run, tests).
void time_sync_reset();

// Plugs both supervisors in their slots.
void add_time_sync_supervisors(command_dispatcher& d);

}  // namespace vz
