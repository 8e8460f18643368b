/*
 * Keeps a square table of distances between devices, receivers as rows and transmitters as
 * columns, with pair states and display texts beside it. A measurement in a pack is checked
 * against its devices, matched to a row and column, and written by store_range, which sets number,
 * text and asymmetry mark together. Rows stay sorted by address and sub key, so a change of rows
 * runs take_snapshot, the edit, then rebuild, which carries old cells to their new places.
 * Listeners are told of coordinate packs and of rebuilds.
 */
#include "map/data/range_matrix.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/util/text_format.h"

namespace vz {

namespace {

constexpr double kSecondsPerDay = 86400;
constexpr double kNoDistanceFromM = 65;
// Every build profile measures with this base tolerance between the two directions.
constexpr double kBaseToleranceM = 0.05;
constexpr double kStaleAfterS = 10;
constexpr double kRecentS = 5;
constexpr size_t kMaxDebugLines = 24;
constexpr int kWideFrequencyHz = 45000;

constexpr uint32_t kFrozenColour = 0x80FF80, kRovikColour = 0x008080, kAsymmetricColour = 0x0000FF,
                   kPlainColour = 0xFFFFFF;

// The readers return references, so out-of-range answers need a string that outlives the call.
const std::string kEmpty;

}  // namespace

// Cells and pairs count from 0, but texts keep row 0 and column 0 for the addresses, so
// cells[r][c] is shown by text(r + 1, c + 1). text() checks no range; its callers must.
struct range_matrix::tables {
  std::array<std::array<range_cell, kRangeCells>, kRangeCells> cells{};
  std::array<std::array<range_pair_state, kRangeCells>, kRangeCells> pairs{};
  std::array<std::array<range_cell, kRangeCells>, kRangeCells> snapshot_cells{};
  std::array<std::array<range_pair_state, kRangeCells>, kRangeCells> snapshot_pairs{};
  std::vector<std::string> texts = std::vector<std::string>(256 * 256);
  std::string& text(int r, int c) { return texts[size_t(r) * 256 + size_t(c)]; }
};

range_matrix::range_matrix() : t_(std::make_unique<tables>()) {
  for (auto& d : debug_) d.reserve(kMaxDebugLines);
  rebuild();
}

range_matrix::~range_matrix() = default;

void range_matrix::set_text(int row, int column, double metres) {
  if (row >= kRangeCells || column >= kRangeCells || row < 0 || column < 0) return;
  // What would round to zero is shown as an empty text: with two decimals the limit is 0.005, so
  // 0.004 m leaves the text blank. cell_stale relies on blank meaning no distance.
  const double half_unit = 0.5 * std::pow(10.0, -decimals_);
  t_->text(row + 1, column + 1) = std::fabs(metres) < half_unit ? std::string() : float_to_text(metres, decimals_, false);
}

void range_matrix::store_range(int row, int column, double distance_mm, bool wide_tolerance, bool skip_asymmetry) {
  if (row < 0 || column < 0) return;
  const double d = distance_mm / 1000;
  // From 65 m up the value means no distance, and the cell is emptied instead of filled. Its time
  // of last update stays.
  if (d >= kNoDistanceFromM) {
    if (row < kRangeCells && column < kRangeCells) {
      t_->text(row + 1, column + 1).clear();
      t_->cells[row][column].distance = 0;
      t_->pairs[row][column].asymmetric = false;
    }
    return;
  }
  set_text(row, column, d);
  if (row >= kRangeCells || column >= kRangeCells) return;
  range_cell& cell = t_->cells[row][column];
  cell.distance = float(d);
  // A zero distance does not renew the time, which stays that of the last real measurement.
  if (d != 0 && devices_) cell.updated = devices_->now_days();
  const double r = t_->cells[column][row].distance;
  bool asym = false;
  // Two directions both below 0.1 m are not compared. With tolerance 1 % of the longer one plus
  // 0.25 m, 10 m against 10.4 m differs by 0.4 over a limit of 0.354 and is marked; the wide
  // tolerance allows 0.454 and it is not. A direction not yet heard counts as 0, so a pair heard
  // one way is normally marked until the other arrives.
  if (!(d < 0.1 && r < 0.1) && !skip_asymmetry)
    asym = std::fabs(d - r) > std::max(d, r) * 0.01 + kBaseToleranceM + (wide_tolerance ? 0.3 : 0.2);
  // The result belongs to the pair, so both directions get it, whichever was stored last.
  t_->pairs[row][column].asymmetric = asym;
  t_->pairs[column][row].asymmetric = asym;
}

// Takes metres, unlike store_range, and leaves the update time and the asymmetry mark as they
// were.
void range_matrix::set_distance(int row, int column, double metres) {
  if (!in_cells(row, column)) return;
  t_->cells[row][column].distance = float(metres);
  set_text(row, column, metres);
}

void range_matrix::trace(int source, const range_pack_record& r, float d_mm, const std::string& reason) {
  std::vector<std::string>& lines = debug_[size_t(source)];
  // Once the list is full, the rest of the pack goes untraced; the next pack of the same source
  // starts it afresh.
  if (lines.size() >= kMaxDebugLines) return;
  char m[32];
  std::snprintf(m, sizeof m, "%.3f", double(d_mm) / 1000);
  lines.push_back("rx=" + std::to_string(r.rx) + " tx=" + std::to_string(r.tx) + " r=" + m +
                  " mode=" + std::to_string(r.mode) + " -> " + reason);
}

void range_matrix::store_coordinates_pack(const std::vector<range_pack_record>& records, bool frozen_map, int source) {
  if (source != 0 && source != 1) source = 0;
  debug_[size_t(source)].clear();
  pack_time_[size_t(source)] = devices_ ? devices_->now_days() : 0;
  // Indexed by address: true until a record of this pack has got as far as the table step for that
  // device.
  std::array<bool, 256> first_time;
  first_time.fill(true);
  for (range_matrix_listener* l : listeners_) l->pack_start();
  for (const range_pack_record& rec : records) {
    // The sub keys count in the self test: two parts of one address may measure each other.
    if ((rec.tx == 0 && rec.rx == 0) || (rec.tx == rec.rx && rec.tx_sub == rec.rx_sub) || !devices_) continue;
    float d = rec.distance_mm;
    const range_device_info tx = devices_->device_info(rec.tx, true);
    if (!tx.found) {
      trace(source, rec, d, "DROP: tx device not found");
      continue;
    }
    if (!tx.active || tx.sleeping) {
      trace(source, rec, d, "DROP: tx inactive/sleeping");
      continue;
    }
    const range_device_info rx = devices_->device_info(rec.rx, false);
    if (!rx.found) {
      trace(source, rec, d, "DROP: rx device not found");
      continue;
    }
    if (!rx.active || rx.sleeping) {
      trace(source, rec, d, "DROP: rx inactive/sleeping");
      continue;
    }
    // On a frozen map a pair is skipped only when neither end is a rovik.
    if (frozen_map && !tx.is_rovik && !rx.is_rovik) {
      trace(source, rec, d, "skip: beacon pair on frozen map (pack path owns it)");
      continue;
    }
    // Filtering comes after the drops, so refused records never enter an average, and before the
    // listeners, so they and the table get the same value. The transmitter's settings decide.
    if (tx.filter_on) d = devices_->filter_distance(d, rec.tx, rec.rx, tx.filter_window);
    // When both ends are roviks, the distance is reported once, for the receiver.
    if (rx.is_rovik)
      for (range_matrix_listener* l : listeners_) l->mobile_distance(rec.rx, rec.tx, d / 1000);
    else if (tx.is_rovik)
      for (range_matrix_listener* l : listeners_) l->mobile_distance(rec.tx, rec.rx, d / 1000);
    const int row = find_row(rec.rx, rec.rx_sub), column = find_row(rec.tx, rec.tx_sub);
    // A rovik's old distances are dropped at its first record in the pack, so partners it no
    // longer hears do not linger. Those under 5 s old stay, because one pack need not hold all its
    // pairs.
    if (tx.is_rovik && first_time[rec.tx]) clear_column(column, true);
    if (rx.is_rovik && first_time[rec.rx]) clear_row(row, true);
    first_time[rec.tx] = first_time[rec.rx] = false;
    const range_pair_distance heard{.tx = rec.tx, .tx_sub = rec.tx_sub, .tx_rovik = tx.is_rovik, .rx = rec.rx,
                                    .rx_sub = rec.rx_sub, .rx_rovik = rx.is_rovik, .metres = d / 1000,
                                    .mode = rec.mode};
    // Sent before the row and mode checks, so listeners also hear of pairs that never reach the
    // table.
    for (range_matrix_listener* l : listeners_) l->pair_distance(heard);
    if (row < 0 || column < 0) {
      trace(source, rec, d,
            "DROP: no table row (gravik_rx=" + std::to_string(row) + " gravik_tx=" + std::to_string(column) + ")");
    } else if (rec.mode != 0) {
      trace(source, rec, d, "DROP: mode<>0");
    } else {
      trace(source, rec, d, "WRITTEN to table");
      store_range(row, column, d, tx.frequency_hz == kWideFrequencyHz || rx.frequency_hz == kWideFrequencyHz,
                  tx.is_lumetor || rx.is_lumetor);
    }
  }
  for (range_matrix_listener* l : listeners_) l->pack_end();
}

// The plainer path: no filter, trace or listener call, and roviks are left out at both ends.
// Distances are rounded to whole millimetres before they are stored.
void range_matrix::store_ultrasound_pack(const std::vector<range_pack_record>& records) {
  for (const range_pack_record& rec : records) {
    if ((rec.tx == rec.rx && rec.tx_sub == rec.rx_sub) || !devices_) continue;
    const range_device_info tx = devices_->device_info(rec.tx, true), rx = devices_->device_info(rec.rx, false);
    const auto usable = [](const range_device_info& i) { return i.found && i.active && !i.sleeping && !i.is_rovik; };
    if (!usable(tx) || !usable(rx) || rec.mode != 0) continue;
    const int row = find_row(rec.rx, rec.rx_sub), column = find_row(rec.tx, rec.tx_sub);
    if (row < 0 || column < 0) continue;
    store_range(row, column, std::round(rec.distance_mm),
                tx.frequency_hz == kWideFrequencyHz || rx.frequency_hz == kWideFrequencyHz,
                tx.is_lumetor || rx.is_lumetor);
  }
}

// ---- rows ----

void range_matrix::take_snapshot() {
  // Has to run before rows_ is touched, because the copied cells can only be found through the old
  // row order.
  snapshot_rows_ = rows_;
  t_->snapshot_cells = t_->cells;
  t_->snapshot_pairs = t_->pairs;
}

// Appends out of order and leaves the cells alone, so rebuild must follow.
void range_matrix::add_row(uint8_t address, uint8_t sub_key) {
  range_matrix_row r;
  r.address = address;
  r.sub_key = sub_key;
  rows_.push_back(r);
}

// The modem's list comes several times a second and seldom changes the rows: the
// snapshot (a copy of the whole table) is taken only for a change.
void range_matrix::sync_devices(const std::vector<routed_device>& devices) {
  std::vector<uint8_t> fresh;
  for (const routed_device& d : devices) {
    // A robot gets no new row here, but one that already has a row keeps it while it is listed.
    // The check looks for sub key 0 only.
    if (d.robot || find_row(d.address, 0) >= 0) continue;
    if (std::find(fresh.begin(), fresh.end(), d.address) == fresh.end()) fresh.push_back(d.address);
  }
  const auto listed = [&](uint8_t a) {
    return std::any_of(devices.begin(), devices.end(), [&](const routed_device& d) { return d.address == a; });
  };
  // Goes by address alone, so rows with other sub keys stay as long as their device is listed.
  const auto unlisted = [&](const range_matrix_row& r) { return !listed(r.address); };
  if (fresh.empty() && std::none_of(rows_.begin(), rows_.end(), unlisted)) return;
  take_snapshot();
  std::vector<range_matrix_row> added;
  for (uint8_t a : fresh) {
    add_row(a, 0);
    // Copied, as the erase and the sort below move the rows.
    added.push_back(rows_.back());
  }
  rows_.erase(std::remove_if(rows_.begin(), rows_.end(), unlisted), rows_.end());
  rebuild(added);
}

void range_matrix::set_device_present(uint8_t address, uint8_t sub_key, bool present) {
  if (address == 0) return;
  const int i = find_row(address, sub_key);
  // Nothing to change means no table copy and no rebuild. It also ensures that i is a real index
  // when a row is removed below.
  if (present == (i >= 0)) return;
  take_snapshot();
  std::vector<range_matrix_row> added;
  if (present) {
    add_row(address, sub_key);
    added.push_back(rows_.back());
  } else {
    rows_.erase(rows_.begin() + i);
  }
  rebuild(added);
}

range_matrix_row range_matrix::row(int index) const {
  return index >= 0 && index < row_count() ? rows_[size_t(index)] : range_matrix_row{};
}

// The pointer goes into rows_, so it must not be kept across a change of rows. Null when the index
// is out of range.
range_matrix_row* range_matrix::row_at(int index) {
  return index >= 0 && index < row_count() ? &rows_[size_t(index)] : nullptr;
}

int range_matrix::find_row(uint8_t address, uint8_t sub_key) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].address == address && rows_[i].sub_key == sub_key) return int(i);
  return -1;
}

