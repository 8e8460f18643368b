// Intel HEX records, line by line, into the firmware image: whatever the lines say, every
// filled range lies inside the 4 MiB window, no range is empty or backwards, the range
// count stays within the table, and a refusal always says why and ends the section.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "firmware/fw_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static vz::fw_image image;
  image.reset();
  vz::fw_hex_parser parser(image);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  bool appended = false;
  bool first = true;
  int32_t line_number = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t stop = text.find('\n', pos);
    if (stop == std::string_view::npos) stop = text.size();
    const std::string_view line = text.substr(pos, std::min<size_t>(stop - pos, 255));
    pos = stop + 1;
    bool end = false;
    const bool ok = appended ? parser.appended_line_parse(line, end, ++line_number, first)
                             : parser.line_parse(line, end, ++line_number);
    if (!ok && (!end || parser.refusal().empty())) std::abort();
    if (!ok) break;
    if (end) {
      if (appended) break;
      appended = true;  // the rest goes through the appended section's parser
    }
  }
  if (image.range_count() < 1 || image.range_count() > vz::kFwRangesInUse + 1) std::abort();
  for (const vz::fw_range& r : image.filled_ranges()) {
    if (r.start < 0 || r.start >= r.end || r.end > vz::kFwImageSize) std::abort();
  }
  if (image.appended_size() < 0 || image.appended_size() > vz::kFwImageSize) std::abort();
  return 0;
}
