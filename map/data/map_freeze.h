// What the map's freeze, measurement-update and build-mode buttons do to the submaps: a
// submap is frozen or unfrozen on its own; the whole map only freezes while every submap
// is frozen (a single submap freezes together with the map); the modem measures a submap
// once on request only in the manual build mode. The buttons' pictures and presses are the
// map view's; the rules and their refusals are here. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "map/data/submap_model.h"

namespace vz {

// What the buttons need of device 0, the map window and the logs; the wiring plugs them.
class map_freeze_links {
 public:
  virtual ~map_freeze_links() = default;
  // The device list exists, device 0 is a modem / a modem of hardware version 2.7.
  virtual bool device_list() = 0;
  virtual bool modem() = 0;
  virtual bool modem_hw27() = 0;
  // Limiting zones are being written (the press waits; the window says so itself).
  virtual bool zones_write_busy() = 0;
  // Device 0's writes: submap parameters (mode as the submap write takes it), the router
  // parameters, a submap command.
  virtual void write_submap_params(int32_t mode) = 0;
  virtual void write_router_params() = 0;
  virtual bool send_submap_command(uint8_t command, uint8_t submap) = 0;
  // A notice on the map (seconds, 0x00BBGGRR) and the left messages list's button slot.
  virtual void notice(const std::string& text, double seconds, uint32_t colour) = 0;
  virtual void left_message(const std::string& text) = 0;
  // The actions log's "map freeze" / "submap freeze" lines.
  virtual void log_map_freeze(bool on) = 0;
  virtual void log_submap_freeze(int32_t submap, bool on) = 0;
  // The robot the robot window shows stops for the frozen map.
  virtual void freeze_robot() = 0;
  // The position log goes on in a new file.
  virtual void start_new_position_log() = 0;
  // A submap unfrozen by the operator: the axes frame is pinned before the modem solves it
  // again, and the answer to the submap write knows which submap it was.
  virtual void submap_unfrozen(int32_t submap) = 0;
  // The position log's submap-freeze record; incomplete: some member pair lacks a good distance.
  virtual void log_freeze_submap(int32_t submap, bool incomplete) = 0;
  // The selected device's submap-height and read-only rows follow the freeze.
  virtual void refresh_selected_device_rows() = 0;
};

// The program's links (plugged by the wiring); without them there is no device list and
// every press does nothing.
map_freeze_links& freeze_links();
void set_freeze_links(map_freeze_links* links);

// Stores the map-frozen flag; a change is logged and goes to the modem with the router
// parameters. Every freeze, even of a frozen map, stops the shown robot, is an entry of the
// map's state history and starts a new position log file.
void set_map_frozen(tsubmaps_list& list, map_freeze_links& links, bool on);

// The submap's members take their pair distances (millimetres) from the distance table;
// false when some pair has no distance or a bad one.
bool reload_pair_distances(tsubmap& submap, double now_days);

// The freeze button: the selected submap, else the map.
void freeze_press(tsubmaps_list& list, map_freeze_links& links);
// The short freeze button beside a frozen selected submap: the map. False when refused.
bool short_freeze_press(tsubmaps_list& list, map_freeze_links& links);
std::string freeze_hint(const tsubmaps_list& list);

// The measurement update: the modem measures the selected submap's distances once.
bool manual_update_unavailable(const tsubmaps_list& list, map_freeze_links& links);
void manual_update_press(tsubmaps_list& list, map_freeze_links& links);
// The build mode of the selected submap: automatic or manual.
bool build_mode_unavailable(const tsubmaps_list& list, map_freeze_links& links);
void build_mode_press(tsubmaps_list& list, map_freeze_links& links);

}  // namespace vz
