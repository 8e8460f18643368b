// The CSV export of the log-grid windows: the rows below the header, cells joined by ", ",
// each line cut at 255 characters, written to a file named by a prefix, the date stamp and
// a three-digit save counter.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vz {

std::string grid_csv_line(const std::string* cells, size_t count);

// Row 0 is the header and is left out.
template <size_t N>
std::string grid_csv_text(const std::vector<std::array<std::string, N>>& rows) {
  std::string text;
  for (size_t r = 1; r < rows.size(); ++r) text += grid_csv_line(rows[r].data(), N) + "\n";
  return text;
}

// Writes the text to folder + prefix + date + "_" + counter (three digits) + ".csv",
// replacing a file of that name; the counter grows only when the file was written whole.
// The file's path, or nothing with the reason in error.
std::optional<std::string> save_grid_csv(const std::string& folder, const std::string& prefix, const std::string& date,
                                         const std::string& text, uint32_t& counter, std::string& error);

}  // namespace vz
