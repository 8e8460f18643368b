// Feeds arbitrary text to the map tools' two small file readers: as a device configuration
// file, the records must walk back over the whole buffer (name, 0, type 1, four value bytes,
// a value that is a finite float); as a .ccl file, the calibration content must be the
// format byte 0, a pair count of at most eleven and sixteen bytes per pair.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "map/files/abs_calibration.h"
#include "map/files/config_file_user.h"
#include "tests/fuzz/scratch_folder.h"

namespace {

std::string scratch_file() { return fuzzsupport::scratch_folder() + "tool_file"; }

void check_records(const std::vector<uint8_t>& b) {
  size_t at = 0;
  while (at < b.size()) {
    size_t end = at;
    while (end < b.size() && b[end] != 0) ++end;
    if (end - at > 255 || end + 6 > b.size() || b[end + 1] != 1) std::abort();
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= uint32_t(b[end + 2 + size_t(i)]) << (8 * i);
    if (!std::isfinite(std::bit_cast<float>(bits))) std::abort();
    at = end + 6;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::freopen("/dev/null", "w", stdout);  // the readers report each number they refuse there
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = scratch_file();
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), long(size));
  vz::tconfig_file_user config;
  if (!config.load(path)) std::abort();
  check_records(config.buffer());
  const vz::tcoord_cal_array content = vz::read_ccl_file(path);
  if (content.size() < 2 || content[0] != 0 || content[1] > 11 || content.size() != 2 + 16 * size_t(content[1]))
    std::abort();
  return 0;
}
