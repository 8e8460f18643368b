// Keeping the map view in the settings file: a burst of changes (a drag, a wheel spin) is
// written once, a second after the last change, and the stored view is applied at start-up
// so that the same map point stays in the middle of a resized window.
#pragma once

#include "map/engine/map_panel.h"
#include "map/engine/map_view_transform.h"

namespace vz {

// The map view owns one and tells it of every view change; the map window's 500 ms timer
// asks it to save.
class map_view_save {
 public:
  // The view is due to be saved one second from now.
  void mark_view_changed();
  // When the due time has passed: the view's keys into the program's settings, the settings
  // file written, the due time cleared. Without a panel (no map window yet) the view centre
  // is left as it is. Answers whether the file was written.
  bool save_view_if_due(const taffine_transform_map_view& t, const map_panel* panel);
  bool due_set() const { return due_ > 0; }

 private:
  double due_ = 0;  // monotonic seconds; 0 when nothing is due
};

// Before the first restore: a stored view without a centre (a first run) gets the offset
// that puts the world origin in the middle of the map image, a little above it for the
// bottom buttons. A stored centre is kept as it is (it decides the offset then).
void preset_saved_view_centre(int image_width, int image_height);

// The stored rotation, offset and scale, then the stored centre when it is valid and the
// panel is wider than 50 pixels.
void apply_saved_map_view(taffine_transform_map_view& t, const map_panel* panel);

}  // namespace vz
