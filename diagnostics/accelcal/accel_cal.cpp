/*
 * Turns accelerometer readings into rows, a summary per axis and the text grid, and stores rows
 * and summary in a binary file. add_sample takes either the manual or the automatic path; both use
 * the held reading in current_ and put results in rows_. refresh_table then derives the summary
 * from the settled rows and rewrites the grid, so changes to rows_ show only after it has run.
 * Loaded rows are unsettled, and summary_from_file_ keeps their summary from being recomputed.
 */
#include "diagnostics/accelcal/accel_cal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace vz {

namespace {

constexpr const char* kRowCaptions[] = {"Max", "Min", "Delta", "Zero", "K"};

template <typename T>
void put_le(std::string& out, T v) {
  unsigned char b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));
  out.append(reinterpret_cast<const char*>(b), sizeof(T));
}

// On a short read v keeps its old value; load_file relies on this.
template <typename T>
bool get_le(std::istream& in, T& v) {
  char b[sizeof(T)];
  if (!in.read(b, sizeof(T))) return false;
  std::memcpy(&v, b, sizeof(T));
  return true;
}

}  // namespace

std::string accel_rounded_text(float v) {
  if (!std::isfinite(v)) return std::string();
  char text[48];
  // Adding 0.0 turns a rounded -0 into 0.
  std::snprintf(text, sizeof text, "%.0f", std::nearbyint(double(v)) + 0.0);
  return text;
}

taccel_cal_class::taccel_cal_class() {
  grid_.cells.resize(size_t(accel_cal_grid::kFixedRows + 1));
  grid_.cells[0] = {"", "X", "Y", "Z"};
  for (size_t i = 0; i < 5; ++i) grid_.cells[i + 1][0] = kRowCaptions[i];
  reset();
}

// The grid is not touched: it shows the old rows until the next refresh_table.
void taccel_cal_class::reset() {
  rows_.clear();
  current_ = accel_cal_row{};
  moving_ = false;
  summary_from_file_ = false;
}

// With zero midway between the extremes, the span is half the spread: max 520 and min -480 give
// zero 20, span 500 and K 2. A span under 0.01 yields kNoValue, which avoids dividing by almost
// nothing and lies above kShownKLimit, so the K cell stays empty.
float taccel_cal_class::k_factor(float max, float zero) {
  const float span = max - zero;
  return std::fabs(span) >= 0.01f ? 1000.0f / span : kNoValue;
}

void taccel_cal_class::take_sample(float x, float y, float z, uint8_t marker) {
  current_.v = {x, y, z};
  current_.marker = marker;
}

// Settling a loaded row ends the file's summary: the next refresh counts settled rows only, so the
// other loaded rows no longer contribute.
void taccel_cal_class::set_last_row(const accel_cal_row& r) {
  if (rows_.empty()) return;
  rows_.back() = r;
  if (r.settled) summary_from_file_ = false;
}

void taccel_cal_class::append_current() {
  accel_cal_row r = current_;
  r.settled = true;
  rows_.push_back(r);
  summary_from_file_ = false;
  refresh_table();
}

void taccel_cal_class::save_line() {
  if (rows_.empty()) return;
  accel_cal_row r = current_;
  r.settled = true;
  set_last_row(r);
  refresh_table();
}

void taccel_cal_class::update_live_row(float x, float y, float z, uint8_t marker) {
  set_last_from(x, y, z, marker, false);
}

void taccel_cal_class::set_last_from(float x, float y, float z, uint8_t marker, bool settled) {
  take_sample(x, y, z, marker);
  accel_cal_row r = current_;
  r.settled = settled;
  set_last_row(r);
  refresh_table();
}

// Automatic example on one axis, from a held 0: 500 opens an unsettled row, 1000 updates it, 1004
// settles it. From there 1008 is steady, but 1015 opens a new row, being 11 away from the held
// 1004. A difference of exactly 10 is not a move.
void taccel_cal_class::add_sample(float x, float y, float z, uint8_t marker) {
  const bool moved = differs(x, current_.v[0]) || differs(y, current_.v[1]) || differs(z, current_.v[2]);
  if (manual_fill) {
    if (!rows_.empty()) {
      // The new row must be appended before the live update, which would otherwise overwrite the
      // line just saved.
      if (line_pending) append_current();
      update_live_row(x, y, z, marker);
    }
    // The first row is the reading held before this one, settled.
    if (rows_.empty()) append_current();
    line_pending = 0;
    return;
  }
  if (moving_) {
    if (moved) {
      update_live_row(x, y, z, marker);
      return;
    }
    // An exact repeat with the same marker does not count as a steady reading, so the row stays
    // open.
    if (marker == current_.marker && x == current_.v[0] && y == current_.v[1] && z == current_.v[2]) return;
    set_last_from(x, y, z, marker, true);
    moving_ = false;
    return;
  }
  if (moved) {
    take_sample(x, y, z, marker);
    moving_ = true;
    accel_cal_row r = current_;
    r.settled = false;
    rows_.push_back(r);
    return;
  }
  // Taking a reading flips the expected marker, so the same marker twice in a row updates the row
  // once.
  if (!rows_.empty() && current_.marker == marker) {
    // The steady period goes on: the row follows the reading, while the motion test keeps
    // comparing with the reading that began the period.
    current_.marker = uint8_t(current_.marker ? 0 : 1);
    accel_cal_row r;
    r.v = {x, y, z};
    r.marker = rows_.back().marker;
    r.settled = true;
    set_last_row(r);
    refresh_table();
  }
}

