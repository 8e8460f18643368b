// The CSV twin of a test-results workbook: one line per unit, no title line, each field
// followed by a comma, lines ended by CR LF; a unit's line holds a value and a colour
// (decimal) per stored row, and its third field is the unit's id.
//
// A field that holds a comma, a double quote or a line break is quoted (quotes doubled),
// and a field a spreadsheet would take for a formula (its first character = + - @, after
// any apostrophes) gets one more apostrophe in front, which reading takes off again. The
// reader takes such lines and the plain ones the older program wrote; a line it cannot
// make sense of is kept as it stands, counted, and never taken for a unit's line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vz {

struct twin_line {
  std::vector<std::string> fields;
  bool malformed = false;
  std::string raw;  // a malformed line's text, written back unchanged
};

struct twin_file {
  std::vector<twin_line> lines;
  int32_t malformed = 0;
};

constexpr size_t kTwinFieldMax = 255;

// Splits the file's text into lines and fields. A plain line's last character (the comma
// that ends its last field) belongs to no field; fields are cut at kTwinFieldMax.
twin_file parse_twin(const std::string& text);
// One line with its CR LF (a malformed line as it was read).
std::string format_twin_line(const twin_line& line);
std::string format_twin(const twin_file& file);
// A field as the file holds it (quoted and neutralised where needed), without its comma.
std::string twin_field(const std::string& value);

// The index of the first well-formed line with at least three fields whose field 2 is the
// key (or empty, when empty_matches); -1 when there is none.
int32_t find_twin_line(const twin_file& file, const std::string& key, bool empty_matches);

}  // namespace vz
