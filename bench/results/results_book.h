// A test-results workbook with its CSV twin, as both benches keep them in the tests
// folder: one row per unit, found by its id in column 2 (the twin's field 2), a value and
// a colour per stored row, the title row in bold, the current unit's row marked by a thick
// yellow border around its first cell. The twin is written first and read first, so a
// station whose workbook cannot be read still finds earlier results.
//
// Nothing here loses a workbook: opening backs the file up first, a file that cannot be
// read is left alone (the workbook stays closed and the operator is told), and every save
// goes through a temporary file; a failed save keeps the old file and is told to the
// operator and written to the events log.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/util/colors.h"
#include "bench/results/xlsx_sheet.h"

namespace vz {

// Row colours as stored with the results (blue * 65536 + green * 256 + red).
constexpr color_t kResultWhite = 0xFFFFFF;
constexpr color_t kResultGreen = 0x008000;
constexpr color_t kResultRed = 0x0000FF;
constexpr color_t kResultYellow = 0x00FFFF;
constexpr color_t kResultGray = 0x808080;  // a stored pair that is never loaded back

struct stored_pair {
  std::string text;
  color_t colour = kResultWhite;
  bool present = false;  // the line or row holds both the value and the colour
  // A pair that loads into its row: present, not "not applicable" and not gray.
  bool loads() const { return present && text != "not applicable" && colour != kResultGray; }
};

struct stored_row {
  bool found = false;
  bool from_twin = false;
  // The twin's line held a colour that is not a number: the pairs before it are given, the
  // rest are not present.
  bool bad_colour = false;
  std::vector<stored_pair> pairs;  // one per stored position
};

class tresults_book {
 public:
  struct layout {
    std::string base;                 // "kv_devices_db"
    std::vector<std::string> titles;  // one per stored position
    bool contrast_font = true;        // the font turns white on a coloured cell
  };
  struct hooks {
    std::function<std::string()> tests_folder;  // with a trailing '/'
    // Where copies of the twin go before and after each write; none when empty.
    std::function<std::string()> run_folder;
    // Tells the operator (the events log has the line already).
    std::function<void(const std::string&)> tell;
    std::function<std::string()> stamp;  // file_stamp_minutes when empty
  };

  tresults_book(layout l, hooks h);

  // Closes an open workbook and opens <tests folder><base>.xlsx: the file backed up to
  // <stamp>_<base>.bak, read, the title row brought up to date and saved; a new workbook
  // when there is no file. False when the file exists but could not be read.
  bool open();
  // The marked row's first cell gets a hairline border and the workbook is saved.
  void close();
  bool is_open() const { return open_; }

  // The unit's stored values: the twin's line when it has one, else the workbook's row
  // (which is then marked).
  stored_row read_row(const std::string& key);
  // The twin's line of the key, or the first line without an id, or a new line; then the
  // workbook's row of the key (or the first without an id, or the next free row), marked.
  void write_row(const std::string& key, const std::vector<stored_pair>& pairs);
  // Columns of every row from row 2 down to the first without an id get the texts.
  void write_column_to_all(const std::vector<std::pair<int32_t, std::string>>& columns);

  std::string folder() const { return hooks_.tests_folder(); }
  std::string workbook_path() const;
  std::string twin_path() const;
  const tworkbook_sheet& sheet() const { return sheet_; }
  int32_t marked_row() const { return marked_; }
  // The last twin read counted lines it could not take.
  int32_t malformed_twin_lines() const { return malformed_; }
  const layout& shape() const { return layout_; }

 private:
  stored_row read_twin(const std::string& key);
  void write_twin(const std::string& key, const std::vector<stored_pair>& pairs);
  void write_header();
  void mark_row(int32_t row);
  void write_cell(int32_t row, int32_t column, const std::string& text);
  bool save();
  void problem(const std::string& text);

  layout layout_;
  hooks hooks_;
  tworkbook_sheet sheet_;
  bool open_ = false;
  bool writing_ = false;
  int32_t marked_ = -1;
  int32_t malformed_ = 0;
};

// Copies a file, replacing the target; false when it could not.
bool copy_results_file(const std::string& from, const std::string& to);

}  // namespace vz
