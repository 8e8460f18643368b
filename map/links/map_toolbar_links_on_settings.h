// The map toolbar's view switches, served from the settings the map draws by and the
// device list's rows that mirror them: stationary beacons, grid, axes, paired-beacon
// angle, beacons view and robots view; the modem's service-zone row; the robots' sound
// rows; a new position log; the track-dot sizes of the dots' size list; and the control
// cell of the port hand-over.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "map/window/toolbar_links.h"

namespace vz {

class trobots_list;
class trobot_map_view;

// One choice of the track-dot size list: its caption, the dot's diameter on the map in
// metres (0: a fixed 5 pixels on the screen) and whether the dot is a square.
struct track_dot_choice {
  const char* caption;
  double diameter_m;
  bool square;
};
const std::array<track_dot_choice, 7>& track_dot_choices();

class map_toolbar_links_on_settings final : public map_toolbar_links {
 public:
  // The list and the map view are looked up at every call (both are made after the links
  // are set).
  map_toolbar_links_on_settings(trobots_list* (*list)(), trobot_map_view* (*view)());

  void view_facts(toolbar_facts& f) override;
  void switch_cell(toolbar_cell c) override;
  void realtime_player_switched(bool on) override;
  std::vector<std::string> dot_sizes() override;
  int dot_size_index() override { return dot_index_; }
  void select_dot_size(int index) override;
  // The control cell is the port hand-over's button: shown while the hand-over runs, its
  // press, caption, look and hint are the hand-over's.
  bool handover_active() override;
  void handover_press() override;
  std::string handover_hint() override;
  // The device list's location update mode and its manual update.
  int location_update_mode() override;
  void update_location_manual() override;

 private:
  void robots_sound_switch();
  trobots_list* (*list_)();
  trobot_map_view* (*view_)();
  int dot_index_ = 0;
};

}  // namespace vz
