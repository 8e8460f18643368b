// The one worksheet of a test-results workbook, kept whole in memory and read from and
// written to an .xlsx file: the cell texts with what the benches give them (text format,
// a border, a fill colour, a bold or coloured font). Colours are 0x00BBGGRR as everywhere
// in the program; the file holds them as ARGB.
//
// Reading takes the first worksheet of any .xlsx (the shared strings, inline strings and
// plain values, the fills, fonts and borders of the cell styles) and never reads past what
// the file holds, however it is broken. Saving writes a fresh file beside the target and
// renames it over the target, so a failed save leaves the old workbook as it was.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "base/util/colors.h"

namespace vz {

// Border weights of the benches: 1 hairline, 2 thin, 3 medium, 4 thick; 0 none.
struct sheet_border {
  int32_t weight = 0;
  color_t colour = 0;
  bool operator==(const sheet_border&) const = default;
};

struct sheet_cell {
  std::string text;
  std::optional<color_t> fill;         // none: no fill (reads as white)
  std::optional<color_t> font_colour;  // none: the automatic (black) font
  bool bold = false;
  bool text_format = false;            // number format "@"
  sheet_border border;
};

class tworkbook_sheet {
 public:
  static constexpr color_t kNoFill = 0xFFFFFF;  // what an unfilled cell's colour reads as
  // Limits of what a file may make the reader hold.
  static constexpr int32_t kMaxRow = 1048576, kMaxColumn = 16384;
  static constexpr size_t kMaxPartBytes = 64u << 20;

  // Reads the first worksheet of the file, replacing what the sheet held; false with the
  // reason in error when the file is not a readable workbook (the sheet is then empty).
  bool load(const std::string& path, std::string& error);
  // The same from the bytes of a file (the fuzz target's way in).
  bool load_bytes(const std::string& bytes, std::string& error);
  // Writes the sheet to path through a temporary file in the same folder; false with the
  // reason in error, and the file at path untouched, when any step fails.
  bool save(const std::string& path, std::string& error) const;

  void clear() {
    cells_.clear();
    name_ = "Sheet1";
  }
  // The last row that holds a cell (1-based); 0 for an empty sheet.
  int32_t row_count() const;
  // Rows and columns are 1-based; a cell never written reads as an empty text with no fill.
  std::string text(int32_t row, int32_t column) const;
  color_t fill_colour(int32_t row, int32_t column) const;
  const sheet_cell* cell(int32_t row, int32_t column) const;

  // Writes a text cell in text format, with a thin border when asked.
  void write_text(int32_t row, int32_t column, const std::string& text, bool border);
  // The fill; with contrast the font turns white on any colour but white and black on white.
  void set_fill(int32_t row, int32_t column, color_t colour, bool contrast);
  void set_bold(int32_t row, int32_t column, bool bold);
  void set_border(int32_t row, int32_t column, int32_t weight, color_t colour);
  const std::string& name() const { return name_; }

 private:
  sheet_cell& at(int32_t row, int32_t column) { return cells_[{row, column}]; }

  std::map<std::pair<int32_t, int32_t>, sheet_cell> cells_;
  std::string name_ = "Sheet1";
};

}  // namespace vz
