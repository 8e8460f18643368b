// The wake-lease list of the settings and the place of each entry: every entry is trimmed
// and non-empty, and every place granted lies inside the data folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "map/control/wake_leases.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string setting(reinterpret_cast<const char*>(data), size);
  const std::string folder = "/tmp/vz_wake_lease_fuzz_home";
  for (const std::string& entry : vz::wake_lease_entries(setting)) {
    if (entry.empty() || entry.find(';') != std::string::npos) std::abort();
    if (static_cast<unsigned char>(entry.front()) < 33 || static_cast<unsigned char>(entry.back()) < 33) std::abort();
    std::string path, reason;
    if (vz::wake_lease_target(folder, entry, path, reason) && path.rfind(folder + "/", 0) != 0) std::abort();
  }
  return 0;
}
