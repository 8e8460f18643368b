// The zone editors' mouse rules on small polygons: where a new vertex goes, what Shift and
// Ctrl change, what the freezes refuse, and how two zones sharing an edge are told apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/strings/string_table.h"
#include "base/util/message_dlg.h"
#include "map/editors/limiting_zones.h"
#include "map/editors/map_edit_mode.h"
#include "map/editors/service_zones.h"
#include "map/engine/map_canvas.h"
#include "map/engine/pixel_round.h"
#include "support/qt_gui_app.h"

using namespace vz;

namespace {

// A square with 1 m sides. Tests rely on the vertex order: 0 at the origin, 1 at (1, 0), 2 at (1,
// 1) and 3 at (0, 1), with the closing edge running from 3 back to 0.
tvector_3d_array square() { return {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}; }

// Key states and freezes are plain flags that stay as set until a test changes them, so a held
// Shift or Ctrl applies to later presses too. popup_index stays -1 until a vertex menu is opened.
struct fake_links : zone_edit_links {
  bool shift = false, ctrl = false, map_is_frozen = false, zones_are_frozen = false, robot = false;
  std::vector<std::string> notices, messages;
  int popup_index = -1;
  int ctrl_released = 0;
  bool shift_pressed() override { return shift; }
  bool ctrl_pressed() override { return ctrl; }
  bool map_frozen() override { return map_is_frozen; }
  bool zones_frozen() override { return zones_are_frozen; }
  bool active_robot_exists() override { return robot; }
  void show_notice(const std::string& t, int, color_t, int) override { notices.push_back(t); }
  void post_message(int, const std::string& t, int, color_t) override { messages.push_back(t); }
  void open_vertex_popup(tdrawitem_polygon_points&, int index) override { popup_index = index; }
  void release_ctrl_emulation() override { ++ctrl_released; }
  color_t background_colour() override { return 0xFFFFFF; }
};

// Plane and world coordinates are the same here, so a press in metres can be compared directly
// with the stored vertices. The editor changes the polygons in place through the reference from
// polygon().
struct fake_submaps : service_zone_model {
  std::vector<tvector_3d_array> zones;
  std::vector<bool> parallel;
  int selected = -1;
  int written = 0;
  std::vector<std::string> journal_lines;
  int submap_count() override { return int(zones.size()); }
  int selected_index() override { return selected; }
  void select(int i) override { selected = i; }
  // The id differs from the index on purpose of telling them apart: index 1 has id 11, so a text
  // that used the index would show the wrong number.
  int submap_id(int i) override { return i + 10; }
  bool active(int) override { return true; }
  bool on_visible_floor(int) override { return true; }
  // An empty list means that the planes are all parallel to the view. Once a test fills it, it
  // needs an entry for each submap, because the index is not checked.
  bool plane_parallel_to_view(int i) override { return parallel.empty() || parallel[size_t(i)]; }
  tvector_3d_array& polygon(int i) override { return zones[size_t(i)]; }
  tvector_3d to_plane(int, const tvector_3d& w) override { return w; }
  tvector_3d vertex_world(int, const tvector_3d& v) override { return v; }
  tvector_3d plane_to_world(int, const tvector_3d& p) override { return p; }
  service_zone_look seen;
  service_zone_look look(int) override { return seen; }
  service_zone_coverage cover;
  service_zone_coverage coverage(int) override { return cover; }
  void mark_changed(int) override {}
  void set_owner_mouse(int) override {}
  void write_submap_params() override { ++written; }
  bool zones_visible() override { return true; }
  void show_zones() override {}
  bool zones_active() override { return true; }
  void journal(const std::string& line) override { journal_lines.push_back(line); }
  bool assistant_visible() override { return false; }
};

struct fake_zones : limiting_zone_model {
  std::vector<limiting_zone> zones;
  int selected = -1;
  std::vector<int> uploads;
  int zone_count() override { return int(zones.size()); }
  // Gives null for an index outside the list, including the -1 that stands for no selection. The
  // pointer goes stale when a zone is added, since the vector may move its elements.
  limiting_zone* zone(int i) override { return i >= 0 && i < int(zones.size()) ? &zones[size_t(i)] : nullptr; }
  int selected_index() override { return selected; }
  void select(int i) override { selected = i; }
  // The new zone is selected as it is added, and its id equals its index.
  int add_zone() override {
    zones.push_back({});
    zones.back().id = int(zones.size()) - 1;
    selected = int(zones.size()) - 1;
    return selected;
  }
  tvector_3d to_plane(int, const tvector_3d& w) override { return w; }
  tvector_3d to_world(int, const tvector_3d& p) override { return p; }
  void schedule_upload(int i) override { uploads.push_back(i); }
  bool zones_window_visible() override { return true; }
  bool submap_without_service_zone() override { return false; }
  bool drawing_allowed() override { return true; }
  bool auto_build_enabled() override { return true; }
  bool bound_position(int, tvector_3d&) override { return false; }
};

struct ZoneEditors : ::testing::Test {
  taffine_transform_map_view view;
  fake_links links;
  fake_submaps submaps;
  fake_zones zones;
  // The editors keep to the view, links and models declared above them; those must be built first
  // and destroyed last.
  tdrawitem_submaps_service_area_points service{nullptr, view, links, submaps};
  tdrawitem_limiting_zones_points limiting{nullptr, view, links, zones};
  std::vector<std::string> boxes;

