// The waypoint editor: where a Shift+click puts a waypoint, dragging one or the whole route,
// deleting, the start-point rotations and Ctrl+wheel headings, and the freeze.
#include "map/editors/move_points.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "map/editors/map_edit_mode.h"
#include "map/engine/map_canvas.h"
#include "support/qt_gui_app.h"

using namespace vz;

namespace {

// Stands in for the rest of the program: flags and coordinates are set by a test, and requests are
// logged as strings in calls, in the order made, so a test can compare the whole sequence and not
// just the outcome. Requests with an empty body leave no trace.
struct fake_route : waypoint_route_links {
  bool editable = true, is_frozen = false, shift = false, ctrl = false, snap = false;
  // Far outside the 400 by 300 panel, so a frame drawn before point_mouse_at has no waypoint or
  // segment under the mouse.
  int mouse_x = -1000, mouse_y = -1000;
  std::vector<std::string> calls;
  std::vector<std::string> notices;
  int popup = -1;
  int marker_x_cm = -1, marker_link = -1;
  // Matches by x alone, in centimetres, so a test must not put two waypoints on the same x if just
  // one is to carry the marker. The link is written even when the answer is false.
  bool path_marker_at(int x_cm, int, int& link) override {
    link = marker_link;
    return x_cm == marker_x_cm;
  }
  bool robot_window_exists() override { return true; }
  std::vector<std::vector<tvector_3d>> other_routes() override { return {}; }
  bool demo_shown(bool&, bool&) override { return false; }
  void save_path() override { calls.push_back("save"); }
  bool route_editable() override { return editable; }
  bool frozen() override { return is_frozen; }
  bool shift_pressed() override { return shift; }
  bool ctrl_pressed() override { return ctrl; }
  bool snap_to_grid() override { return snap; }
  void show_notice(const std::string& t, int, color_t, int) override { notices.push_back(t); }
  void deselect_submap() override {}
  void open_waypoint_popup(int index) override { popup = index; }
  void refresh_robot_window() override {}
  void select_waypoint(int index, double, double) override { calls.push_back("select " + std::to_string(index)); }
  waypoint_selection selection() override { return {}; }
  void show_program(int flag) override { calls.push_back("show " + std::to_string(flag)); }
  void schedule_path_upload() override { calls.push_back("schedule"); }
  void upload_program() override { calls.push_back("upload"); }
  void record_path_snapshot() override { calls.push_back("snapshot"); }
  void delay_next_snapshot() override {}
  bool path_loops() override { return false; }
  bool mouse_position(int& x, int& y) override {
    x = mouse_x, y = mouse_y;
    return true;
  }
};

// One pixel is one centimetre here: with scale 100 and this offset the world origin falls on pixel
// (50, 250), and the point (2, 1) on (250, 150). Points beyond about x = 3.5 m or y = 2.5 m are
// off the panel and can't be checked by pixel.
struct MovePoints : ::testing::Test {
  taffine_transform_screen view;
  fake_route links;
  // Holds references to view and links, so it is declared after them and destroyed before them.
  tdrawitem_move_points editor{nullptr, view, links};
  tbmp_buf buf{400, 300};

  MovePoints() {
    testsupport::qt_gui_app();
    view.set_scale(100);
    view.set_offset({-50, 250, 0});
    buf.set_clip(400, 300);
  }
  // The edit mode is global and outlives the fixture; without the reset a mode set by one test
  // would decide how the next test's presses are taken.
  ~MovePoints() override { set_map_edit_mode(kEditNothing); }
  // Takes metres and stores whole centimetres, cutting off any fraction: 0.5 becomes 50.
  // waypoint_init runs first because the fields set after it must win over its defaults.
  void add(double x, double y, double z = 0) {
    tmove_program_item w{};
    waypoint_init(w);
    w.kind = kWaypointKind;
    w.x = int(x * 100), w.y = int(y * 100), w.z = int(z * 100);
    w.link = -1;
    editor.append_record(w, false);
  }
  std::vector<int> xs() const {
    std::vector<int> out;
    for (const auto& w : editor.points) out.push_back(w.x);
    return out;
  }
  // Draws over whatever buf already holds. A test that reads pixels has to fill the buffer first,
  // or it may find the colours of an earlier frame.
  void frame() {
    map_canvas canvas(buf, view, 400, 300);
    editor.draw(canvas, 0);
  }
  // The editor asks for the mouse in panel pixels while mouse_down_at takes metres, so both must
  // be derived from the same map point to describe one press.
  void point_mouse_at(double x, double y) {
    const tvector_3d s = view.forward_point({x, y, 0});
    links.mouse_x = int(std::lround(s.x)), links.mouse_y = int(std::lround(s.y));
  }
};

}  // namespace

