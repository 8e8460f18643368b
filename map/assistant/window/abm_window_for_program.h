// The map-build assistant's window on the program's device list, map view and map window.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "devices/records/robots_list.h"
#include "map/assistant/abm_window_links.h"

namespace vz {

// The classes below hold or pass these types by reference only, so declarations are enough here
// and the full types are needed just where the methods are defined.
class trobot_map_view;
class Tvodudoduz_graph_form;
class tdrawitem_ultrasound_beacon_calc;

// The device list, looked up at every call (the program's unless a test hands its own).
class abm_window_devices_on_device_list final : public abm_window_devices {
 public:
  // The function pointer is called without a check and must not be null, but the list it returns
  // may be.
  explicit abm_window_devices_on_device_list(trobots_list* (*list)() = &robots_list) : list_(list) {}
  bool modem_active() override;
  void select_first_active_rovik() override;
  int32_t awake_rovik_count() override;
  void refresh_selected_device() override;
  void enable_modem_auto_build() override;
  bool device_inactive(int32_t address) override;
  void make_demo_beacon(int32_t address) override;
  void set_absent(int32_t address) override;

 private:
  trobots_list* (*list_)();
};

// Some calls of the interface have no effect on this window: messages and redraw requests are
// dropped, and no item is reported at the edge.
class abm_window_map_on_map_window final : public abm_window_map {
 public:
  // Both references are kept for the object's life, so the view and the form must outlive it.
  abm_window_map_on_map_window(trobot_map_view& view, Tvodudoduz_graph_form& form)
      : view_(view), form_(form) {}
  void show_notice(const std::string& line1, const std::string& line2, double seconds, int32_t colour,
                   int32_t font_size) override;
  void post_message(const std::string&, double, int32_t) override {}
  bool fresh_notice_running() override;
  void extend_notice(int32_t seconds) override;
  void request_redraw() override {}
  bool view_animating() override;
  bool map_frozen() override;
  // The bool reference is left unwritten, so a caller must not read it after a false result unless
  // it set it before.
  bool item_at_edge(int32_t, bool&) override { return false; }
  std::vector<std::pair<int32_t, bool>> device_items() override;
  void set_item_height(int32_t address, double z) override;
  bool place_built_beacon(int32_t address, const tvector_3d& p) override;
  void place_demo_beacon(int32_t address, const tvector_3d& p) override;
  void remove_device_item(int32_t address) override;
  void clear_cluster_track() override;

 private:
  // Shared by the built and the demo beacons, so both end a glide in the same way.
  static void place(tdrawitem_ultrasound_beacon_calc& item, const tvector_3d& p);
  trobot_map_view& view_;
  Tvodudoduz_graph_form& form_;
};

}  // namespace vz
