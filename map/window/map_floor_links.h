// What the map window's floor-plan menu and floor buttons need of the floors and their
// floor plans (the map data's). Until the floors model is plugged the stand-in answers
// that no floor has a floor plan and does nothing.
#pragma once

#include <string>
#include <vector>

#include "base/state/stand_ins.h"

namespace vz {

class tdrawitem_raster_layer;

class map_floor_plans {
 public:
  virtual ~map_floor_plans() = default;
  // The floor whose check box opened the menu becomes the popup floor.
  virtual void set_popup_floor(int floor) = 0;
  virtual bool popup_floor_has_plan() = 0;
  // A saved floor plan (.dsf) into the popup floor.
  virtual void load_saved_floorplan(const std::string& path) = 0;
  // A picture as the popup floor's floor plan: its image reset first, the plan unglued.
  virtual void load_floorplan_picture(const std::string& path) = 0;
  virtual void save_floorplan_as(const std::string& description) = 0;
  virtual void remove_floorplan() = 0;
  // Every floor's floor-plan image is freed.
  virtual void remove_all_floorplans() = 0;
  // The top floor plan's raster layer is rendered again and the floor's file written.
  virtual void floorplan_changed() = 0;
  virtual void set_all_floors_visible(bool visible) = 0;
  virtual void full_view() = 0;
  // The window's 100 ms and 500 ms timers: the top floor plan follows the view, then turns
  // sharp once it has been still.
  virtual void tick_100ms() = 0;
  virtual void tick_500ms() = 0;

  // ---- The floor panel: one check box per floor, floor 1 at the bottom ----
  struct floor_look {
    bool visible = true, selected = false;
    std::string hint;
    bool operator==(const floor_look&) const = default;
  };
  virtual int floor_count() = 0;
  virtual floor_look floor_state(int floor) = 0;
  // A click toggles the floor's visibility (on the selected floor: ends the selection); a
  // double click selects the floor.
  virtual void floor_click(int floor) = 0;
  virtual void floor_double_click(int floor) = 0;
  // The floor settings window's values in metres; false for a floor that does not exist.
  virtual bool floor_levels(int floor, double& base_m, double& height_m) = 0;
  virtual void set_floor_levels(int floor, double base_m, double height_m) = 0;

  // ---- The floor plan under the map's mouse ----
  // The floor whose floor plan lies on top (the highest visible floor with a picture), 0
  // when none.
  virtual int top_floorplan() = 0;
  // The floor plan's picture layer; none while the floor has no picture.
  virtual tdrawitem_raster_layer* floorplan_layer(int floor) = 0;
  // Selected: moved by a drag and scaled by its handles. Glued: the mouse leaves it alone.
  struct floorplan_flags {
    bool selected = false, glued = false;
  };
  virtual floorplan_flags floorplan_state(int floor) = 0;
  virtual void set_floorplan_selected(int floor, bool on) = 0;
  // The glue is kept in the settings for the floor plans loaded later.
  virtual void set_floorplan_glued(int floor, bool on) = 0;
  // The floor plan's file is written again after a move or a scale.
  virtual void save_floorplan(int floor) = 0;
  // The active beacons nailed to the floor plan, in list order.
  virtual std::vector<int> nailed_beacons() = 0;
};

class map_floor_plans_stand_in : public map_floor_plans, public stand_in {
 public:
  map_floor_plans_stand_in() : stand_in("map window -> floors and their floor plans") {}
  void set_popup_floor(int) override {}
  bool popup_floor_has_plan() override { return false; }
  void load_saved_floorplan(const std::string&) override {}
  void load_floorplan_picture(const std::string&) override {}
  void save_floorplan_as(const std::string&) override {}
  void remove_floorplan() override {}
  void remove_all_floorplans() override {}
  void floorplan_changed() override {}
  void set_all_floors_visible(bool) override {}
  void full_view() override {}
  void tick_100ms() override {}
  void tick_500ms() override {}
  int floor_count() override { return 0; }
  floor_look floor_state(int) override { return {}; }
  void floor_click(int) override {}
  void floor_double_click(int) override {}
  bool floor_levels(int, double&, double&) override { return false; }
  void set_floor_levels(int, double, double) override {}
  int top_floorplan() override { return 0; }
  tdrawitem_raster_layer* floorplan_layer(int) override { return nullptr; }
  floorplan_flags floorplan_state(int) override { return {}; }
  void set_floorplan_selected(int, bool) override {}
  void set_floorplan_glued(int, bool) override {}
  void save_floorplan(int) override {}
  std::vector<int> nailed_beacons() override { return {}; }
};

}  // namespace vz