void range_matrix::show_all() {
  for (size_t i = 0; i < rows_.size() && i < size_t(kRangeCells); ++i) rows_[i].row_wanted = rows_[i].column_wanted = true;
}

void range_matrix::rebuild(const std::vector<range_matrix_row>& added) {
  std::stable_sort(rows_.begin(), rows_.end(), [](const range_matrix_row& a, const range_matrix_row& b) {
    // The address decides first, then the sub key: address 2 with sub key 1 sorts as 513.
    return a.address * 256 + a.sub_key < b.address * 256 + b.sub_key;
  });
  // Rows past the table size stay in rows_ but get no cells.
  const int n = std::min(row_count(), kRangeCells);
  std::fill(t_->texts.begin(), t_->texts.end(), std::string());
  for (int i = 0; i < n; ++i) t_->text(0, i + 1) = t_->text(i + 1, 0) = std::to_string(rows_[size_t(i)].address);
  for (auto& line : t_->cells) line.fill({});
  for (auto& line : t_->pairs) line.fill({});
  // Where each row stood before the change.
  std::vector<int> was(size_t(n), -1);
  for (int i = 0; i < n; ++i)
    for (size_t k = 0; k < snapshot_rows_.size() && k < size_t(kRangeCells); ++k)
      if (snapshot_rows_[k].address == rows_[size_t(i)].address && snapshot_rows_[k].sub_key == rows_[size_t(i)].sub_key)
        was[size_t(i)] = int(k);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      // If 5 joins 3 and 7, device 7 moves from index 1 to 2, and its cell against 3 is taken from
      // old [1][0] to new [2][0]. A row without an old place keeps the empty cells set above.
      const int a = was[size_t(i)], b = was[size_t(j)];
      if (a < 0 || b < 0) continue;
      t_->cells[i][j] = t_->snapshot_cells[a][b];
      t_->pairs[i][j] = t_->snapshot_pairs[a][b];
      if (i == j) t_->cells[i][j].distance = 0;
    }
  apply_pair_settings();
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) set_text(i, j, t_->cells[i][j].distance);
  // Marks the snapshot as used up: a later rebuild without a new one finds no old rows and starts
  // from empty cells.
  snapshot_rows_.clear();
  // A new row takes what its device last reported of its pairs (the table above would
  // otherwise have reset them).
  for (const range_matrix_row& r : added) apply_device_pairs(find_row(r.address, r.sub_key));
  // Comes last, so that listeners read a finished table.
  for (range_matrix_listener* l : listeners_) l->rows_rebuilt();
}

