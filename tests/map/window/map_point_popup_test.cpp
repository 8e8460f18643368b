// The popup on a pressed zone vertex or waypoint: its items by what was pressed, and the
// vertex menu's commands on a limiting zone, which must reach the modem like any edit.
#include "map/window/map_point_popup.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/strings/string_table.h"
#include "map/editors/limiting_zones.h"
#include "map/editors/map_edit_mode.h"
#include "map/editors/move_points.h"
#include "support/qt_app.h"

namespace vz {
namespace {

// The override builds the context while the editor is still handling the press and keeps it, so a
// test can run menu commands on that same context afterwards.
struct popup_links : zone_edit_links_stand_in {
  point_popup_context opened;
  void open_vertex_popup(tdrawitem_polygon_points& editor, int index) override { opened = vertex_popup(editor, index); }
};

// The editor edits the polygon through the pointer that zone() returns, so the test reads the
// result straight from zones[0]. Every scheduled upload is added to uploads by zone index, which
// makes a missing or doubled upload visible.
struct one_zone : limiting_zone_model_stand_in {
  std::vector<limiting_zone> zones{1};
  int selected = -1;
  std::vector<int> uploads;
  int zone_count() override { return int(zones.size()); }
  // An index outside the list gives null, and that includes the -1 that selected starts with.
  limiting_zone* zone(int i) override { return i >= 0 && i < zone_count() ? &zones[size_t(i)] : nullptr; }
  int selected_index() override { return selected; }
  void select(int i) override { selected = i; }
  void schedule_upload(int i) override { uploads.push_back(i); }
  bool zones_window_visible() override { return true; }
  bool drawing_allowed() override { return true; }
};

// Folds the tick into the text as " [x]", so comparing two string lists checks the order, the
// captions and the checked state at once.
std::vector<std::string> captions(const point_popup_context& c) {
  std::vector<std::string> out;
  for (const auto& e : point_popup_entries(c)) out.push_back(e.caption + (e.checked ? " [x]" : ""));
  return out;
}

}  // namespace

TEST(point_popup, its_items_follow_what_the_press_hit) {
  testsupport::qt_app();
  // The table outlives a single test, so it is built only while it is still empty.
  if (string_entry_count() == 0) build_string_table();
  taffine_transform_map_view view;
  popup_links links;
  one_zone model;
  tdrawitem_limiting_zones_points zone(nullptr, view, links, model);
  waypoint_route_links_stand_in route_links;
  tdrawitem_move_points route(nullptr, view, route_links);
  tmove_program_item w{};
  waypoint_init(w);
  route.append_record(w, false);
  // The same record goes in a second time with the direction set. The route must hold its own
  // copies, because waypoint 0 is still expected without the tick.
  w.directed = 1;
  route.append_record(w, false);

  struct popup_case {
    const char* what;
    point_popup_context context;
    std::vector<std::string> items;
  };
  const std::vector<std::string> clear = {"Clear point", "Clear all points"};
  // The contexts are built here, after both records are in the route. Index 2 is therefore just
  // past the end and has to give an empty menu.
  const popup_case cases[] = {
      {"nothing pressed", {}, {}},
      {"a zone vertex", vertex_popup(zone, 0), clear},
      {"a waypoint", waypoint_popup(route, 0),
       {"Clear point", "Clear all points", "Waypoint with direction", "Set wayppint coordinates", "Save path"}},
      {"a directed waypoint", waypoint_popup(route, 1),
       {"Clear point", "Clear all points", "Waypoint with direction [x]", "Set wayppint coordinates", "Save path"}},
      {"a waypoint gone since", waypoint_popup(route, 2), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(captions(c.context), c.items) << c.what;
}

TEST(point_popup, the_vertex_menu_edits_the_pressed_limiting_zone_and_uploads_it) {
  testsupport::qt_app();
  taffine_transform_map_view view;
  view.set_scale(100);
  popup_links links;
  one_zone model;
  // A square whose vertex 2 is (2, 2), the point pressed below; hence the expected index 2.
  model.zones[0].polygon = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  tdrawitem_limiting_zones_points zone(nullptr, view, links, model);
  set_map_edit_mode(kEditLimitingZones);
  ASSERT_TRUE(zone.mouse_click({2, 2, 0}, kZoneButtonRight));
  ASSERT_EQ(links.opened.mode, 1);
  ASSERT_EQ(links.opened.index, 2);
  // Drops whatever the press itself may have scheduled, so the lists below hold only the uploads
  // of the menu commands.
  model.uploads.clear();

  EXPECT_TRUE(point_popup_run(links.opened, point_popup_item::clear_point));
  EXPECT_EQ(model.zones[0].polygon.size(), 3u);
  // x tells the two vertices apart: the cleared one had 2, its successor has 0.
  EXPECT_EQ(model.zones[0].polygon[2].x, 0);  // (0, 2) moved up into the cleared place
  EXPECT_EQ(model.uploads, std::vector<int>{0});

  // The context is still the one from the press. Its index 2 lies inside the three vertices that
  // remain, and the command empties the polygon whatever the index.
  EXPECT_TRUE(point_popup_run(links.opened, point_popup_item::clear_all_points));
  EXPECT_TRUE(model.zones[0].polygon.empty());
  // The list was not cleared between the commands, so it shows one upload for each. A polygon left
  // empty has to be uploaded too.
  EXPECT_EQ(model.uploads, (std::vector<int>{0, 0}));
  // The edit mode is shared state, so it is put back for the tests that follow.
  set_map_edit_mode(kEditNothing);
}

namespace {

// Both calls go into one list, so comparing it also shows that the other call was not made.
struct saving_route : waypoint_route_links_stand_in {
  std::vector<std::string> told;
  void save_path() override { told.push_back("save"); }
  void show_program(int) override { told.push_back("show"); }
};

}  // namespace

TEST(point_popup, save_path_has_the_robot_window_save_its_program_and_leaves_the_route_alone) {
  taffine_transform_map_view view;
  saving_route links;
  tdrawitem_move_points route(nullptr, view, links);
  tmove_program_item w{};
  waypoint_init(w);
  route.append_record(w, false);
  // The result is false here, where the clear commands above return true: saving changes no point.
  EXPECT_FALSE(point_popup_run(waypoint_popup(route, 0), point_popup_item::save_path));
  EXPECT_EQ(links.told, std::vector<std::string>{"save"});
  EXPECT_EQ(route.points.size(), 1u);
}

TEST(point_popup, typed_coordinates_move_the_waypoint_in_whole_centimetres_or_are_refused) {
  taffine_transform_map_view view;
  saving_route links;
  tdrawitem_move_points route(nullptr, view, links);
  tmove_program_item w{};
  waypoint_init(w);
  w.x = 10, w.y = 20, w.z = 30;
  route.append_record(w, false);
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // The rows run in order on one route. The first moves the waypoint: 1.234 m is 123.4 cm and
  // becomes 123, and -0.005 m is -0.5 cm and becomes -1, the half going away from zero. The others
  // are refused and must leave 123, -1, 250 untouched, even where only one coordinate is bad. 3e7
  // m would be 3e9 cm, above the 32-bit limit of 2147483647.
  struct {
    const char* what;
    int index;
    double x, y, z;
    bool taken;
    int32_t cx, cy, cz;
  } const cases[] = {
      {"metres to centimetres, rounded", 0, 1.234, -0.005, 2.5, true, 123, -1, 250},
      {"not a number", 0, nan, 1, 1, false, 123, -1, 250},
      {"infinite", 0, 1, inf, 1, false, 123, -1, 250},
      {"beyond 32-bit centimetres", 0, 1, 1, 3e7, false, 123, -1, 250},
      {"the waypoint gone since", 1, 5, 5, 5, false, 123, -1, 250},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each row, so an accepted move must show the program again and a refused one must
    // not.
    links.told.clear();
    EXPECT_EQ(point_popup_set_coordinates(waypoint_popup(route, c.index), c.x, c.y, c.z), c.taken);
    EXPECT_EQ(route.points[0].x, c.cx);
    EXPECT_EQ(route.points[0].y, c.cy);
    EXPECT_EQ(route.points[0].z, c.cz);
    EXPECT_EQ(links.told, c.taken ? std::vector<std::string>{"show"} : std::vector<std::string>{});
  }
}

}  // namespace vz
