// A whole map frame over a floor plan: the plan lies under everything, a submap's service
// zone being edited, a geofencing zone and a robot's route are drawn over it. With
// VZ_SAVE_PICTURES naming the repository folder the frame is kept as
// docs/map_floor_plan_zones.png.
#include <gtest/gtest.h>

#include <QPainter>
#include <cstdlib>

#include "map/editors/map_editors.h"
#include "map/editors/map_edit_mode.h"
#include "map/layers/floor_plan_layer.h"
#include "map/view/map_view_fixture.h"

using namespace vz;

namespace {

constexpr QRgb kFloor = 0xFFF6F1E4, kWall = 0xFF3C3C46;

// A plan of 30 × 20 m at 20 picture pixels a metre: outer walls, two rooms and a corridor.
QImage office_plan() {
  QImage p(600, 400, QImage::Format_RGB32);
  p.fill(kFloor);
  QPainter painter(&p);
  painter.setPen(QPen(QColor::fromRgb(kWall), 6));
  painter.drawRect(3, 3, 594, 394);
  painter.drawLine(240, 0, 240, 170);
  painter.drawLine(240, 230, 240, 400);
  painter.drawLine(240, 200, 600, 200);
  painter.drawLine(420, 200, 420, 400);
  painter.setPen(QPen(QColor::fromRgb(0xFF8A8F99), 2));
  for (int x = 30; x < 220; x += 40) painter.drawRect(x, 40, 24, 60);  // desks
  return p;
}

struct office_zone : service_zone_model_stand_in {
  tvector_3d_array zone = {{2, 2, 0}, {11, 2, 0}, {11, 13, 0}, {2, 13, 0}};
  int submap_count() override { return 1; }
  int selected_index() override { return 0; }
  bool active(int) override { return true; }
  bool on_visible_floor(int) override { return true; }
  bool plane_parallel_to_view(int) override { return true; }
  tvector_3d_array& polygon(int) override { return zone; }
  service_zone_look look(int) override {
    service_zone_look l;
    l.selected = l.emphasised = true;
    return l;
  }
};

struct warehouse_fence : limiting_zone_model_stand_in {
  limiting_zone fence;
  warehouse_fence() {
    fence.kind = kZoneGeofencing;
    fence.polygon = {{13, 1, 0}, {29, 1, 0}, {29, 9, 0}, {13, 9, 0}};
  }
  int zone_count() override { return 1; }
  limiting_zone* zone(int i) override { return i == 0 ? &fence : nullptr; }
  bool drawing_allowed() override { return true; }
};

struct robot_route : waypoint_route_links_stand_in {
  bool robot_window_exists() override { return true; }
  bool route_editable() override { return true; }
};

class floor_plan_frame : public maptest::map_view_test {};

}  // namespace

TEST_F(floor_plan_frame, the_plan_lies_under_the_zones_and_the_route) {
  devices.grid = devices.axes = false;
  transform.set_scale(24);
  transform.set_offset({-40, 540, 0});  // world (0, 0) at panel (40, 540)
  office_zone service;
  warehouse_fence fences;
  robot_route route;
  map_editor_links links;
  links.service_zones = &service;
  links.limiting_zones = &fences;
  links.route = &route;
  const map_editor_links before = editor_links();
  editor_links() = links;
  make_view();
  editor_links() = before;
  // The fixture's buttons are plain squares: left out of the picture.
  for (tdrawitem* item : view->items.items())
    if (auto* button = dynamic_cast<tdrawitem_sprite*>(item)) button->set_enabled(false);

  floor_plan_links_stand_in plan_links;
  tdrawitem_raster_layer plan(view.get(), transform, &panel, plan_links, office_plan(), 2, 0xFFFFFF);
  plan.pixels_per_m = 20;
  plan.shift_x_m = 0;
  plan.shift_y_m = 20;
  plan.update_transform();
  plan.finish_preview(1e18);
  floors.plan = &plan;

  // The zone's corner at (11, 13) is being dragged out to (13, 16).
  set_map_edit_mode(kEditServiceZone);
  view->editors->service_zones->selected_vertex = 2;
  view->editors->service_zones->move_selected_to_world({13, 16, 0});
  set_map_edit_mode(kEditNothing);
  for (const auto& [x, y] : {std::pair{5.0, 5.0}, {9.0, 11.0}, {20.0, 14.0}, {26.0, 17.0}}) {
    tmove_program_item w{};
    waypoint_init(w);
    w.kind = kWaypointKind;
    w.x = int(x * 100), w.y = int(y * 100);
    view->editors->waypoints->append_record(w, false);
  }
  for (int a : {3, 4, 5}) devices.add_beacon(a);
  place(3, 1, 1);
  place(4, 29, 1);
  place(5, 15, 19);

  render();
  auto at = [&](double x, double y) {
    const tvector_3d s = transform.forward_point({x, y, 0});
    return buf.get_pixel(int(std::lround(s.x)), int(std::lround(s.y)));
  };
  EXPECT_EQ(at(16, 15), kFloor);                      // a room of the plan
  EXPECT_NE(at(6.5, 2), kFloor);                      // the service zone's edge over it
  EXPECT_EQ(at(13, 16), at(13, 16.05));               // the dragged corner's marker
  EXPECT_NE(at(21, 1), kFloor);                       // the fence over it
  EXPECT_EQ(at(-1, 10), maptest::map_view_test::kBackground);  // beside the plan

  if (const char* root = std::getenv("VZ_SAVE_PICTURES"))
    buf.image().copy(0, 0, 801, 601).save(QString(root) + "/docs/map_floor_plan_zones.png", "PNG");
}