// ---- reading ----

const std::string& range_matrix::cell_text(int row, int column) const {
  // Counts in text positions, so row 0 or column 0 gives a device address.
  if (row < 0 || column < 0 || row > 255 || column > 255) return kEmpty;
  return t_->texts[size_t(row) * 256 + size_t(column)];
}

uint32_t range_matrix::cell_color(int row, int column) const {
  if (plain_ || !in_cells(row, column)) return kPlainColour;
  const bool rovik = rows_[size_t(row)].is_rovik || rows_[size_t(column)].is_rovik;
  const range_pair_state& p = t_->pairs[row][column];
  // The order sets which state shows: frozen hides the asymmetry mark, and a rovik at either end
  // hides both.
  if (row != column && p.frozen && !rovik) return kFrozenColour;
  if (rovik) return kRovikColour;
  if (p.asymmetric) return kAsymmetricColour;
  return kPlainColour;
}

bool range_matrix::cell_stale(int row, int column) const {
  if (row <= 0 || column <= 0 || row > kRangeCells || column > kRangeCells || cell_text(row, column).empty()) return false;
  // The arguments are text positions, hence the step back by one. A text whose cell was never
  // measured has time 0 and counts as stale; otherwise 12 s is stale and 10 s is not yet.
  const double updated = t_->cells[row - 1][column - 1].updated;
  if (updated == 0) return true;
  return devices_ && (devices_->now_days() - updated) * kSecondsPerDay > kStaleAfterS;
}

