/*
 * Turns a drag on the chart into the shift and scale of the receive window, picks the levels shown
 * vertically, and keeps the list of zooms for undo and redo. The range and zoom functions hold no
 * state and work on their arguments alone; only the history remembers anything, as a vector plus a
 * count of the entries in force.
 */
#include "diagnostics/rxosc/rxosc_zoom.h"

#include <algorithm>
#include <cmath>

#include "diagnostics/frames/frame_display.h"

namespace vz {

// Absolute ranges have 2048 as the zero level: in mode 3, 1793 to 2048 is the same stretch as -255
// to 0 in relative style.
level_range vertical_range_of(int32_t display_mode, int32_t zero_style, bool two_channel_stream) {
  const bool absolute = zero_style == 1;
  level_range r;
  switch (display_mode) {
    case 3: r = absolute ? level_range{1793, 2048} : level_range{-255, 0}; break;
    case 4: r = absolute ? level_range{2018, 2048} : level_range{-30, 0}; break;
    default: r = absolute ? level_range{0, 4096} : level_range{-2050, 200}; break;
  }
  if (two_channel_stream) r.low -= kSecondSetOffset;
  return r;
}

zoom_outcome zoom_of(const chart_extent& full, const chart_extent& dragged, int32_t shift_cm, int32_t scale,
                     bool reset) {
  zoom_outcome z;
  const double dragged_width = dragged.x2 - dragged.x1;
  // A click has no width and counts as ratio 1, which avoids a division by zero and lets the reset
  // branch below take it.
  const double ratio = dragged_width > 0 ? (full.x2 - full.x1) / dragged_width : 1;
  // Metres become centimetres on top of the present shift. With a full extent of 0 to 10 m, a drag
  // from 2 to 4 m at shift 100 and scale 3 gives shift 200 + 100 = 300 and scale 3 * 5 = 15.
  double shift = std::round((dragged.x1 - full.x1) * 100) + shift_cm;
  double new_scale;
  z.changed = !(ratio == scale && shift == shift_cm);
  if (ratio <= 1 && reset) {
    new_scale = 1;
    shift = 0;
    z.vertical_range = true;
  } else {
    new_scale = std::min<double>(std::round(scale * ratio), kScaleMax);
    // Without reset the chart stays on the mode's levels; a narrowing drag with reset takes the
    // dragged y extent instead.
    z.vertical_range = !reset;
    z.y1 = dragged.y1;
    z.y2 = dragged.y2;
  }
  z.shift_cm = int32_t(std::clamp<double>(std::round(shift), 0, kShiftMaxCm));
  z.scale = int32_t(std::clamp<double>(new_scale, 1, kScaleMax));
  return z;
}

bool close_zoom_of(const front_zoom& front, int32_t scale, int32_t& new_shift, int32_t& new_scale) {
  // Without a detected front there is nothing to close in on; the modem keeps its window.
  if (front.shift_cm < 0) return false;
  new_scale = int32_t(std::clamp<double>(std::round(scale * front.factor), 1, kScaleMax));
  new_shift = std::min(front.shift_cm, kShiftMaxCm);
  return true;
}

void toscill_zoom::add(const entry& e) {
  // Entries past count_ are the undone ones: with three entries and one undo, count_ is 2, so the
  // third is cut before the new one takes its place.
  if (size_t(count_) < entries_.size()) entries_.resize(size_t(count_));
  entries_.push_back(e);
  ++count_;
}

// The oldest entry is never undone, being the view to return to. The pointer leads into the
// vector, so use it before the next add, which may move the storage.
const toscill_zoom::entry* toscill_zoom::undo() {
  if (count_ < 2) return nullptr;
  --count_;
  return &entries_[size_t(count_ - 1)];
}

const toscill_zoom::entry* toscill_zoom::redo() {
  if (size_t(count_) >= entries_.size()) return nullptr;
  return &entries_[size_t(count_++)];
}

}  // namespace vz
