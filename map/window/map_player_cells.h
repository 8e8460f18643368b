// The player and recorder cells of the map's toolbar in the advanced layout: the transport
// row, the player cell and the three recorder cells. The toolbar places them, orders the
// presses and asks these for their contents, presses and hints; the rules behind them are in
// map_player_controls, recorder_cells and the live data, reached through the links below. The
// simple layout collapses all of them.
#pragma once

#include <cstdint>
#include <string>

#include "base/state/stand_ins.h"
#include "map/window/map_player_controls.h"
#include "map/window/recorder_cells.h"
#include "map/window/toolbar_links.h"

class QPainter;

namespace vz {

class Tvodudoduz_graph_form;

// What the cells need of the live data's curves and real-time players.
class map_live_settings {
 public:
  virtual ~map_live_settings() = default;
  // The real-time players' counts and jump threshold from the settings (every 500 ms).
  virtual void copy_player_settings() = 0;
  // Ultrasound curve window 0..2 (short, mid, long).
  virtual bool curve_window_visible(int window) = 0;
  virtual void set_curve_window_visible(int window, bool on) = 0;
  virtual std::string curve_window_hint(int window) = 0;
};

class map_live_settings_stand_in : public map_live_settings, public stand_in {
 public:
  map_live_settings_stand_in() : stand_in("map curve and player cells -> live-data curves and real-time players") {}
  void copy_player_settings() override {}
  bool curve_window_visible(int) override { return false; }
  void set_curve_window_visible(int, bool) override {}
  std::string curve_window_hint(int) override { return {}; }
};

class toolbar_layout;

class map_player_cells : public toolbar_player_cells {
 public:
  map_player_cells(Tvodudoduz_graph_form& form, player_track_store& store, recorder_cells_source& recorder,
                   map_live_settings& live);

  bool player_mode() override;
  void player_press() override;
  void player_line_press() override;
  bool transport_press(int x, int y, int button) override;
  void recorder_press(toolbar_cell c, int button) override;
  void paint_cell(QPainter& p, toolbar_cell c, int left, int top) override;

  // The transport buttons' and recorder cells' hints for the pointer at (x, y).
  void hover(int x, int y, const toolbar_layout& layout);
  // The 500 ms timer: the recorder cells' refresh and the real-time players' settings.
  void refresh();
  // A left press on the map that nothing else took.
  bool pick_track_dot(int x, int y, bool ctrl);
  // A right press on the recorder's tall cell opens no popup menu: true once after it.
  bool take_popup_detached();

  map_player_controls& player() { return player_; }
  recorder_cells& recorder() { return recorder_; }

 private:
  Tvodudoduz_graph_form& form_;
  map_live_settings& live_;
  map_player_controls player_;
  recorder_cells recorder_;
  bool popup_detached_ = false;
};

}  // namespace vz
