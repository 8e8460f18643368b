// The pair settings of the distance table: which pairs the devices use and which distances
// are frozen. The program keeps every pair the operator set in a list that is written to
// the ranges file after each change and read back at start-up; each device keeps its own
// copy in its range adjustment table, which it reports and is sent again when a pair of it
// changes.
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/util/replace_file.h"
#include "map/data/range_matrix.h"

namespace vz {

namespace {

// The 64 bytes of a range_adjust_table hold 32 entries of two bytes: entry e has the partner's
// address at byte 2e and its flags at 2e + 1.
constexpr size_t kTableEntries = 32;
constexpr size_t kMaxLineLength = 255;
constexpr size_t kSettingsGrowth = 100;

// Carriage returns count as blanks here, since the file is read in binary and getline cuts at line
// feeds alone; text of nothing but blanks gives an empty string.
std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// A whole field as a decimal integer within [low, high].
bool field_number(const std::string& field, int low, int high, int& out) {
  // from_chars accepts no leading blanks, hence the trim first; its end pointer must reach the end
  // of the field, so " 12 " gives 12 while "12x" is refused. out is written on success alone.
  const std::string f = trimmed(field);
  if (f.empty()) return false;
  int v = 0;
  const auto r = std::from_chars(f.data(), f.data() + f.size(), v);
  if (r.ec != std::errc() || r.ptr != f.data() + f.size() || v < low || v > high) return false;
  out = v;
  return true;
}

}  // namespace

ranges_file_content parse_ranges_text(const std::string& text) {
  ranges_file_content out;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (trimmed(line).empty()) continue;
    const auto refuse = [&](const std::string& why) { out.refused.push_back({number, why}); };
    if (line.size() > kMaxLineLength) {
      refuse("line longer than 255 characters");
      continue;
    }
    std::vector<std::string> fields;
    std::string field;
    std::istringstream cut(line);
    while (std::getline(cut, field, ',')) fields.push_back(field);
    // getline yields no field after a closing comma, so it is added by hand: "1,2,0,1," then
    // counts five fields and is refused instead of passing as four.
    if (!line.empty() && line.back() == ',') fields.emplace_back();
    // A short line is padded so that the checks below can index all four fields; "1,2,0" gets an
    // empty fourth one, which leaves frozen at 0.
    fields.resize(std::max<size_t>(fields.size(), 4));
    if (fields.size() > 4) {
      refuse("more than four fields");
      continue;
    }
    if (trimmed(fields[0]).empty() || trimmed(fields[1]).empty() || trimmed(fields[2]).empty()) {
      refuse("an address or the use flag is missing");
      continue;
    }
    int first = 0, second = 0, not_used = 0, frozen = 0;
    if (!field_number(fields[0], 0, 255, first) || !field_number(fields[1], 0, 255, second)) {
      refuse("an address is not a number from 0 to 255");
      continue;
    }
    if (!field_number(fields[2], INT32_MIN, INT32_MAX, not_used) ||
        (!trimmed(fields[3]).empty() && !field_number(fields[3], INT32_MIN, INT32_MAX, frozen))) {
      refuse("a flag is not a number");
      continue;
    }
    // Any integer passes as a flag, but 1 alone sets it: "5,7,2,1" gives a pair in use and frozen.
    // The sub-keys stay 0, as a line carries none.
    out.records.push_back({.first = uint8_t(first),
                           .second = uint8_t(second),
                           .use = not_used != 1,
                           .frozen = frozen == 1});
  }
  return out;
}

std::string format_ranges_text(const std::vector<range_pair_setting>& records) {
  std::string out;
  for (const range_pair_setting& r : records) {
    if (r.first == r.second && r.first_sub == r.second_sub) continue;
    out += std::to_string(r.first) + "," + std::to_string(r.second) + "," + (r.use ? "0" : "1") + "," +
           (r.frozen ? "1" : "0") + "\n";
  }
  return out;
}

// Rewrites the file from the whole list; when that fails the listeners hear the reason and the
// settings in memory stay changed.
void range_matrix::settings_changed() {
  std::string error;
  if (!write_ranges_file(&error))
    for (range_matrix_listener* l : listeners_) l->ranges_file_problem(error);
}

