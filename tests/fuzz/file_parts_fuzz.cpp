// The parts of a log to play and of a mobile-beacon list: whatever the bytes, every part
// carries at most 120 data bytes, the parts count themselves, and what does not fit
// refuses the whole file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "devices/blocks/file_parts.h"

namespace {

void check(const std::vector<filet_item>& parts) {
  for (size_t k = 0; k < parts.size(); ++k)
    if (parts[k].length > 120 || parts[k].part != k || parts[k].parts != parts.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<filet_item> parts;
  std::string error;
  if (vz::line_file_parts(std::string(reinterpret_cast<const char*>(data), size), parts, error))
    check(parts);
  else if (!parts.empty() || error.empty())
    std::abort();
  // The same bytes as log records, padded to whole records.
  std::vector<uint8_t> log(data, data + size);
  log.resize((size / vz::kLogRecordBytes + 1) * vz::kLogRecordBytes);
  if (vz::log_file_parts(log, parts, error))
    check(parts);
  else if (!parts.empty() || error.empty())
    std::abort();
  return 0;
}
