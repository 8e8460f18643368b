// The radio chip's raw register block as the register window shows it: a header row and
// one row per register with its index and value as two upper-case hexadecimal digits, and
// the whole grid as the text the copy button puts on the clipboard.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vz {

constexpr int kRadioChipRegisters = 64;

using grid_rows = std::vector<std::vector<std::string>>;

grid_rows radio_register_grid(const std::array<uint8_t, kRadioChipRegisters>& registers);
// The header row alone followed by empty register rows: what the window shows before any
// block was read.
grid_rows empty_radio_register_grid();
// Cells separated by tabs, rows by line breaks (every row ends with one).
std::string grid_copy_text(const grid_rows& rows);

}  // namespace vz
