#include "base/util/program_folder.h"

#include <cstdlib>
#include <mutex>

#include "wire/home_folder.h"

namespace vz {

namespace {

// What the folder's rule reads from the environment; the executable and its folder stay
// what they are for the whole run.
std::string environment_of_rule() {
  std::string key;
  for (const char* name : {"VODUDODUZ_HOME", "XDG_DATA_HOME", "HOME"}) {
    const char* v = std::getenv(name);
    key += v ? "1" + std::string(v) : std::string("0");
    key += '\0';
  }
  return key;
}

}  // namespace

// Asked many times a second (the clocks' checks, every log line): worked out, and the
// folder created, once for each environment the rule reads, not by looking at the
// executable and the file system every time.
std::string exe_folder() {
  static std::mutex m;
  static std::string known_for;
  static std::string known;
  const std::string key = environment_of_rule();
  std::lock_guard<std::mutex> l(m);
  if (known.empty() || key != known_for) {
    known = tessaro::home_folder("VODUDODUZ_HOME", "vodudoduz") + "/";
    known_for = key;
  }
  return known;
}

std::string program_file(const std::string& name) { return exe_folder() + name; }

}  // namespace vz
