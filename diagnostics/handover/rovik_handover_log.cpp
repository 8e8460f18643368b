/*
 * Turns decoded handover records into a text grid, newest first under a header row, and copies
 * stretches without a submap into a second grid. A record goes through add_record to show, which
 * inserts blank rows at the top, fills them, and calls copy_handover_episode when a submap appears
 * after a record without one. Both grids share one row limit and one insertion routine, and the
 * copy reads the rows just filled, so the filling has to come first.
 */
#include "diagnostics/handover/rovik_handover_log.h"

#include <algorithm>
#include <cmath>

#include "base/device_helpers/device_type_helpers.h"
#include "base/util/grid_csv.h"
#include "base/util/text_format.h"
#include "diagnostics/handover/handover_links.h"

namespace vz {

namespace {

// Zero counts as no height and shows as X; 1234 becomes 1.23.
std::string height_text(uint16_t thousandths) {
  return thousandths == 0 ? "X" : float_to_text(thousandths / 1000.0, 2, false);
}

}  // namespace

// Rows go in just after the header, so both grids need row 0 before the first record.
trovik_handover_log::trovik_handover_log(handover_submaps& submaps) : submaps_(submaps) { clear(); }

const handover_row& trovik_handover_log::header() {
  static const handover_row h = {"Time",   "dT", "Cur submap", "F1",      "F2", "F3", "F4", "F5", "Sm freq", "Sm",
                                 "Pos",    "SZ", "Dh map",     "Dh meas", "-",  "-",  "-",  "-",  "Q"};
  return h;
}

bool trovik_handover_log::add_record(const rovik_info_record& record) {
  // A record arriving while frozen is dropped, not queued, and last_time_ stays put, so the first
  // dT after unfreezing spans the pause.
  if (frozen_ || busy_) return false;
  busy_ = true;
  show(record);
  busy_ = false;
  return true;
}

void trovik_handover_log::show(const rovik_info_record& record) {
  // Used entries take consecutive rows from the first, so an entry after an unused one
  // never lands on a row of the previous record.
  std::vector<const rovik_info_submap*> used;
  for (const rovik_info_submap& s : record.submaps)
    if (s.used()) used.push_back(&s);
  // Three used entries take rows 1 to 3; none or one still takes two rows, because the channel
  // levels need the second.
  const int32_t n = std::max<int32_t>(2, int32_t(used.size()));

  insert_rows(rows_, n);
  // dT stays blank for the first record and when time stands still or runs back, which also keeps
  // the unsigned subtraction from wrapping.
  if (last_time_ != 0 && last_time_ < record.time)
    rows_[1][handover_col::dt] = float_to_text((record.time - last_time_) / 1000.0, 3, false);
  last_time_ = record.time;

  handover_row& first = rows_[1];
  first[handover_col::time] = float_to_text(record.time / 1000.0, 3, false);
  first[handover_col::cur_submap] = int_to_str_pad3(record.cur_submap);
  first[handover_col::dh_map] = height_text(record.dh_map);
  first[handover_col::dh_meas] = height_text(record.dh_meas);

  const bool has_second = rows_.size() > 2;
  for (size_t i = 0; i < record.channels.size(); ++i) {
    // Columns 3 to 7 hold F1 to F5; a sixth channel would run into the submap frequency in column
    // 8.
    const int32_t col = handover_col::f1 + int32_t(i);
    const int32_t khz = usound_freq_at(record.channels[i].freq_code) / 1000;
    first[col] = khz != 0 ? std::to_string(khz) : std::string();
    if (has_second)
      rows_[2][col] = khz != 0 ? std::to_string(std::lround(record.channels[i].level)) : std::string();
  }

  for (size_t j = 0; j < used.size(); ++j) {
    const rovik_info_submap& s = *used[j];
    const std::optional<std::string> freqs = submaps_.frequencies_text(s.number);
    // A submap the map does not hold ends the filling, and the episode check with it.
    if (!freqs) return;
    // Goes on rather than stopping, so a later submap unknown to the map still ends the episode
    // check.
    if (j + 1 >= rows_.size()) continue;  // the row limit cut this row off
    handover_row& row = rows_[j + 1];
    const bool pos = (s.flags & 1) != 0, sz = (s.flags & 2) != 0;
    row[handover_col::sm_freq] = *freqs;
    row[handover_col::sm] = int_to_str_pad3(s.number);
    row[handover_col::pos] = pos ? "X" : "";
    row[handover_col::sz] = sz ? "X" : "";
    row[handover_col::dh_map] = height_text(s.dh_map);
    row[handover_col::dh_meas] = height_text(s.dh_meas);
    row[handover_col::q] = !pos && !sz ? std::to_string(s.quality) : std::string();
  }

  // 255 stands for no submap; only the change from 255 to another number copies an episode.
  const bool no_submap = record.cur_submap == 255;
  if (!no_submap && previous_had_no_submap_) copy_handover_episode();
  previous_had_no_submap_ = no_submap;
}

void trovik_handover_log::insert_rows(std::vector<handover_row>& grid, int32_t n) const {
  grid.insert(grid.begin() + 1, size_t(n), handover_row{});
  if (grid.size() > size_t(max_rows_) + 1) grid.resize(size_t(max_rows_) + 1);
}

void trovik_handover_log::copy_handover_episode() {
  // The episode runs down to the first row of an earlier record that had a submap.
  size_t k = rows_.size() - 1;
  // Row 1 is the record that has just found a submap, so the search starts below it. Blank cells
  // are the further rows of a record.
  for (size_t r = 2; r < rows_.size(); ++r) {
    const std::string& cur = rows_[r][handover_col::cur_submap];
    if (!cur.empty() && cur != "255") {
      k = r;
      break;
    }
  }
  // With the new record on rows 1 and 2, a lost one on 3 and 4 and an earlier submap on row 5, k
  // is 5: eight rows go in, five are filled and three stay blank as a gap.
  insert_rows(hh_rows_, int32_t(k) + 3);
  for (size_t r = 1; r <= k && r < hh_rows_.size(); ++r) hh_rows_[r] = rows_[r];

  // The ring holds the row counts of three episodes; the slot being overwritten says how many rows
  // to drop from the bottom for the oldest.
  const int32_t taken = episodes_[size_t(next_episode_)];
  episodes_[size_t(next_episode_)] = int32_t(k) + 3;
  next_episode_ = (next_episode_ + 1) % 3;
  if (int32_t(hh_rows_.size()) > taken) hh_rows_.resize(hh_rows_.size() - size_t(taken));
}

void trovik_handover_log::set_max_rows(int32_t n) {
  max_rows_ = std::clamp(n, kMinRows, kMaxRows);
  // The extra one is the header. Raising the limit later does not bring cut rows back.
  if (rows_.size() > size_t(max_rows_) + 1) rows_.resize(size_t(max_rows_) + 1);
}

void trovik_handover_log::clear() {
  rows_.assign(1, header());
  hh_rows_.assign(1, header());
  last_time_ = 0;
  episodes_ = {};
  next_episode_ = 0;
}

std::string trovik_handover_log::csv_text() const { return grid_csv_text(rows_); }

std::optional<std::string> trovik_handover_log::save_csv(const std::string& folder, const std::string& date,
                                                         std::string& error) {
  return save_grid_csv(folder, "handover_", date, csv_text(), save_counter_, error);
}

}  // namespace vz
