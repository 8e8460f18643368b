// The editors inside the map view: a press on a service-zone vertex reaches the editor
// through the view, the move drags it and the release puts it down and writes the submaps.
#include "map/editors/map_editors.h"

#include <gtest/gtest.h>

#include "map/editors/map_edit_mode.h"
#include "map/view/map_view.h"
#include "support/qt_gui_app.h"

using namespace vz;

namespace {

struct one_submap : service_zone_model_stand_in {
  tvector_3d_array zone = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  int written = 0;
  int submap_count() override { return 1; }
  int selected_index() override { return 0; }
  bool active(int) override { return true; }
  bool on_visible_floor(int) override { return true; }
  bool plane_parallel_to_view(int) override { return true; }
  tvector_3d_array& polygon(int) override { return zone; }
  void write_submap_params() override { ++written; }
};

}  // namespace

TEST(map_editors, a_vertex_pressed_in_the_map_view_follows_the_mouse_until_the_release) {
  testsupport::qt_gui_app();
  taffine_transform_screen t;
  t.set_scale(100);
  t.set_offset({-100, 300, 0});
  trobot_map_view view({}, t);
  one_submap submaps;
  map_editor_links links;
  links.service_zones = &submaps;
  const map_editor_links before = editor_links();
  editor_links() = links;
  view.create_map_items();
  editor_links() = before;
  ASSERT_TRUE(view.editors);

  const tvector_3d vertex = t.forward_point({1, 1, 0});
  EXPECT_TRUE(view.mouse_down(int(vertex.x), int(vertex.y), kLeftButton));
  EXPECT_TRUE(view.editors->anything_picked_up());
  const tvector_3d there = t.forward_point({2, 1.5, 0});
  view.editors->mouse_move(int(there.x), int(there.y));
  EXPECT_NEAR(submaps.zone[2].x, 2, 1e-9);
  EXPECT_NEAR(submaps.zone[2].y, 1.5, 1e-9);
  const tvector_3d end = t.forward_point({2.5, 2, 0});
  view.editors->mouse_up(int(end.x), int(end.y));
  EXPECT_NEAR(submaps.zone[2].x, 2.5, 1e-9);
  EXPECT_FALSE(view.editors->anything_picked_up());
  EXPECT_EQ(submaps.written, 1);
  // A press on empty map is not the editors'.
  EXPECT_FALSE(view.editors->zone_press(5, 5, 0));
}
