/*
 * Finds label overlaps through a grid of 64-pixel cells. A rectangle is stored once and its index
 * is entered in each cell it touches, so a test compares only the rectangles listed in the cells
 * under the new one. Until an area is set, a single cell holds everything.
 */
#include "map/engine/text_rect_list.h"

#include <algorithm>

namespace vz {

namespace {

constexpr int kCellShift = 6;  // cells of 64 × 64 pixels: a few labels each
constexpr int32_t kCollisionMargin = 3;

int cell_of(int32_t v, int count) {
  const int c = v >> kCellShift;  // floors negative values too
  // Coordinates outside the grid fall into its border cells, when adding and when testing alike,
  // so rectangles beyond the buffer still meet.
  return std::clamp(c, 0, count - 1);
}

}  // namespace

void text_rect_list::set_area(int width, int height) {
  const int columns = std::max(1, (std::max(width, 0) >> kCellShift) + 1);
  const int rows = std::max(1, (std::max(height, 0) >> kCellShift) + 1);
  // Widths 640 and 700 both give 11 columns; an unchanged grid keeps its rectangles.
  if (columns == columns_ && rows == rows_) return;
  // Must come before the resize, while the used cell numbers still refer to the old grid.
  clear();
  columns_ = columns;
  rows_ = rows;
  cells_.assign(size_t(columns) * size_t(rows), {});
}

void text_rect_list::clear() {
  rects_.clear();
  for (uint32_t c : used_cells_) cells_[c].clear();
  used_cells_.clear();
}

text_rect_list::cell_range text_rect_list::cells_of(int32_t left, int32_t top, int32_t right, int32_t bottom) const {
  return {cell_of(std::min(left, right), columns_), cell_of(std::max(left, right), columns_),
          cell_of(std::min(top, bottom), rows_), cell_of(std::max(top, bottom), rows_)};
}

bool text_rect_list::collides(const text_rect& r) const {
  // 64-bit sums, since an edge near INT32_MAX would overflow with the margin; the cell lookup gets
  // them capped.
  const int64_t left = int64_t(r.left) + kCollisionMargin, right = int64_t(r.right) + kCollisionMargin;
  const int64_t top = int64_t(r.top) + kCollisionMargin, bottom = int64_t(r.bottom) + kCollisionMargin;
  auto hits = [&](const text_rect& o) { return left < o.right && right > o.left && top < o.bottom && bottom > o.top; };
  const cell_range cr = cells_of(int32_t(std::min<int64_t>(left, INT32_MAX)), int32_t(std::min<int64_t>(top, INT32_MAX)),
                                 int32_t(std::min<int64_t>(right, INT32_MAX)), int32_t(std::min<int64_t>(bottom, INT32_MAX)));
  for (int cy = cr.y0; cy <= cr.y1; ++cy)
    for (int cx = cr.x0; cx <= cr.x1; ++cx)
      for (uint32_t i : cells_[size_t(cy) * size_t(columns_) + size_t(cx)])
        if (hits(rects_[i])) return true;
  return false;
}

void text_rect_list::add(const text_rect& r) {
  const uint32_t index = uint32_t(rects_.size());
  rects_.push_back(r);
  const cell_range cr = cells_of(r.left, r.top, r.right, r.bottom);
  for (int cy = cr.y0; cy <= cr.y1; ++cy)
    for (int cx = cr.x0; cx <= cr.x1; ++cx) {
      const uint32_t c = uint32_t(cy * columns_ + cx);
      // Noted on its first entry only, so that clearing visits each filled cell once.
      if (cells_[c].empty()) used_cells_.push_back(c);
      cells_[c].push_back(index);
    }
}

}  // namespace vz
