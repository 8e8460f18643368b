// What the device commands ask of parts of the program the automation area does not link
// (the map view and window, the distance table, the firmware flash band, the parameter
// panel). The program's wiring plugs each; an unplugged hook answers as if the part were
// not there (no map view, nothing shown, nothing written).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vz {

class trobot_vodudoduz_parameters;

// What the map item of a mobile beacon knows of its heading.
struct heading_facts {
  int state = 0;  // 0 none, 1 unknown, 2 known, 3 stale
  bool captured = false;
  bool motion_seen = false;
  int take_backs = 0;
  int control_returns = 0;
};

// The flash band of the firmware update.
struct flash_band_facts {
  bool legacy = false;
  bool shown = false;
  int progress = -1;  // percent; -1 while nothing is written
};

// The map window's frames: asked for by arriving positions, and painted whole.
struct map_frame_counts {
  uint64_t asked = 0, painted = 0;
};

// The last items of the time-reset timing window, as they came (empty: none yet), and how
// long ago each came, in seconds.
struct tr_timing_items {
  std::vector<uint8_t> modem;   // the modem's NIA timing item, 98 bytes
  std::vector<uint8_t> beacon;  // the beacon timing item, 65 bytes
  double modem_age_s = 0, beacon_age_s = 0;
};

struct command_hooks {
  // The distance table forgets every measured distance.
  std::function<void()> range_matrix_clear;
  // The map window clears its map without asking.
  std::function<void()> clear_map_silent;
  // A wake broadcast went out: the wake-latency watch starts.
  std::function<void()> wake_latency_snapshot;
  // The flash band: its state, and the switch to or from its legacy place (the indicator
  // and the menu check).
  std::function<flash_band_facts()> flash_band;
  std::function<void(bool legacy)> set_flash_band_legacy;
  // The map view exists; the heading facts of an address's map item (made when missing;
  // none when no item can be made).
  std::function<bool()> map_view_exists;
  std::function<std::optional<heading_facts>(int address)> heading_of;
  // The map view's plane (0 XY, 1 YZ, 2 XZ; none without a map view and its button), and
  // one click of its plane button.
  std::function<std::optional<int>()> view_plane;
  std::function<void()> click_view_plane;
  // The parameter panel's reset button, pressed as the operator presses it (for the
  // selected device).
  std::function<void()> press_reset_button;
  // The map window's frame counts (zero without the window).
  std::function<map_frame_counts()> map_frames;
  // The time-reset timing window: opened (raised when shown), closed when shown, and its
  // last items.
  std::function<void()> open_tr_timings;
  std::function<void()> close_tr_timings;
  std::function<tr_timing_items()> last_tr_timing_items;
  // Control is with the companion 3D viewer (it holds the ports).
  std::function<bool()> control_with_3d_viewer;
};

command_hooks& device_command_hooks();

}  // namespace vz
