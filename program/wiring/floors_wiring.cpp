// The floors' links to the map view and the map window.

#include <algorithm>
#include <cmath>

#include "base/state/stand_ins.h"
#include "base/util/date_time.h"
#include "base/util/mono_clock.h"
#include "devices/links/device_links.h"
#include "devices/records/robots_list.h"
#include "map/data/submap_model.h"
#include "map/layers/floor_plan_layer.h"
#include "map/view/device_item.h"
#include "map/view/map_view.h"
#include "map/window/floors_for_window.h"
#include "map/window/map_window.h"
#include "map/window/map_window_links.h"
#include "map/window/floors_for_program.h"

namespace vz {

namespace {

// The active devices nailed to a floor plan, in list order.
std::vector<int> nailed_beacon_addresses() {
  std::vector<int> out;
  if (trobots_list* list = robots_list())
    list->for_each_device([&](const trobot_vodudoduz_parameters& d) {
      if (d.active && d.is_nailed_to_floorplan()) out.push_back(d.radio_address);
    });
  return out;
}

// The floor-plan layer's questions: the device list, its nailed beacons, their map items and
// the left messages list; a nailed beacon's submap chain follows the picture.
class floor_plan_links_for_program : public floor_plan_links {
 public:
  explicit floor_plan_links_for_program(trobot_map_view& view) : view_(view) {}
  bool device_list_exists() override { return robots_list() != nullptr; }
  std::vector<int> nailed_beacons() override { return nailed_beacon_addresses(); }
  bool device_map_position(int address, tvector_3d& out) override {
    tdrawitem_ultrasound_beacon_calc* item = view_.find_device_item(address);
    if (!item) return false;
    out = item->map_position();
    return true;
  }
  bool submaps_exist() override { return true; }
  void shift_submap_of_beacon(int address, int dx, int dy) override {
    if (address > 0 && address < 256) main_submaps().move_chain(uint8_t(address), dx, dy);
  }
  void post_message(const std::string& text, int seconds, color_t colour) override {
    device_links().map_view->left_panel_message(text, seconds, colour);
  }

 private:
  trobot_map_view& view_;
};

// The floor plans' pictures on the map view of the map window.
class floor_plan_host_for_map : public floor_plan_host {
 public:
  floor_plan_host_for_map(trobot_map_view& view, Tvodudoduz_graph_form& form)
      : view_(view), form_(form), links_(view) {}
  std::unique_ptr<tdrawitem_raster_layer> make_layer(QImage picture, int version) override {
    return std::make_unique<tdrawitem_raster_layer>(&view_, view_.transform(), &form_, links_, std::move(picture),
                                                    version, form_.background_colour());
  }
  std::array<double, 4> view_key() override {
    const taffine_transform_screen& t = view_.transform();
    return {t.scale(), t.offset().x, t.offset().y, double(t.view_plane())};
  }
  void redraw() override { form_.repaint_requested = true; }
  void report(const std::string& text) override { device_links().map_view->left_panel_message(text, 10, 0x0000FF); }
  void deselect_submap() override { main_submaps().deselect_submap(); }

 private:
  trobot_map_view& view_;
  Tvodudoduz_graph_form& form_;
  floor_plan_links_for_program links_;
};

// The map view's floors filter and top floor plan.
class floors_for_view : public map_floors {
 public:
  bool exists() override { return true; }
  map_floor_plan* top_floor_plan() override {
    tfloorplan_item* top = floors_list().top_floorplan();
    if (!top) return nullptr;
    // A selected floor plan is being moved or scaled: its border shows.
    top->layer()->outline = top->selected;
    return top->layer();
  }
  void request_rescale() override { floors_list().request_floorplan_rescale(); }
  bool z_range_visible(int32_t z_mm) override { return floors_list().z_range_visible(z_mm, 0); }
};

// The map window's floor-plan menu, floor buttons and floor-plan mouse work, with the
// device list's nailed beacons.
class floor_plans_for_window : public floors_for_window {
 public:
  floor_plans_for_window() : floors_for_window(floors_list()) {}
  std::vector<int> nailed_beacons() override { return nailed_beacon_addresses(); }
};

}  // namespace

void plug_floors_window_links(map_window_links& links) {
  static floor_plans_for_window plans;
  links.floors = &plans;
}

void plug_floors_view_links(map_view_links& links) {
  static floors_for_view view_floors;
  links.floors = &view_floors;
}

void plug_floors_map(trobot_map_view& view, Tvodudoduz_graph_form& form) {
  static floor_plan_host_for_map host(view, form);
  floors_list().set_host(&host);
}

}  // namespace vz