// Stores one direction: the key is the ordered pair of addresses and sub-keys, so (a, b) and (b,
// a) are separate records. An existing record is changed in place, which avoids a second one for
// the same pair, and loses its cleared mark.
void range_matrix::pair_settings_put(int row_a, int row_b, bool use, bool frozen) {
  if (row_a < 0 || row_b < 0 || row_a >= row_count() || row_b >= row_count()) return;
  const range_matrix_row& a = rows_[size_t(row_a)];
  const range_matrix_row& b = rows_[size_t(row_b)];
  const auto it = std::find_if(settings_.begin(), settings_.end(), [&](const range_pair_setting& s) {
    return s.first == a.address && s.first_sub == a.sub_key && s.second == b.address && s.second_sub == b.sub_key;
  });
  if (it != settings_.end()) {
    it->use = use, it->frozen = frozen, it->cleared = false;
  } else {
    if (settings_.size() == settings_.capacity()) settings_.reserve(settings_.size() + kSettingsGrowth);
    settings_.push_back({a.address, a.sub_key, b.address, b.sub_key, use, frozen, false});
  }
  settings_changed();
}

// The settings are written first, then the lists go out. pair_list reads the cells' live flags and
// not the settings, so with both set the caller must already have given the reverse cell the same
// flags.
void range_matrix::commit_pair(int row, int column, bool both) {
  if (!in_cells(row, column)) return;
  const range_pair_state p = pair_state(row, column);
  pair_settings_put(row, column, p.use, p.frozen);
  if (both) pair_settings_put(column, row, p.use, p.frozen);
  send_pair_list(row);
  if (column != row) send_pair_list(column);
}

// In the entry for row i, the use flag comes from cell (row, i) but the frozen flag from the
// opposite cell (i, row). A partner not used and frozen gets 1 | 2 = 3. Rows past the 32nd are
// left out, and unfilled entries stay zero.
range_adjust_table range_matrix::pair_list(int row) const {
  range_adjust_table list{};
  if (row < 0 || row >= std::min(row_count(), kRangeCells)) return list;
  size_t entry = 0;
  for (int i = 0; i < std::min(row_count(), kRangeCells) && entry < kTableEntries; ++i, ++entry) {
    list[entry * 2] = rows_[size_t(i)].address;
    list[entry * 2 + 1] = uint8_t((pair_state(row, i).use ? 0 : kPairNotUsed) | (pair_state(i, row).frozen ? kPairFrozen : 0));
  }
  return list;
}

void range_matrix::send_pair_list(int row) {
  if (pair_lists_ && row >= 0 && row < std::min(row_count(), kRangeCells))
    pair_lists_->send_pair_list(rows_[size_t(row)].address, pair_list(row));
}

void range_matrix::set_device_pairs(uint8_t address, const range_adjust_table& table) {
  if (address == 255) return;
  // Kept even when the device has no row yet, so that its flags can be applied once it gets one;
  // 255 is turned away above because the arrays end at index 254.
  device_tables_[address] = table;
  device_table_stored_[address] = true;
  for (int i = 0; i < row_count(); ++i)
    if (rows_[size_t(i)].address == address) {
      apply_device_pairs(i);
      break;
    }
}

