/*
 * Turns one grid row into a line of text and saves finished text under a numbered file name,
 * reporting file failures through error.
 */
#include "base/util/grid_csv.h"

#include <fstream>

#include "base/util/text_format.h"

namespace vz {

std::string grid_csv_line(const std::string* cells, size_t count) {
  constexpr size_t kCut = 255;
  std::string line = count > 0 ? cells[0] : std::string();
  for (size_t c = 1; c < count; ++c) line += ", " + cells[c];
  if (line.size() > kCut) line.resize(kCut);
  return line;
}

std::optional<std::string> save_grid_csv(const std::string& folder, const std::string& prefix, const std::string& date,
                                         const std::string& text, uint32_t& counter, std::string& error) {
  const std::string path = folder + prefix + date + "_" + int_to_str_pad3(int(counter)) + ".csv";
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) {
    error = "Cannot create " + path;
    return std::nullopt;
  }
  file.write(text.data(), std::streamsize(text.size()));
  // Closing before the test flushes the buffered bytes, so a disk that fills up late still shows
  // as an error and the counter stays put.
  file.close();
  if (!file) {
    error = "Cannot write " + path;
    return std::nullopt;
  }
  ++counter;
  return path;
}

}  // namespace vz
