// The shell's writes of the settings file. A write that fails (a full disk, a folder made
// read-only) must not end the program from inside a menu click or a timer: it is logged
// to the events log and the program goes on with the settings it holds.
#pragma once

namespace vz {

// True when the file was written.
bool write_settings_file();

}  // namespace vz
