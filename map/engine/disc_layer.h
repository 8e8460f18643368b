// Filled discs kept between frames in a picture of their own, with what covers each pixel:
// nothing, a halo or a disc. A pass that draws tens of thousands of small discs at random
// places spends its time waiting on the writes; when only new discs come between two frames
// the layer takes just those and is copied onto the frame in one sweep along its rows.
//
// The discs of a pass overlap in a fixed order: every halo lies under every disc, and
// within each kind a later disc covers an earlier one. New discs go under what the layer
// already holds (the pass draws its newest first), so a pixel is written only where the
// layer holds nothing of the same kind or above; the layer then holds the pixels the pass
// would have left drawing all of them one after the other. Older discs, met later in the
// pass, go over what it holds instead, but a halo still never over a disc.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "map/engine/bmp_buf.h"
#include "map/engine/map_canvas.h"

namespace vz {

// The rows' half-widths of a filled disc of the radius (rows 0..r): the largest w ≤ r with
// w² + j² ≤ r² + 1.
void disc_half_widths(int r, std::vector<int32_t>& out);

class disc_layer {
 public:
  enum cover : uint8_t { kNothing = 0, kHalo = 1, kDisc = 2 };
  // What the pixels hold where nothing covers them. A pixel of a disc may be the same value
  // (a colour of alpha 0 and black): the layer then goes onto the buffer by its covers.
  static constexpr pixel_t kUncovered = 0;

  // An empty layer of the size.
  void reset(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  // The discs in the order a pass draws them one over the other, each under everything the
  // layer holds: inside the layer's size only.
  void put_under(std::span<const map_canvas::disc_dot> discs, cover kind);
  // The discs in pass order over everything the layer holds of their kind and below.
  void put_over(std::span<const map_canvas::disc_dot> discs, cover kind);
  // Discs drawn later in the pass than the layer's, written straight into the buffer (of the
  // layer's size) after the layer went onto it: halos go under the layer's discs, so a pixel
  // one of them covers is left alone. Through the buffer's clip and fade where it has them.
  void draw_halos_under_discs(tbmp_buf& buf, std::span<const map_canvas::disc_dot> halos);
  // Every pixel the layer covers, written into the buffer (of the layer's size).
  void draw_onto(tbmp_buf& buf) const;
  // Whether the buffer would take every pixel value the layer holds unchanged over the
  // layer's whole area (inside its clip, no fade, no tracking).
  bool buffer_takes_plainly(const tbmp_buf& buf) const;

 private:
  int width_ = 0, height_ = 0;
  std::vector<pixel_t> pixels_;  // kUncovered where cover_ is kNothing
  std::vector<uint8_t> cover_;
  bool uncovered_value_put_ = false;  // a disc's pixel is kUncovered
  // Per row, the first and last column covered (first > last: none).
  std::vector<int32_t> first_, last_;
  // The pixel values put in, each once.
  std::vector<pixel_t> values_;
  std::vector<std::vector<int32_t>> spans_;  // by radius, measured on first use
  std::vector<int32_t> scratch_;             // the half-widths of a larger radius

  // The rows' half-widths of the radius.
  const int32_t* spans_of(int r);
  // The disc's rows inside the layer as (row, first column, last column); false when it has
  // none.
  template <typename Row>
  bool each_row(const map_canvas::disc_dot& d, Row&& row);
  void note_value(pixel_t value);
  // The discs from first to last, each over what came before it, onto the pixels whose
  // cover is below the mark.
  template <typename It>
  void put(It first, It last, cover kind, uint8_t below);
};

}  // namespace vz
