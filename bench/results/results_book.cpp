/*
 * Stores rows of test results by key in two files, a workbook and a CSV twin. write_row updates
 * the twin first and then the workbook if it is open; read_row asks the twin first and turns to
 * the workbook only when the key is not there. The workbook needs open() before use and close()
 * after it, while the twin is read and written whole on each call and works without either. The
 * sheet in memory, the open flag and the number of the marked row are shared by the workbook
 * methods.
 */
#include "bench/results/results_book.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/logs/events_log.h"
#include "base/strings/string_ids.h"
#include "base/strings/string_table.h"
#include "base/util/file_stamps.h"
#include "base/util/replace_file.h"
#include "bench/results/results_csv.h"

namespace vz {

namespace {

// Counted from 1. Rows are found again by this column, so the second pair of a written row has to
// carry the key.
constexpr int32_t kKeyColumn = 2;

std::string read_whole(const std::string& path, bool& exists) {
  std::ifstream in(path, std::ios::binary);
  // False also for a file that is there but cannot be opened.
  exists = bool(in);
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A stored colour: decimal digits only, as the program writes them.
bool parse_colour(const std::string& text, color_t& out) {
  if (text.empty()) return false;
  int64_t v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  // The whole text must be a number: "255" passes, "255x" does not. The range spans signed and
  // unsigned 32-bit values, so -1 and 4294967295 are both accepted.
  if (ec != std::errc() || p != end || v < INT32_MIN || v > UINT32_MAX) return false;
  out = color_t(v);
  return true;
}

// The older program wrote a value starting "c:" with a 't' in place of the colon, so that
// the spreadsheet would not take it for a drive path.
std::string stored_text(const std::string& text) {
  if (text.size() >= 2 && text[0] == 'c' && text[1] == ':') return "ct" + text.substr(2);
  return text;
}

}  // namespace

// The result is that of the copy alone: copy_file sets ec afresh, and a folder that could not be
// made shows up as a failed copy.
bool copy_results_file(const std::string& from, const std::string& to) {
  std::error_code ec;
  const std::filesystem::path target(to);
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  return !ec;
}

tresults_book::tresults_book(layout l, hooks h) : layout_(std::move(l)), hooks_(std::move(h)) {}

// The folder is asked for on each call and joined as plain text, so it must end with a separator.
std::string tresults_book::workbook_path() const { return hooks_.tests_folder() + layout_.base + ".xlsx"; }
std::string tresults_book::twin_path() const { return hooks_.tests_folder() + layout_.base + ".csv"; }

void tresults_book::problem(const std::string& text) {
  events_logger().log_event("TEST RESULTS", text);
  if (hooks_.tell) hooks_.tell(text);
}

bool tresults_book::save() {
  std::string error;
  if (sheet_.save(workbook_path(), error)) return true;
  problem(ml_string(s_dmt_results_not_saved) + error);
  return false;
}

bool tresults_book::open() {
  // An open workbook is closed first, so that its mark is removed and saved before the sheet is
  // emptied.
  if (open_) close();
  sheet_.clear();
  marked_ = -1;
  const std::string path = workbook_path();
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    const std::string stamp = hooks_.stamp ? hooks_.stamp() : file_stamp_minutes();
    // Copied before the load, so the backup holds the file as it was before the header or a row of
    // this session reached it.
    copy_results_file(path, hooks_.tests_folder() + stamp + "_" + layout_.base + ".bak");
    std::string error;
    if (!sheet_.load(path, error)) {
      // Saving over a file we could not read would lose its rows: the workbook stays
      // closed and the twin carries on alone.
      sheet_.clear();
      problem(ml_string(s_dmt_results_not_read) + error);
      return false;
    }
  }
  open_ = true;
  write_header();
  return true;
}

void tresults_book::close() {
  if (!open_) return;
  // Other changes were saved when they were made, so only a mark calls for a save here. It must
  // come before the sheet is cleared.
  if (marked_ > 0) {
    sheet_.set_border(marked_, 1, 1, 0);
    save();
  }
  open_ = false;
  marked_ = -1;
  sheet_.clear();
}

void tresults_book::write_header() {
  for (size_t k = 0; k < layout_.titles.size(); ++k) {
    const int32_t column = int32_t(k) + 1;
    // A title that already matches is left alone and keeps its formatting.
    if (sheet_.text(1, column) == layout_.titles[k]) continue;
    write_cell(1, column, layout_.titles[k]);
    sheet_.set_bold(1, column, true);
  }
  save();
}

void tresults_book::write_cell(int32_t row, int32_t column, const std::string& text) {
  sheet_.write_text(row, column, stored_text(text), row > 1);
}

void tresults_book::mark_row(int32_t row) {
  // The row marked before loses its yellow border first. This changes the sheet in memory only;
  // the callers save it.
  if (marked_ > 0 && marked_ != row) sheet_.set_border(marked_, 1, 2, 0);
  marked_ = row;
  sheet_.set_border(row, 1, 4, kResultYellow);
}

// ---- The twin ----

stored_row tresults_book::read_twin(const std::string& key) {
  stored_row out;
  bool exists = false;
  const std::string text = read_whole(twin_path(), exists);
  if (!exists) return out;
  const twin_file file = parse_twin(text);
  malformed_ = file.malformed;
  if (file.malformed > 0)
    events_logger().log_event("TEST RESULTS", std::to_string(file.malformed) + " line(s) of " + twin_path() +
                                                  " could not be read and were passed over");
  const int32_t index = find_twin_line(file, key, false);
  if (index < 0) return out;
  const std::vector<std::string>& f = file.lines[size_t(index)].fields;
  out.found = true;
  out.from_twin = true;
  out.pairs.resize(layout_.titles.size());
  for (size_t k = 0; k < out.pairs.size(); ++k) {
    // Pair k takes fields 2k (text) and 2k + 1 (colour). A line of 7 fields gives three pairs,
    // since the fourth needs 8; the remaining pairs keep their defaults.
    if (f.size() < 2 * k + 2) break;
    color_t colour = 0;
    if (!parse_colour(f[2 * k + 1], colour)) {
      // The pairs read so far are kept and the row still counts as found, so read_row does not go
      // on to the workbook; the flag tells the caller.
      out.bad_colour = true;
      events_logger().log_event("TEST RESULTS", "the line of " + key + " in " + twin_path() + " holds the colour \"" +
                                                    f[2 * k + 1] + "\", which is not a number");
      break;
    }
    out.pairs[k] = {f[2 * k], colour, true};
  }
  return out;
}

void tresults_book::write_twin(const std::string& key, const std::vector<stored_pair>& pairs) {
  const std::string path = twin_path();
  bool exists = false;
  const std::string text = read_whole(path, exists);
  twin_file file = parse_twin(text);
  const std::string run = exists && hooks_.run_folder ? hooks_.run_folder() : std::string();
  // Puts the twin as it was before this change into the run folder. The copy at the end replaces
  // it under the same name, but only after a successful write.
  if (!run.empty()) copy_results_file(path, run + layout_.base + ".csv");
  const int32_t index = find_twin_line(file, key, true);
  if (index >= 0) {
    // Overwritten in place: the line keeps its position and any fields beyond the given pairs.
    std::vector<std::string>& f = file.lines[size_t(index)].fields;
    for (size_t k = 0; k < pairs.size(); ++k) {
      if (f.size() < 2 * k + 2) break;  // the line is not lengthened
      f[2 * k] = pairs[k].text;
      f[2 * k + 1] = std::to_string(pairs[k].colour);
    }
  } else {
    twin_line line;
    for (const stored_pair& p : pairs) {
      line.fields.push_back(p.text);
      line.fields.push_back(std::to_string(p.colour));
    }
    file.lines.push_back(std::move(line));
  }
  std::error_code ec;
  std::filesystem::create_directories(hooks_.tests_folder(), ec);
  try {
    replace_file(path, format_twin(file));
  } catch (const std::system_error& e) {
    problem(ml_string(s_dmt_results_not_saved) + e.what());
    return;
  }
  if (hooks_.run_folder) copy_results_file(path, hooks_.run_folder() + layout_.base + ".csv");
}

// ---- Rows ----

stored_row tresults_book::read_row(const std::string& key) {
  stored_row out = read_twin(key);
  // A row found in the twin is returned without being marked in the workbook.
  if (out.found || !open_) return out;
  const int32_t n = sheet_.row_count();
  int32_t target = -1;
  for (int32_t i = 2; i <= n; ++i) {
    const std::string id = sheet_.text(i, kKeyColumn);
    if (id.empty()) break;
    if (id == key) {
      target = i;
      break;
    }
  }
  if (target < 0) return out;
  out.found = true;
  out.pairs.resize(layout_.titles.size());
  for (size_t k = 0; k < out.pairs.size(); ++k)
    out.pairs[k] = {sheet_.text(target, int32_t(k) + 1), sheet_.fill_colour(target, int32_t(k) + 1), true};
  // Reading from the workbook changes it too: the row found is marked and the file saved.
  mark_row(target);
  save();
  return out;
}

void tresults_book::write_row(const std::string& key, const std::vector<stored_pair>& pairs) {
  // A call that arrives while another is still under way, for instance out of a hook, is dropped
  // and not queued.
  if (writing_) return;
  writing_ = true;
  write_twin(key, pairs);
  if (open_) {
    const int32_t n = sheet_.row_count();
    // Starts as the row after the last, or row 2 under a lone header. The scan then prefers the
    // first row that has the key or an empty key cell: with keys in rows 2 and 3, none in row 4
    // and five rows in all, a new key goes to row 4.
    int32_t target = n < 2 ? 2 : n + 1;
    for (int32_t i = 2; i <= n; ++i) {
      const std::string id = sheet_.text(i, kKeyColumn);
      if (id.empty() || id == key) {
        target = i;
        break;
      }
    }
    // Pairs beyond the titles are not put in the workbook, though a new twin line takes them all.
    for (size_t k = 0; k < pairs.size() && k < layout_.titles.size(); ++k) {
      const int32_t column = int32_t(k) + 1;
      write_cell(target, column, pairs[k].text);
      sheet_.set_fill(target, column, pairs[k].colour, layout_.contrast_font);
    }
    mark_row(target);
    save();
  }
  writing_ = false;
}

void tresults_book::write_column_to_all(const std::vector<std::pair<int32_t, std::string>>& columns) {
  if (!open_) return;
  const int32_t n = sheet_.row_count();
  // Covers the data rows down to the first empty key, leaving the header and the twin as they are;
  // one save follows for all the cells.
  for (int32_t i = 2; i <= n && !sheet_.text(i, kKeyColumn).empty(); ++i)
    for (const auto& [column, text] : columns) write_cell(i, column, text);
  save();
}

}  // namespace vz
