// The floors in the program: the floors table goes to and comes from device 0 through its
// cached requests; the floor plans' pictures become layers of the map view; the map
// window's floor-plan menu and floor buttons, the map view's floors filter and the service
// zones' floor test read the one floors list; the floor plans' files load one tick after
// start-up, and the map window's 100 ms and 500 ms timers keep the top floor plan placed
// and sharp.
#pragma once

#include "map/data/floors_model.h"

namespace vz {

class trobot_map_view;
class Tvodudoduz_graph_form;
struct map_window_links;

// Device 0 of the device list as the floors' modem.
class floors_modem_on_device0 : public floors_modem {
 public:
  bool main_is_modem() override;
  std::string main_identity() override;
  bool start_write(const floors& record) override;
  bool start_read() override;
};

// The floors' links that need no map window: the modem, the map file, the pending floor
// plan files (subscriber 22, timer 1).
void wire_floors();
// The 100 ms polling of the device list: the floors table's write and read.
void poll_floors_table();
// The map window's floor-plan menu and floor buttons (before the window is made).
void plug_floors_window_links(map_window_links& links);
// The map view's floors filter and top floor plan.
struct map_view_links;
void plug_floors_view_links(map_view_links& links);
// The map view and window, once both are made: the floor plans' layers.
void plug_floors_map(trobot_map_view& view, Tvodudoduz_graph_form& form);

}  // namespace vz
