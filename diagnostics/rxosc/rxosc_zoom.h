// The oscilloscope's zoom. The receiver records a fixed number of samples over a window
// whose start (shift, cm) and resolution (scale) the modem's router block sets, so a
// horizontal zoom reprograms the modem: the next frames cover the zoomed stretch with full
// resolution. The vertical zoom stays a display matter. Here: the vertical ranges of the
// display modes, the shift and scale a drag gives, and the history that undoes and redoes
// zooms (plain C++; the window applies the results).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vz {

// The levels the chart shows for the display mode (index of the mode box) and the zero
// style (0 relative, 1 absolute); a two-channel stream frame draws its second channel
// 2048 lower, so the range reaches that far down.
struct level_range {
  double low = 0, high = 0;
};
level_range vertical_range_of(int32_t display_mode, int32_t zero_style, bool two_channel_stream);

// A chart extent in its own units: x in metres, y in levels.
struct chart_extent {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The limits of the two edits the router block carries.
constexpr int32_t kShiftMaxCm = 6000;
constexpr int32_t kScaleMax = 255;

struct zoom_outcome {
  bool changed = false;  // the window (shift or scale) differs from before
  int32_t shift_cm = 0;
  int32_t scale = 1;
  // The chart's levels: the mode's vertical range, or the dragged y extent.
  bool vertical_range = false;
  double y1 = 0, y2 = 0;
};
// A drag from the full extent `full` to `dragged` at the window's shift and scale. With
// reset, a drag that does not narrow the chart (a click, a zoom out) goes back to the whole
// receive distance: scale 1, shift 0. The results stay in the edits' ranges: a drag that
// starts left of the first sample shifts no further back than 0.
zoom_outcome zoom_of(const chart_extent& full, const chart_extent& dragged, int32_t shift_cm, int32_t scale,
                     bool reset);

// The close zoom onto the detected front the last frame left (shift −1: none): the new
// shift and scale, or nothing to do.
struct front_zoom;
bool close_zoom_of(const front_zoom& front, int32_t scale, int32_t& new_shift, int32_t& new_scale);

// The zoom history: each zoom adds an entry; undo and redo step through them. A zoom after
// an undo drops the undone entries.
class toscill_zoom {
 public:
  struct entry {
    float x_min = 0, y_min = 0, x_max = 0, y_max = 0, scale = 1, shift = 0;
  };
  // Set while an entry is applied: the zoom it causes adds no entry.
  bool applying = false;

  void add(const entry& e);
  // The entry to apply, or null when there is none (fewer than two entries for an undo,
  // the end of the list for a redo).
  const entry* undo();
  const entry* redo();
  int32_t count() const { return count_; }
  size_t size() const { return entries_.size(); }

 private:
  std::vector<entry> entries_;
  int32_t count_ = 0;
};

}  // namespace vz
