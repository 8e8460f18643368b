// The map loading window's side of the program: the file dialog, the erase of the chosen
// beacons that comes before a new map, the wake of a beacon, the map view's fit and the
// submaps' waiting writes. The list is looked up at every call: it is made after the window.
#pragma once

#include "map/tools/load_map_form.h"

namespace vz {

class tmap_load;
class trobots_list;

// The reload armed before an erase becomes due once the erase command has left device 0's
// queue (at once without device 0).
void settle_map_erase_reload(tmap_load& load, trobots_list* list);

class load_map_form_links_on_device_list final : public load_map_form_links {
 public:
  explicit load_map_form_links_on_device_list(trobots_list* (*list)()) : list_(list) {}
  std::optional<std::string> choose_file(const std::string& preset) override;
  erase_outcome erase_then_load(const std::vector<uint8_t>& beacons) override;
  bool needs_waking(uint8_t address) override;
  void use_and_wake(uint8_t address) override;
  bool submap_write_pending() override;
  void center_map_view() override;
  void clear_pending_device_writes() override;

 private:
  trobots_list* (*list_)();
};

}  // namespace vz
