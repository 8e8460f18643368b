// The map's frame: the origin, X-axis and third beacon recorded in _map_anchor.txt when the
// map is frozen, pinned into the modem's router parameters before the modem solves the map
// again (axes_arm), by a command (setaxis, mapaxes, mapupdate) or by the anchor guard when
// the live positions leave that frame. And the freeze commands with the return to the main
// modem after the modem restart a freeze schedules. GUI thread.
#pragma once

#include <string>

namespace vz {

class command_dispatcher;

struct map_anchor {
  int origin = 0, x_axis = 0, third = 0;
};
// The first line of _map_anchor.txt; true when the origin and the X axis are both set.
bool map_anchor_read(map_anchor& out);

// Pins the recorded frame before the modem re-solves the map (with the anchor_guard setting);
// context names who asked in the journal.
void axes_arm(const std::string& context);

void anchor_guard_supervisor();
void freeze_return_supervisor();
// Forgets the guard's and the freeze's state (tests).
void map_frame_reset();

}  // namespace vz
