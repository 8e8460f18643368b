// The submap moves and beacon drags as the map window carries them out: the map view's
// transform and device items, the device list's records, the window's notices and
// messages, and the submap write of device 0 through the program's queue.
#pragma once

#include "map/data/submap_geometry.h"

namespace vz {

class Tvodudoduz_graph_form;
class trobot_map_view;

class submap_moves_links_on_map_window : public submap_moves_links {
 public:
  submap_moves_links_on_map_window(Tvodudoduz_graph_form& form, trobot_map_view& view)
      : form_(form), view_(view) {}
  bool view_exists() override { return true; }
  tvector_3d screen_to_map(double x, double y) override;
  tvector_3d map_to_screen(const tvector_3d& p) override;
  double view_scale() override;
  void set_item_position(uint8_t address, const tvector_3d& p) override;
  void shift_items(const std::array<bool, 256>& marked, float dx, float dy) override;
  bool all_floors_shown() override { return true; }
  bool z_visible(int32_t z_mm) override;
  void repaint() override;
  int32_t nail_kinds(uint8_t address) override;
  int32_t frequency_hz(uint8_t address) override;
  void write_submap_params() override;
  bool ctrl_held() override;
  void show_notice(const std::string& text, int seconds, color_t colour, int size) override;
  void post_drag_message(const std::string& text, int seconds, color_t colour) override;
  bool assistant_running() override;
  bool assistant_in_setup() override;
  void assistant_set_beacon_position(uint8_t address, double x, double y) override;
  void place_beacon(uint8_t address, double x, double y) override;

 private:
  Tvodudoduz_graph_form& form_;
  trobot_map_view& view_;
};

}  // namespace vz
