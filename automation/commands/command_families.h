// The families of commands, each in a file of its own under commands/, plug their
// handlers into the dispatcher by the words of their rows. A new family:
//   1. writes automation/commands/<family>_commands.cpp with
//      void add_<family>_commands(command_dispatcher& d) that calls
//      d.set_handler("<word>", handler) for each word of its rows (the word without the
//      trailing blank, as command_key gives it); a handler gets the line as written and
//      answers through write_command_result;
//   2. declares that function below and calls it from add_command_families;
//   3. plugs its supervisors, if it has any, with set_supervisor (command_file_unit.h).
#pragma once

namespace vz {

class command_dispatcher;

// "status" and "help".
void add_report_commands(command_dispatcher& d);

// "flashexpect", "flashstatus", "bootwindow" and the flash-operation watchdog
// (flash_status.h).
void add_flash_status_commands(command_dispatcher& d);

// "setaddr", "reset", "chaddr", "remove", "applydefaults", "imuread" and their supervisors
// (device_commands.h).
void add_device_commands(command_dispatcher& d);

// "flash" (flash_targets.h).
void add_flash_commands(command_dispatcher& d);

// Every family this build has.
void add_command_families(command_dispatcher& d);

// The program's own summary of the commands, the answer of "help".
const char* help_text();

}  // namespace vz
