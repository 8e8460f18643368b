// The folder a program keeps its files in, by the rule the program and the library share:
// the folder its environment variable names when set, else the executable's folder when
// that is writable (a copy run from where it was built or unpacked), else the user's data
// folder $XDG_DATA_HOME/<name> (~/.local/share/<name>) for an installed, read-only copy.
#pragma once

#include <string>

namespace tessaro {

// What the rule looks at.
struct home_folder_facts {
  std::string variable;       // the environment variable's value; empty when unset
  std::string exe_folder;     // the executable's folder; empty when unknown
  bool exe_folder_writable = false;
  std::string xdg_data_home;  // empty when unset
  std::string user_home;      // $HOME; empty when unset
};

// The folder the rule picks for a program called `name`, without a trailing '/'.
std::string home_folder_by_rule(const home_folder_facts& facts, const std::string& name);

// The rule on this process: `variable` (may be null) and the running executable. The
// folder is created when missing.
std::string home_folder(const char* variable, const std::string& name);

// The running executable's file name ("vodudoduz"), or empty.
std::string executable_name();

}  // namespace tessaro
