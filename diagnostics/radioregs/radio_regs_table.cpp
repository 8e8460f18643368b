/*
 * Builds the text grid of the register window, filled or blank, and flattens a grid into one
 * string. Both builders give the header plus one row per register, so either fits the same table.
 */
#include "diagnostics/radioregs/radio_regs_table.h"

#include <cstdio>

namespace vz {

namespace {
// The mask keeps the result at two digits, which fits the buffer with its terminator: 10 gives
// "0A".
std::string hex2(int n) {
  char t[4];
  std::snprintf(t, sizeof t, "%02X", n & 0xFF);
  return t;
}
const std::vector<std::string> kHeader = {"Address", "Value"};
}  // namespace

grid_rows radio_register_grid(const std::array<uint8_t, kRadioChipRegisters>& registers) {
  grid_rows rows{kHeader};
  for (int n = 0; n < kRadioChipRegisters; ++n) rows.push_back({hex2(n), hex2(registers[size_t(n)])});
  return rows;
}

grid_rows empty_radio_register_grid() {
  grid_rows rows{kHeader};
  rows.resize(kRadioChipRegisters + 1, {"", ""});
  return rows;
}

std::string grid_copy_text(const grid_rows& rows) {
  std::string out;
  for (const auto& row : rows) {
    for (size_t c = 0; c < row.size(); ++c) {
      if (c) out += '\t';
      out += row[c];
    }
    out += '\n';
  }
  return out;
}

}  // namespace vz