range_cell range_matrix::distance_cell(int row, int column) const {
  return in_cells(row, column) ? t_->cells[row][column] : range_cell{};
}

range_pair_state range_matrix::pair_state(int row, int column) const {
  return in_cells(row, column) ? t_->pairs[row][column] : range_pair_state{.use = false};
}

range_pair_state* range_matrix::pair_at(int row, int column) {
  return in_cells(row, column) ? &t_->pairs[row][column] : nullptr;
}

double range_matrix::distance_between(uint8_t tx, uint8_t rx) const {
  const int r = find_row(rx, 0), c = find_row(tx, 0);
  // -1 means a device without a usable row, while 0 means the pair is known but has no distance.
  // Only sub key 0 is looked up.
  if (!in_cells(r, c)) return -1;
  return t_->cells[r][c].distance;
}

bool range_matrix::pair_bad(uint8_t a, uint8_t b) const {
  const int ra = find_row(a, 0), rb = find_row(b, 0);
  if (!in_cells(ra, rb)) return false;
  // One missing direction is enough. A frozen pair shows the frozen colour, so only a missing
  // distance makes it bad.
  return t_->cells[ra][rb].distance == 0 || t_->cells[rb][ra].distance == 0 || cell_color(rb, ra) == kAsymmetricColour;
}

