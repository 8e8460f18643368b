// Arbitrary text as the map's ranges file (one pair a line, "first,second,a,b"). Whatever
// the text: the reader never throws, each line is either taken or refused with its number,
// and the pairs taken, written out again, read back as the same pairs with nothing refused
// (but for a device paired with itself, which the reader takes and the writer leaves out).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "map/data/range_matrix.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool same(const vz::range_pair_setting& a, const vz::range_pair_setting& b) {
  return a.first == b.first && a.first_sub == b.first_sub && a.second == b.second && a.second_sub == b.second_sub &&
         a.use == b.use && a.frozen == b.frozen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const vz::ranges_file_content first = vz::parse_ranges_text(text);
  for (const vz::ranges_file_problem& p : first.refused) check(p.line >= 0 && !p.reason.empty());
  std::vector<vz::range_pair_setting> pairs;
  for (const vz::range_pair_setting& r : first.records)
    if (r.first != r.second || r.first_sub != r.second_sub) pairs.push_back(r);
  const vz::ranges_file_content again = vz::parse_ranges_text(vz::format_ranges_text(first.records));
  check(again.refused.empty() && again.records.size() == pairs.size());
  for (size_t i = 0; i < pairs.size(); ++i) check(same(again.records[i], pairs[i]));
  return 0;
}
