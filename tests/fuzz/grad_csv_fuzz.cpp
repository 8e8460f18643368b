// Feeds arbitrary bytes as a measured distance gradient CSV. Whatever the input: the
// points come back sorted by distance, at most 255 of them are kept (more are refused and
// leave the calibration empty), the correction table holds at most 31 entries and its
// check sum covers exactly the count byte and those entries.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "devices/defaults/defaults_settings.h"
#include "wire/bytes.h"
#include "wire/crc16.h"
#include "tests/fuzz/scratch_folder.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// Every point its own entry, as many as the input gives (the loader must cut them).
class greedy_builder : public vz::grad_table_builder {
 public:
  std::vector<uint8_t> build(const std::vector<vz::tcal_line>& points) override {
    std::vector<uint8_t> t{uint8_t(points.size())};
    for (size_t i = 0; i < points.size(); ++i) t.insert(t.end(), 6, uint8_t(i));
    return t;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzzsupport::scratch_folder() + "grad.csv";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
  static greedy_builder builder;
  vz::tdefaults_settings loader;
  loader.grad_builder = &builder;
  vz::distance_calibration cal;
  const bool ok = loader.load_grad_csv(path, {cal.bytes.data(), &cal.points});
  const uint8_t* b = cal.bytes.data();
  check(b[vz::kCalPresent] == 1);
  check(b[vz::kCalCount] < vz::kCalEntryMax);
  check(tessaro::load_le<uint16_t>(b + vz::kCalChecksum) == tessaro::crc16(b + vz::kCalCount, 1 + 6 * b[vz::kCalCount]));
  check(cal.points.size() == b[vz::kCalRawCount]);
  if (!ok) check(cal.points.empty());
  for (size_t i = 1; i < cal.points.size(); ++i) check(!(cal.points[i].distance < cal.points[i - 1].distance));
  return 0;
}
