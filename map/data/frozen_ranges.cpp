/*
 * Works on one current cell of the distance table. Freezing flags both directions of the pair,
 * commits it, hands the distance to the hook in whole millimetres and stores it in the matrix in
 * metres. Freezing a single pair drops any queued work, while freezing all pairs fills a queue of
 * entries that name their devices by address. freeze_all applies the first entry itself unless a
 * write is waiting; the rest need apply_next_frozen_range called again until it returns false.
 */
#include "map/data/frozen_ranges.h"

#include <algorithm>
#include <cmath>


namespace vz {

bool tdistance_popup_class::select(int row, int column) {
  const int n = std::min(matrix_.row_count(), kRangeCells);
  if (row < 0 || column < 0 || row >= n || column >= n) {
    // A failed select leaves no current cell, so the commands that test valid() do nothing until
    // another cell is picked.
    row_ = column_ = -1;
    return false;
  }
  row_ = row, column_ = column;
  return true;
}

void tdistance_popup_class::set_frozen_both(bool on) {
  if (range_pair_state* p = matrix_.pair_at(row_, column_)) p->frozen = on;
  if (range_pair_state* p = matrix_.pair_at(column_, row_)) p->frozen = on;
}

void tdistance_popup_class::freeze_with(double distance_mm) {
  if (!valid()) return;
  set_frozen_both(true);
  // The settings and the ranges file keep the flags; both devices get their pair lists.
  matrix_.commit_pair(row_, column_, true);
  const range_matrix_row r = matrix_.row(row_), c = matrix_.row(column_);
  // The hook takes whole millimetres and the matrix metres: 2500.4 mm goes out as 2500 and is
  // stored from 2.5004.
  if (hook_) hook_->write(r.address, r.sub_key, c.address, c.sub_key, int32_t(std::lround(distance_mm)));
  matrix_.set_distance(row_, column_, distance_mm / 1000);
  matrix_.set_distance(column_, row_, distance_mm / 1000);
}

void tdistance_popup_class::freeze_pair() {
  if (!valid()) return;
  queue_.clear(), index_ = 0;
  freeze_with(double(matrix_.distance_cell(row_, column_).distance) * 1000);
}

void tdistance_popup_class::freeze_average(bool queue) {
  if (!valid()) return;
  const double mm =
      (double(matrix_.distance_cell(row_, column_).distance) + matrix_.distance_cell(column_, row_).distance) / 2 * 1000;
  if (!queue) {
    queue_.clear(), index_ = 0;
    freeze_with(mm);
    return;
  }
  // Once 999 entries are queued, a further pair is left out.
  if (queue_.size() >= kQueueCapacity) return;
  const range_matrix_row r = matrix_.row(row_), c = matrix_.row(column_);
  queue_.push_back({r.address, r.sub_key, c.address, c.sub_key, int32_t(std::lround(mm))});
}

void tdistance_popup_class::unfreeze_pair() {
  if (!valid()) return;
  set_frozen_both(false);
  matrix_.commit_pair(row_, column_, true);
}

void tdistance_popup_class::freeze_all(frozen_range_filter* filter) {
  queue_.clear(), index_ = 0;
  const int n = std::min(matrix_.row_count(), kRangeCells);
  for (int c = 0; c < n; ++c)
    for (int r = 0; r < n; ++r) {
      // select moves the current cell, so the loop ends on the last cell it visited. Both (r, c)
      // and (c, r) come up, and the filter sees just the row's device.
      if (r == c || !select(r, c)) continue;
      if (!filter || filter->accepts(matrix_.row(r).address)) freeze_average(true);
    }
  apply_next_frozen_range();
}

void tdistance_popup_class::unfreeze_all(frozen_range_filter* filter) {
  const int n = std::min(matrix_.row_count(), kRangeCells);
  for (int c = 0; c < n; ++c)
    for (int r = 0; r < n; ++r) {
      if (r == c || !select(r, c)) continue;
      if (!filter || filter->accepts(matrix_.row(r).address)) unfreeze_pair();
    }
}

void tdistance_popup_class::toggle_use() {
  range_pair_state* p = valid() ? matrix_.pair_at(row_, column_) : nullptr;
  if (!p) return;
  p->use = !p->use;
  matrix_.commit_pair(row_, column_, false);
}

void tdistance_popup_class::toggle_cleared() {
  if (range_pair_state* p = valid() ? matrix_.pair_at(row_, column_) : nullptr) p->cleared = !p->cleared;
}

void tdistance_popup_class::set_distance(double metres) {
  if (!valid() || !std::isfinite(metres)) return;
  queue_.clear(), index_ = 0;
  freeze_with(std::clamp(metres, 0.01, 65.0) * 1000);
}

bool tdistance_popup_class::apply_next_frozen_range() {
  // The entry stays at index_, and a later call tries it again.
  if (index_ < queue_.size() && hook_ && hook_->waiting()) return true;
  if (index_ >= queue_.size()) {
    queue_.clear(), index_ = 0;
    return false;
  }
  const entry e = queue_[index_];
  // The rows may have moved since the entry was queued: find its devices again.
  const int r = matrix_.find_row(e.row_address, e.row_sub), c = matrix_.find_row(e.column_address, e.column_sub);
  if (select(r, c)) freeze_with(e.distance_mm);
  // The index moves on even when a device is no longer found, so a lost row can't stall the queue.
  // Applying the last entry empties the queue and still answers true; the next call answers false.
  if (++index_ >= queue_.size()) queue_.clear(), index_ = 0;
  return true;
}

tdistance_popup_class& main_distance_popup() {
  static tdistance_popup_class f(main_range_matrix());
  return f;
}

}  // namespace vz
