// What the map's toolbar cells read and start in other areas: the device list's view
// switches, the track-dot sizes, the hand-over with the companion viewer, and the player's
// and recorder's own cells, whose content and actions are theirs. Until the wiring plugs
// the real ones the stand-ins show every switch off, offer no dot sizes, no player mode and
// no recorder, and take the presses without effect.
#pragma once

#include <string>
#include <vector>

#include "base/state/stand_ins.h"
#include "map/window/toolbar_cells.h"

class QPainter;

namespace vz {

class map_toolbar_links {
 public:
  virtual ~map_toolbar_links() = default;
  // Fills the device list's view switches, modes, floors, the first active robot's sounds
  // and the hand-over state of the facts.
  virtual void view_facts(toolbar_facts& f) = 0;
  // The view switches of the cells that change the device list's rows and modes: service
  // zones, floor plan, beacons, grid, axes, angle, beacons view, robots view, robots sound,
  // new log (the ultrasound curve windows are the live data's: map_live_settings).
  virtual void switch_cell(toolbar_cell c) = 0;
  // The real-time player was switched (the setting holds the new state): the device list's
  // player rows follow it, with their read-only states.
  virtual void realtime_player_switched(bool on) = 0;
  // The track-dot sizes of the dots' size list and the selected one (-1: none).
  virtual std::vector<std::string> dot_sizes() = 0;
  virtual int dot_size_index() = 0;
  virtual void select_dot_size(int index) = 0;
  // The hand-over with the companion viewer runs (its cell shows); its press and hint.
  virtual bool handover_active() = 0;
  virtual void handover_press() = 0;
  virtual std::string handover_hint() = 0;
  // Device 0's location update: -1 not available, 0 automatic, 1 by request, 2 triggered;
  // and the manual update the location-update switch asks for.
  virtual int location_update_mode() = 0;
  virtual void update_location_manual() = 0;
};

class map_toolbar_links_stand_in : public map_toolbar_links, public stand_in {
 public:
  map_toolbar_links_stand_in() : stand_in("map toolbar -> view switches and dot sizes") {}
  void view_facts(toolbar_facts&) override {}
  void switch_cell(toolbar_cell) override {}
  void realtime_player_switched(bool) override {}
  std::vector<std::string> dot_sizes() override { return {}; }
  int dot_size_index() override { return -1; }
  void select_dot_size(int) override {}
  bool handover_active() override { return false; }
  void handover_press() override {}
  std::string handover_hint() override { return ""; }
  int location_update_mode() override { return -1; }
  void update_location_manual() override {}
};

// The player's and recorder's cells: player mode, the transport row and the three recorder
// cells draw and act through their own code at their places in the toolbar.
class toolbar_player_cells {
 public:
  virtual ~toolbar_player_cells() = default;
  virtual bool player_mode() = 0;
  // The player cell's press (enter or leave player mode).
  virtual void player_press() = 0;
  // The press on the player line at the top centre ends player mode.
  virtual void player_line_press() = 0;
  // A transport button under the point; true when one is there (the press is taken, and
  // acts only in player mode).
  virtual bool transport_press(int x, int y, int button) = 0;
  virtual void recorder_press(toolbar_cell c, int button) = 0;
  // Draws the transport row / a recorder cell at its place.
  virtual void paint_cell(QPainter& p, toolbar_cell c, int left, int top) = 0;
};

class toolbar_player_cells_stand_in : public toolbar_player_cells, public stand_in {
 public:
  toolbar_player_cells_stand_in() : stand_in("map toolbar -> player and recorder cells") {}
  bool player_mode() override { return false; }
  void player_press() override {}
  void player_line_press() override {}
  bool transport_press(int, int, int) override { return false; }
  void recorder_press(toolbar_cell, int) override {}
  void paint_cell(QPainter&, toolbar_cell, int, int) override {}
};

}  // namespace vz