int range_matrix::debug_line_count(int source) const {
  return source == 0 || source == 1 ? int(debug_[size_t(source)].size()) : 0;
}

const std::string& range_matrix::debug_line(int source, int n) const {
  if (n < 0 || n >= debug_line_count(source)) return kEmpty;
  return debug_[size_t(source)][size_t(n)];
}

double range_matrix::pack_age_s(int source) const {
  // -1 means that no pack of this source has been timed, or that there is no clock to compare
  // with.
  if ((source != 0 && source != 1) || pack_time_[size_t(source)] == 0 || !devices_) return -1;
  return (devices_->now_days() - pack_time_[size_t(source)]) * kSecondsPerDay;
}

// ---- clearing ----

void range_matrix::clear() {
  const int n = std::min(row_count(), kRangeCells);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      t_->cells[i][j] = {};
      // Only the mark from measuring is reset; the pair's other settings, such as frozen, outlast
      // a clear.
      t_->pairs[i][j].asymmetric = false;
      t_->text(i + 1, j + 1).clear();
    }
}

void range_matrix::clear_line(int index, bool column, bool keep_recent) {
  const int n = std::min(row_count(), kRangeCells);
  if (index < 0 || index >= n) return;
  // Without devices_ the time is 0, so with keep_recent set the filled cells count as recent and
  // stay.
  const double now = devices_ ? devices_->now_days() : 0;
  for (int k = 0; k < n; ++k) {
    // One loop serves both directions: index is held as the column or as the row while k runs
    // along the line.
    const int r = column ? k : index, c = column ? index : k;
    range_cell& cell = t_->cells[r][c];
    if (cell.distance != 0 && keep_recent && (now - cell.updated) * kSecondsPerDay < kRecentS) continue;
    cell.distance = 0;
    t_->pairs[r][c].asymmetric = false;
    t_->text(r + 1, c + 1).clear();
  }
}

void range_matrix::clear_device_distances(uint8_t address, bool keep_recent) {
  // Empties only the column, that is, what the device sent; distances it received, in its row,
  // remain.
  clear_column(find_row(address, 0), keep_recent);
}

range_matrix& main_range_matrix() {
  static range_matrix m;
  return m;
}

}  // namespace vz
