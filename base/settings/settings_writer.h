// The program's writes of the settings file, and what the operator hears of its troubles.
// A write that fails (a full disk, a folder made read-only) must not end the program from
// inside a menu click or a timer: it is logged to the events log, the operator is told
// once (again only after a write has gone through), and the program goes on with the
// settings it holds.
#pragma once

#include <string>

namespace vz {

struct global_params;

// Where the settings tell the operator that their file could not be read or written. The
// wiring plugs the shell's notice in; without one the events log has the line only.
class settings_notice {
 public:
  virtual ~settings_notice() = default;
  virtual void tell(const std::string& text) = 0;
};
void plug_settings_notice(settings_notice* notice);

// Writes the program's settings to its file; true when the file was written.
bool write_settings_file();
// The same for a given object and file.
bool write_settings_file(const global_params& p, const std::string& path);

// The operator hears of a settings problem (and the events log gets the line).
void tell_settings_problem(const std::string& text);

// A settings file written and renamed whose flush to disk failed afterwards, told from the
// flushing thread: the operator hears of it on the GUI thread as of a failed write.
void settings_flush_failed(const std::string& what);

// At start-up: true when the program folder takes files. When it does not, the operator
// is told once that settings and logs will not be saved; the failed writes that follow
// are only logged.
bool check_program_folder_writable();

}  // namespace vz
