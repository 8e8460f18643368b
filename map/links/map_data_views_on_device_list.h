// The map data's views as the program shows them over the device list: the distance table
// and the submap buttons show over a modem (or a tarnex), the Map button selects device 0,
// a service zone edit is written to device 0. The list and the map window are looked up at
// every call: both are made after these views.
#pragma once

#include <string>

#include "map/window/map_data_views.h"

namespace vz {

class trobots_list;
class trobot_vodudoduz_parameters;
class Tvodudoduz_graph_form;

// Device 0 when it is a modem or a tarnex, else none.
trobot_vodudoduz_parameters* modem_device0(trobots_list* list);

class map_tables_view_on_device_list final : public map_tables_view {
 public:
  explicit map_tables_view_on_device_list(trobots_list* (*list)());
  bool distance_table_enabled() override;
  // No row of device 0 is named for the compact table: the wide cells.
  bool compact_table() override { return false; }
  bool device0_streams_positions() override;
  bool busy() override;
  // Over a modem that keeps the mobile beacons' submaps without service, while no submap
  // is selected.
  // The rows as the store has them, with the receive-only models marked (a pair of them
  // never makes the table incomplete).
  std::vector<distance_table_row> distance_rows() override;
  // The store's cell, marked old when either awake device has told nothing new for 40 s
  // (its time from reset stood still): its distances are not to be trusted, the text blinks.
  distance_cell_info distance_cell(int32_t row_address, int32_t column_address) override;
  bool noservice_enabled() override;
  std::vector<int32_t> noservice_devices() override;
  noservice_cell_info noservice_cell(int32_t device_address, int submap) override;
  // The flag is toggled in the set the table shows and the whole set waits to be written
  // with the device's next changed blocks.
  bool toggle_no_service(int32_t device_address, int submap) override;

 private:
  trobots_list* (*list_)();
};

// The submap buttons show over a modem when the setting asks for them.
class submap_rows_view_on_device_list final : public submap_rows_view {
 public:
  submap_rows_view_on_device_list(trobots_list* (*list)(), Tvodudoduz_graph_form* (*form)());
  bool submap_bar_shown() override;
  bool tarnex_modem() override;
  void post_submap_message(const std::string& text) override;

 protected:
  void select_modem() override;
  int window_page_left(bool maps) override;

 private:
  trobots_list* (*list_)();
  Tvodudoduz_graph_form* (*form_)();
};

class service_zones_view_on_device_list final : public service_zones_view {
 public:
  explicit service_zones_view_on_device_list(trobots_list* (*list)());
  void write_submap_params() override;
  bool zones_active() override { return true; }
  void journal(const std::string& line) override;
  bool assistant_visible() override;

 private:
  trobots_list* (*list_)();
};

}  // namespace vz