TEST_F(MovePoints, shift_click_inserts_on_the_segment_under_the_mouse_or_appends) {
  struct insert_case {
    const char* name;
    double mouse_x, mouse_y;  // the mouse over the map
    int index;
  };
  // The six waypoints stand at 0, 50, ... 250 cm. A mouse at 1.75 m is between index 3 (150) and
  // index 4 (200), so the new one takes index 4 and the later ones shift up; with no segment near,
  // it takes index 6, the old size.
  const insert_case cases[] = {
      {"within 2 pixels of the segment between waypoints 3 and 4", 1.75, 0.005, 4},
      {"no segment near: appended", 1.75, 1.5, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    editor.points.clear();
    for (int i = 0; i < 6; ++i) add(i * 0.5, 0);
    point_mouse_at(c.mouse_x, c.mouse_y);
    frame();
    set_map_edit_mode(kEditRobotPath);
    links.shift = true;
    links.calls.clear();
    editor.mouse_down_at({c.mouse_x, c.mouse_y, 0}, 0);
    ASSERT_EQ(editor.points.size(), 7u);
    EXPECT_EQ(editor.points[size_t(c.index)].x, int(std::lround(c.mouse_x * 100)));
    EXPECT_EQ(editor.points[size_t(c.index)].kind, kWaypointKind);
    EXPECT_EQ(editor.points[size_t(c.index)].link, -1);
    EXPECT_FLOAT_EQ(editor.points[size_t(c.index)].value, 0.5f);
    // The order matters: the program is shown and the snapshot recorded before the upload is
    // scheduled. The upload is not made at once, so "upload" must not appear.
    EXPECT_EQ(links.calls, (std::vector<std::string>{"show 0", "snapshot", "schedule"}));
  }
}

TEST_F(MovePoints, dragging_moves_one_waypoint_and_with_ctrl_the_whole_route_keeping_heights) {
  add(0, 0, 1);
  add(1, 0, 2);
  add(1, 1, 3);
  editor.mouse_down_at({1, 0, 0}, 0);
  ASSERT_EQ(editor.dragged_index, 1);
  // The height 9 in the target must be ignored: a drag changes x and y, and the waypoint keeps its
  // own 200 cm.
  editor.drag_selected({1.5, 0.25, 9});
  EXPECT_EQ(editor.points[1].x, 150);
  EXPECT_EQ(editor.points[1].y, 25);
  EXPECT_EQ(editor.points[1].z, 200);
  EXPECT_EQ(editor.points[0].x, 0);

  links.ctrl = true;
  // The offset is taken from where the dragged waypoint stands now, 1.5 m, and not from where it
  // was picked up. It is +1 m in x and 0 in y, so the x values 0, 150, 100 become 100, 250, 200.
  editor.drag_selected({2.5, 0.25, 0});
  const std::vector<int> expected = {100, 250, 200};
  EXPECT_EQ(xs(), expected);
  EXPECT_EQ(editor.points[2].y, 100);
  EXPECT_EQ(editor.points[0].z, 100);
  EXPECT_EQ(editor.points[2].z, 300);
}

TEST_F(MovePoints, ctrl_wheel_turns_a_chosen_directed_waypoint_and_wraps) {
  struct wheel_case {
    int heading, delta;
    bool directed;
    bool taken;
    int after;
  };
  // One wheel step of 120 turns the heading by 2 degrees, and the result stays within 0 to 359:
  // 359 + 2 gives 1, and 0 - 2 gives 358.
  const wheel_case cases[] = {
      {359, 120, true, true, 1},
      {0, -120, true, true, 358},
      {90, 120, true, true, 92},
      {90, 120, false, false, 90},  // the wheel zooms the map instead
  };
  for (const auto& c : cases) {
    editor.points.clear();
    add(0, 0);
    editor.points[0].heading = c.heading;
    editor.points[0].directed = c.directed;
    editor.current_index = 0;
    editor.current_matched = true;
    links.ctrl = true;
    EXPECT_EQ(editor.wheel(c.delta), c.taken) << c.heading;
    EXPECT_EQ(editor.points[0].heading, c.after) << c.heading;
  }
  links.ctrl = false;
  EXPECT_FALSE(editor.wheel(120));
}

// Each call works on the result of the one before, so the expected lists must be read in sequence.
// start_from_last moves the last waypoint to the front, start_from_next moves the first to the
// end, and the two undo each other.
TEST_F(MovePoints, the_start_point_rotations_and_the_reversal_reorder_the_route) {
  for (int i = 1; i <= 3; ++i) add(i, 0);
  editor.start_from_last();
  EXPECT_EQ(xs(), (std::vector<int>{300, 100, 200}));
  editor.start_from_next();
  EXPECT_EQ(xs(), (std::vector<int>{100, 200, 300}));
  editor.start_from_next();
  EXPECT_EQ(xs(), (std::vector<int>{200, 300, 100}));
  editor.reverse();
  EXPECT_EQ(xs(), (std::vector<int>{100, 300, 200}));
  // A route of one waypoint has nothing to rotate and must come through unchanged.
  editor.points.resize(1);
  editor.start_from_last();
  EXPECT_EQ(xs(), (std::vector<int>{100}));
}

TEST_F(MovePoints, deleting_the_last_waypoint_uploads_the_empty_program_at_once) {
  add(0, 0);
  add(1, 0);
  set_map_edit_mode(kEditRobotPath);
  links.shift = true;
  editor.mouse_down_at({1, 0, 0}, 0);
  ASSERT_EQ(editor.points.size(), 1u);
  // While a waypoint remains, deleting makes no immediate upload; the count rises to 1 when the
  // route becomes empty.
  EXPECT_EQ(std::count(links.calls.begin(), links.calls.end(), "upload"), 0);
  editor.mouse_down_at({0, 0, 0}, 0);
  EXPECT_TRUE(editor.points.empty());
  EXPECT_EQ(std::count(links.calls.begin(), links.calls.end(), "upload"), 1);
  editor.delete_point(0);  // out of range now: nothing
  EXPECT_EQ(std::count(links.calls.begin(), links.calls.end(), "upload"), 1);
}

TEST_F(MovePoints, while_zones_and_path_are_frozen_every_edit_is_refused_with_the_notice) {
  add(0, 0);
  add(1, 0);
  links.is_frozen = true;
  set_map_edit_mode(kEditRobotPath);
  links.shift = true;
  editor.mouse_down_at({1, 0, 0}, 0);         // delete
  editor.mouse_down_at({3, 3, 0}, 0);         // insert
  links.shift = false;
  editor.mouse_down_at({0, 0, 0}, 0);         // pick up
  editor.mouse_down_at({0, 0, 0}, 1);         // the menu
  EXPECT_EQ(editor.points.size(), 2u);
  EXPECT_EQ(editor.dragged_index, -1);
  EXPECT_EQ(links.popup, -1);
  // Four presses, four notices: a refusal is reported each time, even when the text repeats.
  EXPECT_EQ(links.notices, std::vector<std::string>(4, "Zones and path are frozen"));
}

TEST_F(MovePoints, a_right_press_on_a_waypoint_opens_its_menu_and_picks_it_up) {
  add(0, 0);
  add(1, 0);
  // The press is 2 cm, or 2 pixels, off the waypoint and must still hit it. Nothing here sets the
  // edit mode beforehand, so the press itself has to switch to path editing.
  editor.mouse_down_at({1.02, 0, 0}, 1);
  EXPECT_EQ(links.popup, 1);
  EXPECT_EQ(editor.dragged_index, 1);
  EXPECT_EQ(editor.current_index, 1);
  EXPECT_TRUE(map_edit_mode_is(kEditRobotPath));
  EXPECT_NE(editor.point_at(1), nullptr);
  EXPECT_EQ(editor.point_at(2), nullptr);
}

namespace {

// Places the odometry origin at x = 100 cm, y = 0 with a turn of 90 degrees, so that leaving out
// either the shift or the turn moves the drawn point.
struct robot_on_air : odometry_preview_links {
  bool active = true;
  bool any_robot_active() override { return active; }
  void odometry_origin(double& x, double& y, double& a) override { x = 100, y = 0, a = 90; }
};

}  // namespace

TEST_F(MovePoints, the_dead_reckoned_program_is_placed_through_the_odometry_origin) {
  robot_on_air robot;
  tdrawitem_move_points_odo odo(nullptr, robot);
  tmove_program_item move{};
  move.kind = 11;
  move.x = 100;  // one metre along the robot's x: along the world's y after a turn of 90
  odo.append_program_record(move);
  tmove_program_item waypoint = move;
  waypoint.kind = kWaypointKind;
  waypoint.x = 200;
  odo.append_program_record(waypoint);  // not a dead-reckoned point: not drawn
  buf.fill(0, 0, 0xFFFFFFFF);
  map_canvas canvas(buf, view, 400, 300);
  odo.draw(canvas, 0);
  auto at = [&](double x, double y) {
    const tvector_3d s = view.forward_point({x, y, 0});
    return buf.get_pixel(int(std::lround(s.x)), int(std::lround(s.y)));
  };
  // The record (100, 0) turned by 90 degrees is (0, 100); adding the origin (100, 0) gives (100,
  // 100) cm, which is (1, 1) m or pixel (150, 150).
  EXPECT_EQ(at(1, 1), color_to_dib(0x808080));
  EXPECT_EQ(at(3, 0), 0xFFFFFFFFu);

  // Segments a robot reports are taken once the last ones were drawn.
  EXPECT_TRUE(odo.offer_segments({{{0, 0, 0}, {1, 0, 0}}}));
  // Refused because the first offer has not been drawn yet. The draw that follows must therefore
  // show the 1 m segment and not this 2 m one.
  EXPECT_FALSE(odo.offer_segments({{{0, 0, 0}, {2, 0, 0}}}));
  odo.draw(canvas, 0);
  ASSERT_EQ(odo.segments.size(), 1u);
  // Reported segments are already in map metres: they are drawn where they are given, without the
  // shift and turn applied to the program's records.
  EXPECT_EQ(at(0.5, 0), color_to_dib(0x800080));
  odo.program_started();
  robot.active = false;
  buf.fill(0, 0, 0xFFFFFFFF);
  odo.draw(canvas, 0);
  EXPECT_TRUE(odo.segments.empty());
  EXPECT_EQ(at(0.5, 0), 0xFFFFFFFFu);  // no robot on the air: nothing drawn
}

TEST_F(MovePoints, two_waypoints_on_one_spot_show_a_double_dot) {
  add(1, 1);
  add(2, 1);
  buf.fill(0, 0, 0xFFFFFFFF);
  frame();
  const tvector_3d s = view.forward_point({2, 1, 0});
  // The waypoint's centre is at x = 250, and the probe is at 257 + 4 = 261, which is 11 pixels to
  // its right: clear of a single dot but inside the second one.
  const int twin_x = int(std::lround(s.x + 1.3 * 5.12)) + 4, y = int(std::lround(s.y));
  EXPECT_EQ(buf.get_pixel(twin_x, y), 0xFFFFFFFFu);  // a single waypoint: no second dot
  add(2, 1);
  buf.fill(0, 0, 0xFFFFFFFF);
  frame();
  EXPECT_EQ(buf.get_pixel(twin_x, y), color_to_dib(0x0158DC));
}

TEST_F(MovePoints, a_waypoint_that_carries_a_marker_of_the_program_shows_it_in_the_markers_colour) {
  add(1, 1);
  add(2, 1);
  add(3, 1);
  struct marker_case {
    int link;
    color_t colour;
  };
  const marker_case cases[] = {{1, 0x008000}, {2, 0xFF0000}};
  for (const auto& c : cases) {
    // 200 cm picks out the middle waypoint. The pixel checked below is 7 above its centre, where a
    // waypoint without a marker leaves the background white.
    links.marker_x_cm = 200;
    links.marker_link = c.link;
    buf.fill(0, 0, 0xFFFFFFFF);
    frame();
    const tvector_3d s = view.forward_point({2, 1, 0});
    EXPECT_EQ(buf.get_pixel(int(std::lround(s.x)), int(std::lround(s.y)) - 7), color_to_dib(c.colour)) << c.link;
  }
  links.marker_link = -1;  // a point without a marker number
  buf.fill(0, 0, 0xFFFFFFFF);
  frame();
  const tvector_3d s = view.forward_point({2, 1, 0});
  EXPECT_EQ(buf.get_pixel(int(std::lround(s.x)), int(std::lround(s.y)) - 7), 0xFFFFFFFFu);
}
