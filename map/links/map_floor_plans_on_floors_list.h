// The map window's floor panel, floor-plan menu and floor-plan mouse work on a floors list:
// the popup floor's plan files, the floors' switches and levels, and the top floor plan's
// layer, selection, glue and file. The beacons nailed to the floor plan are the device
// list's: map_floor_plans_on_floors_and_device_list answers them.
#pragma once

#include "map/data/floors_model.h"
#include "map/window/map_floor_links.h"

namespace vz {

class map_floor_plans_on_floors_list : public map_floor_plans {
 public:
  explicit map_floor_plans_on_floors_list(tfloors& floors) : floors_(floors) {}

  void set_popup_floor(int floor) override;
  bool popup_floor_has_plan() override;
  void load_saved_floorplan(const std::string& path) override;
  void load_floorplan_picture(const std::string& path) override;
  void save_floorplan_as(const std::string& description) override;
  void remove_floorplan() override;
  void remove_all_floorplans() override { floors_.remove_floorplans(); }
  void floorplan_changed() override;
  void set_all_floors_visible(bool visible) override { floors_.set_all_visible(visible); }
  // The full view shows every floor whatever its switch; a second press goes back.
  void full_view() override { floors_.set_show_all(!floors_.show_all()); }
  void tick_100ms() override { floors_.tick_100ms(); }
  void tick_500ms() override;

  int floor_count() override { return floors_.count(); }
  floor_look floor_state(int floor) override;
  void floor_click(int floor) override;
  void floor_double_click(int floor) override;
  bool floor_levels(int floor, double& base_m, double& height_m) override;
  // Whole millimetres; each change schedules the floors table's write.
  void set_floor_levels(int floor, double base_m, double height_m) override;

  int top_floorplan() override;
  tdrawitem_raster_layer* floorplan_layer(int floor) override;
  floorplan_flags floorplan_state(int floor) override;
  void set_floorplan_selected(int floor, bool on) override;
  void set_floorplan_glued(int floor, bool on) override;
  void save_floorplan(int floor) override;

 private:
  tfloorplan_item* plan(int floor);
  tfloors& floors_;
};

}  // namespace vz