void range_matrix::apply_device_pairs(int row) {
  if (row < 0 || row >= std::min(row_count(), kRangeCells)) return;
  const uint8_t b = rows_[size_t(row)].address;
  if (b == 255 || !device_table_stored_[b]) return;
  const range_adjust_table& table = device_tables_[b];
  // The first entry with that partner in a device's table.
  const auto entry_for = [](const range_adjust_table& t, uint8_t partner) -> const uint8_t* {
    for (size_t e = 0; e < kTableEntries; ++e)
      if (t[e * 2] == partner) return &t[e * 2];
    return nullptr;
  };
  const int n = std::min(row_count(), kRangeCells);
  for (size_t e = 0; e < kTableEntries; ++e) {
    const uint8_t p = table[e * 2], flags = table[e * 2 + 1];
    // The list is padded with zero entries: only a partner's first entry counts, so the
    // padding cannot undo what an entry for address 0 said.
    if (entry_for(table, p) != &table[e * 2]) continue;
    const bool use = (flags & kPairNotUsed) == 0;
    bool frozen = (flags & kPairFrozen) != 0;
    // pair_list puts the frozen flag of cell (row, k) into the partner's list, so a frozen flag
    // found here must be confirmed by the partner's table when that is stored and names this
    // device; otherwise it stands.
    if (frozen && p != 255 && device_table_stored_[p])
      if (const uint8_t* other = entry_for(device_tables_[p], b)) frozen = (other[1] & kPairFrozen) != 0;
    for (int k = 0; k < n; ++k) {
      if (rows_[size_t(k)].address != p) continue;
      // Within this block p is the cell's flags and hides the partner's address of the same name;
      // the settings loop below uses the address again.
      range_pair_state& p = *pair_at(row, k);
      p.use = use, p.frozen = frozen;
      break;
    }
    // Updates the first record of the two addresses whatever its sub-keys and adds none; this
    // happens also when the partner has no row.
    for (range_pair_setting& s : settings_)
      if (s.first == b && s.second == p) {
        s.use = use, s.frozen = frozen;
        break;
      }
  }
  settings_changed();
}

void range_matrix::apply_pair_settings() {
  const int n = std::min(row_count(), kRangeCells);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      range_pair_state& p = *pair_at(i, j);
      p.use = true, p.frozen = p.cleared = false;
    }
  // The first record of a pair decides: later ones of the same pair are passed over.
  std::vector<bool> taken(size_t(n) * size_t(n));
  for (const range_pair_setting& s : settings_) {
    // A setting whose devices have no row is passed over but stays in the list, ready for when
    // they return.
    const int i = find_row(s.first, s.first_sub), j = find_row(s.second, s.second_sub);
    if (i < 0 || j < 0 || i >= n || j >= n || taken[size_t(i) * size_t(n) + size_t(j)]) continue;
    taken[size_t(i) * size_t(n) + size_t(j)] = true;
    range_pair_state& p = *pair_at(i, j);
    p.use = s.use, p.frozen = s.frozen, p.cleared = s.cleared;
  }
}

void range_matrix::reset_pair_settings() {
  settings_.clear();
  settings_changed();
  apply_pair_settings();
}

bool range_matrix::write_ranges_file(std::string* error) const {
  if (ranges_path_.empty()) return true;
  try {
    replace_file(ranges_path_, format_ranges_text(settings_));
    return true;
  } catch (const std::exception& e) {
    if (error) *error = "ranges file " + ranges_path_ + " not written: " + e.what();
    return false;
  }
}

ranges_file_content range_matrix::read_ranges_file() {
  ranges_file_content content;
  if (ranges_path_.empty()) return content;
  std::error_code ec;
  const auto status = std::filesystem::status(ranges_path_, ec);
  // Tested before ec, since a missing file may set ec too and would then be taken for an
  // unreadable one, keeping the old settings.
  if (status.type() == std::filesystem::file_type::not_found) {
    // No file: no pair was ever set.
    settings_.clear();
    settings_.reserve(kSettingsGrowth);
    apply_pair_settings();
    return content;
  }
  std::string text;
  bool read = false;
  if (!ec && std::filesystem::is_regular_file(status)) {
    std::ifstream in(ranges_path_, std::ios::binary);
    std::ostringstream all;
    // Inserting an empty buffer puts the output stream into a failed state, so a file with no
    // bytes, as an empty settings list leaves it, is accepted through the end-of-file test.
    if (in && (all << in.rdbuf() || in.peek() == std::char_traits<char>::eof()) && !in.bad()) {
      text = all.str();
      read = true;
    }
  }
  if (!read) {
    // The settings stay as they were rather than half of them.
    content.refused.push_back({0, "ranges file " + ranges_path_ + " could not be read"});
  } else {
    content = parse_ranges_text(text);
    settings_ = content.records;
    settings_.reserve(std::max(settings_.size(), kSettingsGrowth));
    apply_pair_settings();
  }
  for (const ranges_file_problem& p : content.refused)
    for (range_matrix_listener* l : listeners_)
      l->ranges_file_problem(p.line > 0 ? "ranges file line " + std::to_string(p.line) + " refused: " + p.reason
                                        : p.reason);
  return content;
}

}  // namespace vz
