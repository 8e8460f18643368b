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
#include "map/window/map_floor_links.h"
#include "map/window/map_window.h"
#include "map/window/map_window_links.h"
#include "program/wiring/floors_for_program.h"

namespace vz {

namespace {

// The floor-plan layer's questions: the device list, its nailed beacons, their map items and
// the left messages list.
class floor_plan_links_for_program : public floor_plan_links {
 public:
  explicit floor_plan_links_for_program(trobot_map_view& view) : view_(view) {}
  bool device_list_exists() override { return robots_list() != nullptr; }
  std::vector<int> nailed_beacons() override {
    std::vector<int> out;
    if (trobots_list* list = robots_list())
      list->for_each_device([&](const trobot_vodudoduz_parameters& d) {
        if (d.active && d.is_nailed_to_floorplan()) out.push_back(d.radio_address);
      });
    return out;
  }
  bool device_map_position(int address, tvector_3d& out) override {
    tdrawitem_ultrasound_beacon_calc* item = view_.find_device_item(address);
    if (!item) return false;
    out = item->map_position();
    return true;
  }
  bool submaps_exist() override { return false; }  // the nailed beacon's submap shift is not built
  void shift_submap_of_beacon(int, int, int) override {}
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
    return top ? top->layer() : nullptr;
  }
  void request_rescale() override { floors_list().request_floorplan_rescale(); }
  bool z_range_visible(int32_t z_mm) override { return floors_list().z_range_visible(z_mm, 0); }
};

// The map window's floor-plan menu and floor buttons.
class floor_plans_for_window : public map_floor_plans {
 public:
  void set_popup_floor(int floor) override { floors_list().set_popup_floor(floors_list().floor(floor)); }
  bool popup_floor_has_plan() override {
    tfloor* f = floors_list().popup_floor();
    return f && f->plan().loaded();
  }
  void load_saved_floorplan(const std::string& path) override {
    if (tfloor* f = floors_list().popup_floor())
      if (const std::string e = f->load_floorplan_file(path); !e.empty()) floors_list().host().report(e);
  }
  void load_floorplan_picture(const std::string& path) override {
    if (tfloor* f = floors_list().popup_floor()) f->load_floorplan_picture(path);
  }
  void save_floorplan_as(const std::string& description) override {
    if (tfloor* f = floors_list().popup_floor(); f && f->plan().loaded()) {
      f->save_floorplan_as(description);
      f->save_floorplan_file();
    }
  }
  void remove_floorplan() override {
    tfloor* f = floors_list().popup_floor();
    if (!f || !f->plan().loaded()) return;
    f->plan().free_image();
    f->save_floorplan_file();
    floors_list().host().redraw();
  }
  void remove_all_floorplans() override { floors_list().remove_floorplans(); }
  void floorplan_changed() override {
    floors_list().rerender_floorplans();
    if (tfloor* f = floors_list().popup_floor()) f->save_floorplan_file();
  }
  void set_all_floors_visible(bool visible) override { floors_list().set_all_visible(visible); }
  // The full view shows every floor whatever its switch; a second press goes back.
  void full_view() override { floors_list().set_show_all(!floors_list().show_all()); }
  void tick_100ms() override { floors_list().tick_100ms(); }
  void tick_500ms() override { floors_list().tick_500ms(mono_now()); }

  int floor_count() override { return floors_list().count(); }
  floor_look floor_state(int floor) override {
    tfloor* f = floors_list().floor(floor);
    if (!f) return {};
    return {f->visible(), floors_list().selected_floor() == f, f->hint()};
  }
  void floor_click(int floor) override {
    if (tfloor* f = floors_list().floor(floor)) f->check_click(now_local_days());
  }
  void floor_double_click(int floor) override {
    if (tfloor* f = floors_list().floor(floor)) f->check_dblclick(now_local_days());
  }
  bool floor_levels(int floor, double& base_m, double& height_m) override {
    tfloor* f = floors_list().floor(floor);
    if (!f) return false;
    base_m = f->base_level() / 1000.0;
    height_m = f->height() / 1000.0;
    return true;
  }
  // Whole millimetres; each change schedules the floors table's write.
  void set_floor_levels(int floor, double base_m, double height_m) override {
    tfloor* f = floors_list().floor(floor);
    if (!f || !std::isfinite(base_m) || !std::isfinite(height_m)) return;
    f->set_height(int32_t(std::lround(std::clamp(height_m, -100.0, 100.0) * 1000)));
    f->set_base_level(int32_t(std::lround(std::clamp(base_m, -10000.0, 10000.0) * 1000)));
  }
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
  note_stand_in("floor-plan layer -> submaps: the nailed beacon's submap follows the picture");
}

}  // namespace vz