  ZoneEditors() {
    testsupport::qt_gui_app();
    view.set_scale(100);  // a vertex is hit within 0.1152 m
    // The string table is shared by the whole test program, so it is built just once, by whichever
    // test comes first.
    if (string_entry_count() == 0) build_string_table();
    dialogs_enabled_source() = [] { return true; };
    // Message boxes are collected in boxes and answered with OK at once, so a test never waits for
    // a user.
    message_box_hook() = [this](const std::string& text, int, int) {
      boxes.push_back(text);
      return res_ok;
    };
  }
  // The hooks are global and the message hook holds this fixture's address. They must be replaced
  // before the fixture is gone, or a later message box would write into a destroyed object.
  ~ZoneEditors() override {
    dialogs_enabled_source() = [] { return false; };
    message_box_hook() = [](const std::string&, int, int) { return res_none; };
    set_map_edit_mode(kEditNothing);
  }
  // Sets a zone up behind the editor's back: the selection stays as it was and no upload is
  // recorded. The returned reference is good until the next zone is added.
  limiting_zone& add_zone(int kind, tvector_3d_array polygon) {
    zones.zones.push_back({});
    limiting_zone& z = zones.zones.back();
    z.id = int(zones.zones.size()) - 1;
    z.kind = kind;
    z.polygon = std::move(polygon);
    return z;
  }
};

}  // namespace

