/*
 * Turns floor numbers into floors of one shared list and passes the map window's requests on to
 * them. The plan menu's calls act on the popup floor, so set_popup_floor has to come before them;
 * the remaining floor calls name their floor by number. Where a lookup gives null, setters do
 * nothing and getters return an empty, false or zero answer. Levels are metres on the window's
 * side and whole millimetres in the floors.
 */
#include "map/links/map_floor_plans_on_floors_list.h"

#include <algorithm>
#include <cmath>

#include "base/settings/global_params.h"
#include "base/settings/settings_writer.h"
#include "base/util/date_time.h"
#include "base/util/mono_clock.h"

namespace vz {

void map_floor_plans_on_floors_list::set_popup_floor(int floor) {
  floors_.set_popup_floor(floors_.floor(floor));
}

bool map_floor_plans_on_floors_list::popup_floor_has_plan() {
  tfloor* f = floors_.popup_floor();
  return f && f->plan().loaded();
}

// The loader returns an error text, and an empty one means there is nothing to report.
void map_floor_plans_on_floors_list::load_saved_floorplan(const std::string& path) {
  if (tfloor* f = floors_.popup_floor())
    if (const std::string e = f->load_floorplan_file(path); !e.empty()) floors_.host().report(e);
}

void map_floor_plans_on_floors_list::load_floorplan_picture(const std::string& path) {
  if (tfloor* f = floors_.popup_floor()) f->load_floorplan_picture(path);
}

void map_floor_plans_on_floors_list::save_floorplan_as(const std::string& description) {
  if (tfloor* f = floors_.popup_floor(); f && f->plan().loaded()) {
    f->save_floorplan_as(description);
    f->save_floorplan_file();
  }
}

void map_floor_plans_on_floors_list::remove_floorplan() {
  tfloor* f = floors_.popup_floor();
  if (!f || !f->plan().loaded()) return;
  f->plan().free_image();
  // Saved after the image is freed, so that the file is written from the emptied plan.
  f->save_floorplan_file();
  floors_.host().redraw();
}

// Renders the floor plans again even without a popup floor, but saves only the popup floor's file.
void map_floor_plans_on_floors_list::floorplan_changed() {
  floors_.rerender_floorplans();
  if (tfloor* f = floors_.popup_floor()) f->save_floorplan_file();
}

void map_floor_plans_on_floors_list::tick_500ms() { floors_.tick_500ms(mono_now()); }

map_floor_plans::floor_look map_floor_plans_on_floors_list::floor_state(int floor) {
  tfloor* f = floors_.floor(floor);
  if (!f) return {};
  return {f->visible(), floors_.selected_floor() == f, f->hint()};
}

void map_floor_plans_on_floors_list::floor_click(int floor) {
  if (tfloor* f = floors_.floor(floor)) f->check_click(now_local_days());
}

void map_floor_plans_on_floors_list::floor_double_click(int floor) {
  if (tfloor* f = floors_.floor(floor)) f->check_dblclick(now_local_days());
}

// Both outputs stay untouched when the floor does not exist. A stored height of 2750 gives 2.75.
bool map_floor_plans_on_floors_list::floor_levels(int floor, double& base_m, double& height_m) {
  tfloor* f = floors_.floor(floor);
  if (!f) return false;
  base_m = f->base_level() / 1000.0;
  height_m = f->height() / 1000.0;
  return true;
}

void map_floor_plans_on_floors_list::set_floor_levels(int floor, double base_m, double height_m) {
  tfloor* f = floors_.floor(floor);
  // NaN would pass through the clamp, and lround has no usable result for it.
  if (!f || !std::isfinite(base_m) || !std::isfinite(height_m)) return;
  // Rounds to the nearest millimetre, so 2.7504 m is stored as 2750. The clamps keep both products
  // well inside int32_t.
  f->set_height(int32_t(std::lround(std::clamp(height_m, -100.0, 100.0) * 1000)));
  f->set_base_level(int32_t(std::lround(std::clamp(base_m, -10000.0, 10000.0) * 1000)));
}

// ---- the top floor plan ----

tfloorplan_item* map_floor_plans_on_floors_list::plan(int floor) {
  tfloor* f = floors_.floor(floor);
  return f ? &f->plan() : nullptr;
}

// 0 stands for no top floor plan.
int map_floor_plans_on_floors_list::top_floorplan() {
  tfloorplan_item* top = floors_.top_floorplan();
  return top ? top->floor().id() : 0;
}

tdrawitem_raster_layer* map_floor_plans_on_floors_list::floorplan_layer(int floor) {
  tfloorplan_item* p = plan(floor);
  return p ? p->layer() : nullptr;
}

map_floor_plans::floorplan_flags map_floor_plans_on_floors_list::floorplan_state(int floor) {
  tfloorplan_item* p = plan(floor);
  if (!p) return {};
  return {p->selected, p->glued};
}

void map_floor_plans_on_floors_list::set_floorplan_selected(int floor, bool on) {
  if (tfloorplan_item* p = plan(floor)) p->set_selected(on);
}

void map_floor_plans_on_floors_list::set_floorplan_glued(int floor, bool on) {
  tfloorplan_item* p = plan(floor);
  if (!p) return;
  p->glued = on;
  // The glue is also kept as one global setting, so the last change on any floor is the one that
  // the settings file holds.
  gparams().floorplan_glued = on;
  write_settings_file();
}

void map_floor_plans_on_floors_list::save_floorplan(int floor) {
  if (tfloor* f = floors_.floor(floor); f && f->plan().loaded()) f->save_floorplan_file();
}

}  // namespace vz
