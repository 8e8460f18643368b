// The floor plans on the map: the active devices nailed to a floor plan, the floor-plan
// layer's questions (the device list, the nailed beacons' map items, the submap chain that
// follows a nailed beacon, the left messages list), the layers made on the map view of the
// map window, the map view's floors filter and top floor plan, and the window's floor-plan
// menu with the nailed beacons. The device list is looked up at every call.
#pragma once

#include <vector>

#include "map/data/floors_model.h"
#include "map/layers/floor_plan_layer.h"
#include "map/links/map_floor_plans_on_floors_list.h"
#include "map/view/map_view_links.h"

namespace vz {

class trobots_list;
class trobot_map_view;
class tsubmaps_list;
class Tvodudoduz_graph_form;

// The active devices nailed to a shown floor plan, in list order; none without a list.
std::vector<int> nailed_beacon_addresses(trobots_list* list);

class floor_plan_links_on_map_view final : public floor_plan_links {
 public:
  floor_plan_links_on_map_view(trobots_list* (*list)(), trobot_map_view& view, tsubmaps_list& submaps)
      : list_(list), view_(view), submaps_(submaps) {}
  bool device_list_exists() override { return list_() != nullptr; }
  std::vector<int> nailed_beacons() override { return nailed_beacon_addresses(list_()); }
  bool device_map_position(int address, tvector_3d& out) override;
  bool submaps_exist() override { return true; }
  void shift_submap_of_beacon(int address, int dx, int dy) override;
  void post_message(const std::string& text, int seconds, color_t colour) override;

 private:
  trobots_list* (*list_)();
  trobot_map_view& view_;
  tsubmaps_list& submaps_;
};

class floor_plan_host_on_map_window final : public floor_plan_host {
 public:
  floor_plan_host_on_map_window(trobots_list* (*list)(), trobot_map_view& view, Tvodudoduz_graph_form& form,
                                tsubmaps_list& submaps)
      : view_(view), form_(form), submaps_(submaps), links_(list, view, submaps) {}
  std::unique_ptr<tdrawitem_raster_layer> make_layer(QImage picture, int version) override;
  std::array<double, 4> view_key() override;
  void redraw() override;
  void report(const std::string& text) override;
  void deselect_submap() override;

 private:
  trobot_map_view& view_;
  Tvodudoduz_graph_form& form_;
  tsubmaps_list& submaps_;
  floor_plan_links_on_map_view links_;
};

class map_floors_on_floors_list final : public map_floors {
 public:
  explicit map_floors_on_floors_list(tfloors& floors) : floors_(floors) {}
  bool exists() override { return true; }
  map_floor_plan* top_floor_plan() override;
  void request_rescale() override { floors_.request_floorplan_rescale(); }
  bool z_range_visible(int32_t z_mm) override { return floors_.z_range_visible(z_mm, 0); }

 private:
  tfloors& floors_;
};

class map_floor_plans_on_floors_and_device_list final : public map_floor_plans_on_floors_list {
 public:
  map_floor_plans_on_floors_and_device_list(tfloors& floors, trobots_list* (*list)())
      : map_floor_plans_on_floors_list(floors), list_(list) {}
  std::vector<int> nailed_beacons() override { return nailed_beacon_addresses(list_()); }

 private:
  trobots_list* (*list_)();
};

}  // namespace vz