TEST(insert_vertex, the_point_goes_onto_the_nearest_edge_by_the_edge_rule) {
  struct insert_case {
    const char* name;
    tvector_3d_array polygon;
    double x, y;
    int index;
  };
  // A new vertex goes after the start of its edge, so edge 0 gives index 1 and the closing edge
  // gives 4. For (0.9, 0.5) the right edge is 0.1 away, the top and bottom 0.5 and the left 0.9,
  // hence 2. From (2, 2) the right and top edges are equally near by symmetry, and the earlier one
  // is expected.
  const insert_case cases[] = {
      {"fewer than 3 vertices: appended", {{0, 0, 0}, {1, 0, 0}}, 0.5, -5, 2},
      {"empty polygon", {}, 3, 3, 0},
      {"below the first edge", square(), 0.5, -0.1, 1},
      {"right of the second edge", square(), 1.1, 0.5, 2},
      {"above the third edge", square(), 0.5, 1.2, 3},
      {"left of the closing edge: after the last vertex", square(), -0.2, 0.5, 4},
      {"nearest foot wins over a farther one", square(), 0.9, 0.5, 2},
      {"no foot on any edge: the non-crossing edge nearest by both ends", square(), 2, 2, 2},
      {"a zero-length edge is no candidate",
       {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
       0.5,
       -0.1,
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tvector_3d_array p = c.polygon;
    EXPECT_EQ(insert_vertex(c.x, c.y, p), c.index);
    // Exactly one vertex is added, whichever rule chose the edge; the copy above keeps the
    // original polygon for this comparison.
    ASSERT_EQ(p.size(), c.polygon.size() + 1);
    EXPECT_DOUBLE_EQ(p[size_t(c.index)].x, c.x);
    EXPECT_DOUBLE_EQ(p[size_t(c.index)].y, c.y);
  }
}

TEST_F(ZoneEditors, a_press_on_a_vertex_picks_it_up_and_the_next_press_or_the_release_puts_it_down) {
  submaps.zones = {square()};
  submaps.selected = 0;
  set_map_edit_mode(kEditServiceZone);
  // The press is about 0.054 m from vertex 1, inside the 0.1152 m reach, so it needn't be exact.
  EXPECT_TRUE(service.mouse_click({1.05, 0.02, 0}, kZoneButtonLeft));
  EXPECT_EQ(service.selected_vertex, 1);
  // The next press puts it down (snapped to the grid) and is not taken.
  EXPECT_FALSE(service.mouse_click({2.01, 0.49, 0}, kZoneButtonLeft));
  EXPECT_EQ(service.selected_vertex, -1);
  // The press was at (2.01, 0.49). The tight tolerance makes sure that the stored point is the
  // snapped one, not the raw mouse position.
  EXPECT_NEAR(submaps.zones[0][1].x, 2.0, 1e-9);
  EXPECT_NEAR(submaps.zones[0][1].y, 0.5, 1e-9);
  // A release ends a drag as well.
  EXPECT_TRUE(service.mouse_click({0, 1, 0}, kZoneButtonLeft));
  EXPECT_TRUE(service.end_vertex_drag({-1, 1, 0}));
  EXPECT_NEAR(submaps.zones[0][3].x, -1.0, 1e-9);
  // The drag is already over, so a second release reports false and must not move the vertex to
  // (5, 5).
  EXPECT_FALSE(service.end_vertex_drag({5, 5, 0}));
}

TEST_F(ZoneEditors, shift_press_deletes_the_vertex_hit_and_adds_one_elsewhere) {
  submaps.zones = {square()};
  submaps.selected = 0;
  set_map_edit_mode(kEditServiceZone);
  links.shift = true;
  // A Shift press on a vertex removes it and must not pick it up as well, which is why
  // selected_vertex stays -1.
  EXPECT_TRUE(service.mouse_click({1, 1, 0}, kZoneButtonLeft));
  EXPECT_EQ(submaps.zones[0].size(), 3u);
  EXPECT_EQ(service.selected_vertex, -1);
  EXPECT_TRUE(service.mouse_click({0.5, -0.3, 0}, kZoneButtonLeft));
  ASSERT_EQ(submaps.zones[0].size(), 4u);
  // One write for the deletion and one for the insertion: each finished edit is sent once.
  EXPECT_EQ(submaps.written, 2);
  // Outside service-zone mode a Shift press is not the editor's at all.
  set_map_edit_mode(kEditNothing);
  EXPECT_FALSE(service.mouse_click({0, 0, 0}, kZoneButtonLeft));
  EXPECT_FALSE(service.mouse_click({3, 3, 0}, kZoneButtonLeft));
  EXPECT_EQ(submaps.zones[0].size(), 4u);
  EXPECT_EQ(service.selected_vertex, -1);
}

TEST_F(ZoneEditors, ctrl_drag_moves_the_whole_polygon_by_the_same_offset) {
  submaps.zones = {square()};
  submaps.selected = 0;
  // No edit mode is set in this test; without Shift, a press on a vertex of the selected submap is
  // taken even so.
  EXPECT_TRUE(service.mouse_click({1, 1, 0}, kZoneButtonLeft));
  links.ctrl = true;
  service.move_selected_to_world({3, 2, 0});
  // Vertex 2 goes from (1, 1) to (3, 2), an offset of (2, 1), and the same offset is added to the
  // other vertices: (0, 0) becomes (2, 1).
  const tvector_3d_array expected = {{2, 1, 0}, {3, 1, 0}, {3, 2, 0}, {2, 2, 0}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(submaps.zones[0][i].x, expected[i].x, 1e-9) << i;
    EXPECT_NEAR(submaps.zones[0][i].y, expected[i].y, 1e-9) << i;
  }
  EXPECT_EQ(links.ctrl_released, 1);
}

TEST_F(ZoneEditors, the_ninth_service_zone_vertex_is_refused_with_the_message) {
  tvector_3d_array eight;
  // Fills the polygon to the limit itself. The checks below spell out 8, in the size and in the
  // message, so a change of the constant has to be carried over to them.
  for (int i = 0; i < kMaxServiceZoneVertices; ++i) eight.push_back({double(i), double(i % 2), 0});
  submaps.zones = {eight};
  submaps.selected = 0;
  set_map_edit_mode(kEditServiceZone);
  links.shift = true;
  service.mouse_click({3.5, 5, 0}, kZoneButtonLeft);
  EXPECT_EQ(submaps.zones[0].size(), 8u);
  // A refused vertex must not cause a write, as the zone is unchanged.
  EXPECT_EQ(submaps.written, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Maximum number of points limiting service zone: 8");
}

TEST_F(ZoneEditors, a_right_press_opens_the_vertex_menu_only_where_allowed_and_changes_nothing) {
  submaps.zones = {square()};
  submaps.selected = 0;
  // Vertex 1 is hit, but outside service-zone mode the menu stays closed and the press is left to
  // others.
  EXPECT_FALSE(service.mouse_click({1, 0, 0}, kZoneButtonRight));
  EXPECT_EQ(links.popup_index, -1);
  set_map_edit_mode(kEditServiceZone);
  // Shift is held to show that it has no effect on the right button: the vertex hit is kept and a
  // miss adds none.
  links.shift = true;
  EXPECT_TRUE(service.mouse_click({1, 0, 0}, kZoneButtonRight));
  EXPECT_EQ(links.popup_index, 1);
  EXPECT_FALSE(service.mouse_click({5, 5, 0}, kZoneButtonRight));  // a miss adds nothing
  EXPECT_EQ(submaps.zones[0].size(), 4u);
  EXPECT_EQ(service.selected_vertex, -1);
}

TEST_F(ZoneEditors, a_service_zone_press_is_ignored_while_the_submap_plane_is_not_parallel_to_the_view) {
  submaps.zones = {square()};
  submaps.parallel = {false};
  submaps.selected = 0;
  // The press is exactly on vertex 1, so the plane alone is the reason for ignoring it.
  EXPECT_FALSE(service.mouse_click({1, 0, 0}, kZoneButtonLeft));
  EXPECT_EQ(service.selected_vertex, -1);
}

TEST_F(ZoneEditors, another_submaps_vertex_selects_that_submap_and_is_journalled) {
  submaps.zones = {square(), {{5, 5, 0}, {6, 5, 0}, {6, 6, 0}}};
  submaps.selected = 0;
  // Hits vertex 1 of the second submap while the first is selected. One press both changes the
  // selection and starts the drag, and the journal names the submap by its id, 11.
  EXPECT_TRUE(service.mouse_click({6, 5, 0}, kZoneButtonLeft));
  EXPECT_EQ(submaps.selected, 1);
  EXPECT_EQ(service.selected_vertex, 1);
  ASSERT_EQ(submaps.journal_lines.size(), 1u);
  EXPECT_EQ(submaps.journal_lines[0], "ZONE OWNER: submap 11 zone shaped by MOUSE - protected from modem read-back");
}

TEST_F(ZoneEditors, the_freezes_refuse_edits_but_a_drawing_zone_stays_editable_under_a_frozen_map) {
  struct freeze_case {
    const char* name;
    int kind;
    bool map_frozen, zones_frozen;
    bool deleted;
    std::string notice;  // every notice shown; empty: none
  };
  // A frozen map refuses geofencing zones but lets drawing zones through, while frozen zones
  // refuse both kinds. The expected notice tells which of the two freezes was the cause.
  const freeze_case cases[] = {
      {"geofencing, map frozen", kZoneGeofencing, true, false, false, "Map is frozen"},
      {"drawing, map frozen", kZoneDrawing, true, false, true, ""},
      {"drawing, zones frozen", kZoneDrawing, false, true, false, "Zones are frozen"},
      {"geofencing, zones frozen", kZoneGeofencing, false, true, false, "Zones are frozen"},
      {"nothing frozen", kZoneNoDriving, false, false, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The model and the recorded notices are reset for each case, because a deletion would leave 3
    // vertices and an old notice would count against the next case.
    zones.zones.clear();
    zones.uploads.clear();
    links.notices.clear();
    add_zone(c.kind, square());
    zones.selected = 0;
    set_map_edit_mode(kEditLimitingZones);
    links.shift = true;
    links.map_is_frozen = c.map_frozen;
    links.zones_are_frozen = c.zones_frozen;
    // The press hits vertex 3 with Shift held, so it asks for a deletion: 3 vertices and one
    // upload when allowed, 4 vertices and no upload when refused.
    const bool taken = limiting.mouse_click({0, 1, 0}, kZoneButtonLeft);
    EXPECT_EQ(taken, c.deleted);
    EXPECT_EQ(zones.zones[0].polygon.size(), c.deleted ? 3u : 4u);
    EXPECT_EQ(links.notices.empty(), c.notice.empty());
    // The same notice may be shown more than once for a press, but no other text may be mixed in.
    for (const std::string& n : links.notices) EXPECT_EQ(n, c.notice);
    EXPECT_EQ(zones.uploads.size(), c.deleted ? 1u : 0u);
  }
}

TEST_F(ZoneEditors, a_refusal_under_a_frozen_map_tells_where_each_zone_is_set_up) {
  add_zone(kZoneGeofencing, square());
  zones.selected = 0;
  links.map_is_frozen = true;
  links.robot = true;
  set_map_edit_mode(kEditLimitingZones);
  EXPECT_FALSE(limiting.mouse_click({0, 0, 0}, kZoneButtonLeft));
  const std::vector<std::string> expected = {"To setup submap service zone select the submap button",
                                             "Map is frozen - can't setup geofencing zone. Unfreeze the map",
                                             "To setup robot waypoints select robot control panel"};
  // Stops the test when there are too few messages, since the next line takes the first three and
  // would otherwise read past the end. Messages after the third are not compared.
  ASSERT_GE(links.messages.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(links.messages.begin(), links.messages.begin() + 3), expected);
}

TEST_F(ZoneEditors, shift_on_empty_map_in_zone_mode_starts_a_new_zone_and_a_vertex_hit_selects_a_zone) {
  set_map_edit_mode(kEditLimitingZones);
  links.shift = true;
  EXPECT_TRUE(limiting.mouse_click({2, 3, 0}, kZoneButtonLeft));
  // The press made the zone through add_zone, which also selected it, and the clicked point became
  // its first vertex.
  ASSERT_EQ(zones.zones.size(), 1u);
  EXPECT_EQ(zones.selected, 0);
  ASSERT_EQ(zones.zones[0].polygon.size(), 1u);
  EXPECT_DOUBLE_EQ(zones.zones[0].polygon[0].x, 2);

  // Without a selection, a press on another zone's vertex selects that zone and starts a
  // drag of the vertex, in limiting-zone mode.
  links.shift = false;
  add_zone(kZoneHandover, {{8, 8, 0}, {9, 8, 0}, {9, 9, 0}});
  zones.selected = -1;
  set_map_edit_mode(kEditNothing);
  EXPECT_TRUE(limiting.mouse_click({9, 9, 0}, kZoneButtonLeft));
  EXPECT_EQ(zones.selected, 1);
  EXPECT_EQ(limiting.selected_vertex, 2);
  EXPECT_TRUE(map_edit_mode_is(kEditLimitingZones));
  // The hint takes panel pixels, not metres. The zone at index 1 is shown as "Zone 2", because the
  // number in the text counts from 1.
  EXPECT_EQ(limiting.zone_hint_at(int(view.forward_point({9, 9, 0}).x), int(view.forward_point({9, 9, 0}).y)),
            "Handover zone (Zone 2) point");
  EXPECT_EQ(limiting.zone_hint_at(-500, -500), "");
}

TEST_F(ZoneEditors, two_service_zones_sharing_a_vertical_edge_are_drawn_3_pixels_apart) {
  tbmp_buf buf(300, 300);
  buf.set_clip(300, 300);
  buf.fill(0, 0, 0xFFFFFFFF);
  taffine_transform_screen t;
  t.set_scale(100);
  t.set_offset({50, 250, 0});
  map_canvas canvas(buf, t, 300, 300);
  // The same transform for the editor's projection.
  tdrawitem_submaps_service_area_points drawing(nullptr, t, links, submaps);
  // The two polygons run along the shared edge x = 1 in opposite directions, so recognising it
  // can't depend on the order of its ends.
  submaps.zones = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{1, 1, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}}};
  drawing.draw(canvas, 0);
  const tvector_3d edge_bottom = t.forward_point({1, 0.5, 0});
  const int column = round_pixel(edge_bottom.x), row = round_pixel(edge_bottom.y);
  // The side of the shift depends on whether the column is odd. Here the edge falls on column 50,
  // which is even, so the second line is expected at 53; the pixel between them, at 51, must not
  // be green, or the two would look like one thick line.
  const int moved = column % 2 != 0 ? column - 3 : column + 3;
  const pixel_t green = color_to_dib(0x008000);
  EXPECT_EQ(buf.get_pixel(column, row), green);
  EXPECT_EQ(buf.get_pixel(moved, row), green);
  EXPECT_NE(buf.get_pixel((column + moved) / 2, row), green);
}

TEST_F(ZoneEditors, a_submap_without_a_zone_shows_the_reach_of_its_members_above_the_mobile_beacons) {
  tbmp_buf buf(400, 300);
  buf.set_clip(400, 300);
  taffine_transform_screen t;
  t.set_scale(20);
  t.set_offset({-100, 150, 0});  // the world origin at panel (100, 150)
  map_canvas canvas(buf, t, 400, 300);
  tdrawitem_submaps_service_area_points drawing(nullptr, t, links, submaps);
  // One submap with an empty polygon, which is not the same as having no submaps: the reach is
  // drawn in place of the missing zone.
  submaps.zones = {{}};
  submaps.cover.max_distance_m = 5;
  auto at = [&](double x, double y) {
    const tvector_3d s = t.forward_point({x, y, 0});
    return buf.get_pixel(int(std::lround(s.x)), int(std::lround(s.y)));
  };
  const pixel_t green = color_to_dib(0x008000);
  struct coverage_case {
    const char* name;
    double gap;  // the member's height above the mobile beacons
    bool no_coverage;
    double ring;  // the ring's radius; 0: none
  };
  // The ring is the reach at the height of the mobile beacons: the square root of 5 * 5 - gap *
  // gap. A gap of 3 gives 4, and a gap of 5 gives 0, so there is nothing to draw.
  const coverage_case cases[] = {
      {"level with the mobile beacons: the full reach", 0, false, 5},
      {"3 m above them: a ring of 4 m", 3, false, 4},
      {"5 m above them: out of reach", 5, false, 0},
      {"made by the assistant", 0, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without repainting, the ring of an earlier case would still be there and the cases that
    // expect none would fail.
    buf.fill(0, 0, 0xFFFFFFFF);
    submaps.cover.members = {{{0, 0, 0}, c.gap}};
    submaps.cover.no_coverage = c.no_coverage;
    drawing.draw(canvas, 0);
    if (c.ring > 0) {
      EXPECT_EQ(at(-c.ring, 0), green);
      EXPECT_EQ(at(0, c.ring), green);
      EXPECT_EQ(at(c.ring, 0), green);
    } else {
      // Looks at both radii used by the other cases, so that neither the full nor the reduced ring
      // can slip through.
      for (double r : {4.0, 5.0}) EXPECT_NE(at(-r, 0), green);
    }
  }
}

TEST_F(ZoneEditors, seen_from_aside_a_zone_shows_the_upright_rectangle_over_its_bounding_box) {
  tbmp_buf buf(400, 300);
  buf.set_clip(400, 300);
  buf.fill(0, 0, 0xFFFFFFFF);
  taffine_transform_screen t;
  t.set_scale(20);
  t.set_offset({-100, 250, 0});
  t.set_view_plane(kViewPlaneYZ);
  map_canvas canvas(buf, t, 400, 300);
  tdrawitem_submaps_service_area_points drawing(nullptr, t, links, submaps);
  // The zone lies flat at height 0 and spans 1 to 6 in y. Seen along x it would be a mere line, so
  // the rectangle's height has to come from z_low and z_high.
  submaps.zones = {{{0, 1, 0}, {4, 1, 0}, {4, 6, 0}, {0, 6, 0}}};
  submaps.seen.plane_parallel = false;
  submaps.seen.z_low = 0;
  submaps.seen.z_high = 3;
  drawing.draw(canvas, 0);
  // The middle of the rectangle's top edge: y = 3.5 is halfway between 1 and 6, and z = 3 is
  // z_high, 60 pixels above the base at scale 20.
  const tvector_3d top_middle = t.forward_point({2, 3.5, 3});
  EXPECT_EQ(buf.get_pixel(int(std::lround(top_middle.x)), int(std::lround(top_middle.y))), color_to_dib(0x008000));
  // With the plane reported as parallel no rectangle is drawn, so the same pixel must stay white
  // after the repaint.
  submaps.seen.plane_parallel = true;
  buf.fill(0, 0, 0xFFFFFFFF);
  drawing.draw(canvas, 0);
  EXPECT_EQ(buf.get_pixel(int(std::lround(top_middle.x)), int(std::lround(top_middle.y))), 0xFFFFFFFFu);
}
