// Where the library keeps its own files: $TESSARO_HOME when set, else the folder the host
// program named (set_host_program_folder), else the folder rule the program follows: the
// executable's folder when writable, else $XDG_DATA_HOME/<executable's name>.
#pragma once

#include <string>

namespace tessaro {

// Without a trailing '/'; created when missing. Read on every call so that tests can point
// it elsewhere.
std::string library_folder();
// The host program's folder; empty forgets it.
void set_host_folder(const std::string& folder);
// library_folder() + "/" + name.
std::string library_file(const std::string& name);
// Local date and time text used by the library's logs: "YYYY-MM-DD HH:MM:SS".
std::string local_date_time_text();

}  // namespace tessaro
