/*
 * Checks a file's type and permission bits before reading its first line.
 */
#include "base/util/secret_file.h"

#include <sys/stat.h>

#include <fstream>

namespace vz {

secret_read read_secret_file(const std::string& path) {
  secret_read r;
  struct stat st {};
  // A failed stat leaves both fields empty, so it reads as absent, not refused.
  if (::stat(path.c_str(), &st) != 0) return r;
  if (!S_ISREG(st.st_mode)) {
    r.problem = path + " is not a regular file";
    return r;
  }
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    r.problem = path + " may be read or written by others than its owner (chmod 600 it)";
    return r;
  }
  std::ifstream in(path);
  std::getline(in, r.value);
  // getline keeps the carriage return of a CRLF line end.
  if (!r.value.empty() && r.value.back() == '\r') r.value.pop_back();
  return r;
}

}  // namespace vz
