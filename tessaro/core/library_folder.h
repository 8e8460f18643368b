// Where the library keeps its own files: $TESSARO_HOME when set, else the folder of the
// program that loaded the library.
#pragma once

#include <string>

namespace tessaro {

// Without a trailing '/'. Read on every call so that tests can point it elsewhere.
std::string library_folder();
// library_folder() + "/" + name.
std::string library_file(const std::string& name);
// Local date and time text used by the library's logs: "YYYY-MM-DD HH:MM:SS".
std::string local_date_time_text();

}  // namespace tessaro
