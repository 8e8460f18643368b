// The rectangles of the labels drawn on the map since the back buffer was last filled. A new
// label that would overlap one of them is not drawn, so that crowded labels stay readable.
// Thousands of labels are drawn in a frame: a grid of cells over the buffer finds the
// rectangles near a new one instead of a walk over all of them. Plain C++.
#pragma once

#include <cstdint>
#include <vector>

namespace vz {

struct text_rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class text_rect_list {
 public:
  // Sizes the grid for a buffer of this size; rectangles outside it are still kept.
  void set_area(int width, int height);
  void clear();
  // r collides with a kept rectangle that it overlaps when taken 3 pixels further right and
  // down: r.left + 3 < right, r.right + 3 > left, r.top + 3 < bottom, r.bottom + 3 > top.
  bool collides(const text_rect& r) const;
  void add(const text_rect& r);
  const std::vector<text_rect>& rects() const { return rects_; }

 private:
  struct cell_range {
    int x0, x1, y0, y1;
  };
  cell_range cells_of(int32_t left, int32_t top, int32_t right, int32_t bottom) const;

  std::vector<text_rect> rects_;
  std::vector<std::vector<uint32_t>> cells_{1};
  std::vector<uint32_t> used_cells_;
  int columns_ = 1, rows_ = 1;
};

}  // namespace vz
