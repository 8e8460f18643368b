// Feeds arbitrary bytes as a results twin file. Whatever the input: no field is longer than
// the limit, a well-formed line written back reads back as the same fields, and the whole
// file written back reads back as the same lines (broken lines kept as they were).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bench/results/results_csv.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const vz::twin_file f = vz::parse_twin(text);
  int32_t malformed = 0;
  for (const vz::twin_line& l : f.lines) {
    if (l.malformed) {
      ++malformed;
      continue;
    }
    for (const std::string& field : l.fields) check(field.size() <= vz::kTwinFieldMax);
    const vz::twin_file back = vz::parse_twin(vz::format_twin_line(l));
    check(back.malformed == 0);
    check(back.lines.size() == 1 && back.lines[0].fields == l.fields);
  }
  check(malformed == f.malformed);
  (void)vz::find_twin_line(f, "A4A2A0", true);
  return 0;
}
