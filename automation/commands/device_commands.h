// The commands that act on one device of the network by its radio address: a new address
// by an ordinary radio-settings write (followed for 30 s on the modem's list when devices
// are told apart by CPU id), a restart, a new address for the unit with a given CPU id, the
// removal from the network, the Default settings applied and confirmed, and a fresh read of
// the IMU parameters.
#pragma once

#include <string>

namespace vz {

class command_dispatcher;
class trobot_vodudoduz_parameters;

// Who holds a radio address: the modem's list of routed devices (as the polling last read
// it) and the program's own record at that index.
bool address_holder_text(int address, std::string& text);

// Once per command-file tick while an address change is followed.
void setaddr_confirm_supervisor();
// Once per command-file tick while a Default apply waits for its confirmation.
void applydefaults_confirm_supervisor();
// Back to the start-up state (tests).
void device_commands_reset();

// "setaddr", "reset", "chaddr", "remove", "applydefaults", "imuread" and their supervisors.
void add_device_commands(command_dispatcher& d);

}  // namespace vz
