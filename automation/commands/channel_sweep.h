// The channel sweep: the modem walks a range of channels, one per dwell, until the wanted
// device registers with it again; the device is then reset so that it reboots onto its own
// channel, and the modem returns to the channel it started from. Also the note of the last
// device the modem reported registered again, which the profile scan reads too. GUI thread.
#pragma once

#include <string>

namespace vz {

class command_dispatcher;

// The last device the modem reported registered again, and when (mono seconds; 0 none).
struct reregistration_note {
  int address = -1;
  double time = 0;
};
const reregistration_note& last_reregistration();
void note_reregistration(int address);
void clear_reregistration();

bool sweep_running();
// One step of a running sweep (the supervisor of the command-file tick).
void sweep_supervisor();
// Ends a running sweep: the modem goes back to its home channel.
void sweep_end(const std::string& text);
// The program closes: a running sweep ends and sends the modem home first.
void sweep_close();

// "sweep" and "sweepstop", and the supervisor in its slot.
void add_channel_sweep_commands(command_dispatcher& d);

}  // namespace vz