void taccel_cal_class::refresh_table() {
  const size_t n = rows_.size();
  auto& cells = grid_.cells;
  if (n == 0) {
    cells.resize(size_t(accel_cal_grid::kFixedRows + 1));
    for (size_t r = 1; r <= 6; ++r)
      for (size_t c = 1; c < 4; ++c) cells[r][c].clear();
    return;
  }
  cells.resize(n + size_t(accel_cal_grid::kFixedRows));
  accel_triple lo{kNoValue, kNoValue, kNoValue}, hi{-kNoValue, -kNoValue, -kNoValue};
  bool any_settled = false;
  for (size_t k = 0; k < n; ++k) {
    // Newest first: with three rows, grid row 6 shows number 3 and grid row 8 shows number 1.
    const size_t i = n - 1 - k;
    const accel_cal_row& row = rows_[i];
    auto& line = cells[size_t(accel_cal_grid::kFixedRows) + k];
    line[0] = std::to_string(i + 1);
    for (size_t a = 0; a < 3; ++a) line[a + 1] = accel_rounded_text(row.v[a]);
    if (!row.settled) continue;
    any_settled = true;
    for (size_t a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], row.v[a]);
      hi[a] = std::max(hi[a], row.v[a]);
    }
  }
  // Loaded rows are not settled: the file's summary stands until a row settles again.
  if (any_settled || !summary_from_file_) {
    for (size_t a = 0; a < 3; ++a) {
      min_[a] = lo[a];
      max_[a] = hi[a];
      delta_[a] = hi[a] - lo[a];
      zero_[a] = (hi[a] + lo[a]) / 2;
      k_[a] = k_factor(max_[a], zero_[a]);
    }
  }
  for (size_t a = 0; a < 3; ++a) {
    cells[1][a + 1] = accel_rounded_text(max_[a]);
    cells[2][a + 1] = accel_rounded_text(min_[a]);
    cells[3][a + 1] = accel_rounded_text(delta_[a]);
    cells[4][a + 1] = accel_rounded_text(zero_[a]);
    char k_text[48] = "";
    if (std::isfinite(k_[a]) && k_[a] <= kShownKLimit) std::snprintf(k_text, sizeof k_text, "%.3f", double(k_[a]));
    cells[5][a + 1] = k_text;
  }
}

// The order of fields must match load_file: signature, 15 summary floats, row count, then three
// floats per row, so two rows make 92 bytes.
bool taccel_cal_class::save_file(const std::string& path) const {
  std::string out;
  put_le<int32_t>(out, kFileSignature);
  for (const accel_triple* t : {&min_, &max_, &delta_, &zero_, &k_})
    for (float v : *t) put_le<float>(out, v);
  put_le<int32_t>(out, int32_t(rows_.size()));
  for (const accel_cal_row& r : rows_)
    for (float v : r.v) put_le<float>(out, v);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f.write(out.data(), std::streamsize(out.size()));
  return bool(f);
}

bool taccel_cal_class::load_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  summary_from_file_ = true;
  int32_t signature = 0;
  bool ok = get_le(f, signature);
  for (accel_triple* t : {&min_, &max_, &delta_, &zero_, &k_})
    for (float& v : *t) ok = ok && get_le(f, v);
  int32_t count = 0;
  if (ok && !get_le(f, count)) count = 0;
  if (!ok || count < 0 || count > kMaxFileRows) count = 0;
  // Rows the file does not reach keep zeros; the size is checked before it is trusted.
  std::vector<accel_cal_row> rows(static_cast<size_t>(count));
  // A file ending inside a row leaves the axes already read in place and the rest at zero; the row
  // count stays as the file gave it.
  for (accel_cal_row& r : rows) {
    bool row_ok = true;
    for (float& v : r.v) row_ok = row_ok && get_le(f, v);
    if (!row_ok) break;
  }
  rows_ = std::move(rows);
  refresh_table();
  return true;
}

}  // namespace vz
