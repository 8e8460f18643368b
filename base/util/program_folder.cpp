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
// Never destroyed: objects that outlive this one at exit (loggers, flushers) still ask for it.
std::string exe_folder() {
  struct known_folder {
    std::mutex m;
    std::string known_for;
    std::string known;
  };
  static known_folder* const f = new known_folder;
  const std::string key = environment_of_rule();
  std::lock_guard<std::mutex> l(f->m);
  if (f->known.empty() || key != f->known_for) {
    f->known = tessaro::home_folder("VODUDODUZ_HOME", "vodudoduz") + "/";
    f->known_for = key;
  }
  return f->known;
}

std::string program_file(const std::string& name) { return exe_folder() + name; }

}  // namespace vz
