// Secrets the program needs but never writes (a broker password): each in a file of its own
// beside the program, which only its owner may read, as ssh and libpq ask of their key and
// password files. The settings file, the logs and the windows never hold them.
#pragma once

#include <string>

namespace vz {

struct secret_read {
  std::string value;    // the file's first line; empty when refused or absent
  std::string problem;  // why a present file was refused; empty otherwise
};

// A file that others than its owner may read or write is refused, as is one that is not a
// regular file.
secret_read read_secret_file(const std::string& path);

}  // namespace vz
