// Device items on the map: their icons, the texts beside them, the links of two-beacon
// submaps, the heading arrow and the pair of two mobile beacons, and presses on them.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "base/state/global_state.h"
#include "map/view/device_painters.h"
#include "map/view/polled_positions.h"
#include "map/layers/rovik_pictures_layer.h"
#include "map_view_fixture.h"

namespace {

using vz::color_t;
using vz::tdrawitem_ultrasound_beacon_calc;
using vz::tvector_3d;

struct fake_draw_rules : vz::map_draw_rules {
  bool tarnex = false, highres = false, triple = false, rhu = false, sleeping_roviks = true, stream = false;
  int32_t robot_level = 0;
  bool tarnex_system() override { return tarnex; }
  bool highres_mode() override { return highres; }
  bool triple_cases_on() override { return triple; }
  bool hidden_by_window(int32_t) override { return false; }
  bool rhu_active() override { return rhu; }
  bool show_sleeping_roviks() override { return sleeping_roviks; }
  bool serial_stream_active() override { return stream; }
  int32_t robot_display_level() override { return robot_level; }
};

struct fake_links : vz::map_submap_links {
  std::vector<vz::map_submap_link> list;
  std::map<int, tvector_3d> to;
  int32_t link_count() override { return int32_t(list.size()); }
  bool link(int32_t i, vz::map_submap_link& out) override {
    if (i < 0 || i >= int32_t(list.size())) return false;
    out = list[size_t(i)];
    return true;
  }
  void store_to_position(uint8_t n, const tvector_3d& p) override { to[n] = p; }
  tvector_3d to_position(uint8_t n) override { return to[n]; }
  void set_label_anchor(uint8_t, float, float) override {}
};

struct fake_actions : vz::map_device_actions_stand_in {
  std::vector<std::string> log;
  int32_t pick = 0, robot = -1;
  void start_beacon_drag(int32_t a, int32_t mode, int32_t i) override {
    log.push_back("drag " + std::to_string(a) + " " + std::to_string(mode) + " " + std::to_string(i));
  }
  void remember_pressed(int32_t) override {}
  void set_clicked(int32_t a) override { log.push_back("clicked " + std::to_string(a)); }
  bool map_move_pending() override { return false; }
  bool map_edit_state() override { return false; }
  void set_edit_address(int32_t) override {}
  void note_device_press(int32_t a) override { log.push_back("press " + std::to_string(a)); }
  void select_device(int32_t a) override { log.push_back("select " + std::to_string(a)); }
  void open_device_popup(int32_t a, int32_t, int32_t) override { log.push_back("popup " + std::to_string(a)); }
  bool robot_of(int32_t a) override { return a == robot; }
  bool robot_selection_blocked() override { return false; }
  void select_robot(int32_t a) override { log.push_back("robot " + std::to_string(a)); }
  void open_robot_popup(int32_t a, int32_t, int32_t) override { log.push_back("robot popup " + std::to_string(a)); }
  int32_t beacon_pick_state() override { return pick; }
  void beacon_pick(int32_t a) override { log.push_back("pick " + std::to_string(a)); }
};

// A picture that renders as a block of one colour, as long as it is asked to be, with a
// transparent first column.
struct fake_picture : vz::map_rovik_picture {
  double anchor = -1;
  color_t colour = 0x00C0C0, key = 0x123456;
  int32_t opacity_percent = 0;
  double last_angle = -1, last_length = -1;
  double anchor_length() override { return anchor; }
  color_t transparent_colour() override { return key; }
  int32_t opacity() override { return opacity_percent; }
  void render(double angle, double length, double, vz::rovik_picture_grid& out) override {
    last_angle = angle, last_length = length;
    out.left = 0, out.top = -2;
    out.width = int32_t(length), out.height = 5;
    out.cells.assign(size_t(out.width) * 5, colour);
    for (int j = 0; j < 5; ++j) out.cells[size_t(j) * size_t(out.width)] = key;
  }
};

struct fake_pictures_of_roviks : vz::map_rovik_pictures {
  std::map<int32_t, fake_picture*> by_address;
  vz::map_rovik_picture* picture_of(int32_t a) override {
    auto it = by_address.find(a);
    return it == by_address.end() ? nullptr : it->second;
  }
};

struct submap_mode_rules : vz::map_position_rules_stand_in {
  bool on = false, in_submap = true;
  bool submap_mode_on() override { return on; }
  bool beacon_in_any_submap(int32_t) override { return in_submap; }
};

constexpr color_t kGrey = 0x808080;
constexpr color_t kGreen = 0x008000;
constexpr color_t kBlue = 0xFF0000;
constexpr color_t kArrowOrange = 0x0080FF;

class DeviceDrawing : public maptest::map_view_test {
 protected:
  void SetUp() override {
    links.draw_rules = &rules;
    links.submap_links = &submap_links;
    links.actions = &actions;
    links.rovik_pictures = &roviks_pictures;
    links.positions = &position_rules;
    devices.grid = devices.axes = false;
    make_view();
    transform.set_scale(40);
    vz::set_view_offset(transform, -400, 300);  // the world origin in the middle of the panel
    devices.add_modem(0);
    vz::gparams().beacons_view_mode = 0;
    vz::gparams().stream_capture = false;
  }
  void TearDown() override { vz::set_global_params_defaults(); }

  vz::map_device_state& beacon(int32_t a, int32_t type = maptest::fake_devices::kBeaconType) {
    devices.add_beacon(a);
    devices.states[a].type_code = type;
    return devices.states[a];
  }
  vz::map_device_state& rovik(int32_t a) {
    vz::map_device_state& s = devices.states[a];
    s = {};
    s.active = true;
    s.rovik = true;
    s.type_code = 32;
    s.map_colour = s.device_colour = kBlue;
    return s;
  }
  tvector_3d px(const tvector_3d& w) { return transform.forward_point(w); }
  color_t colour_at(int x, int y) {
    const vz::pixel_t p = buf.get_pixel(x, y);
    return vz::rgb_color(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p));
  }
  color_t colour_at(const tvector_3d& w, double dx = 0, double dy = 0) {
    const tvector_3d s = px(w);
    return colour_at(int(std::lround(s.x + dx)), int(std::lround(s.y + dy)));
  }
  // Pixels of the row through a point, within the reach, that are not background.
  int inked_in_row(const tvector_3d& w, int reach) {
    const tvector_3d s = px(w);
    int n = 0;
    for (int x = int(s.x) - reach; x <= int(s.x) + reach; ++x)
      if (buf.get_pixel(x, int(std::lround(s.y))) != kBackground) ++n;
    return n;
  }
  // Pixels of red text (smoothed: mostly red) in a box of the panel.
  int count_reddish(int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const color_t c = colour_at(x, y);
        if (vz::red_of(c) > 150 && vz::green_of(c) < 100 && vz::blue_of(c) < 100) ++n;
      }
    return n;
  }
  // Pixels of a colour in a box of the panel.
  int count_colour(int x0, int y0, int x1, int y1, color_t c) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (colour_at(x, y) == c) ++n;
    return n;
  }
  // The labels written this frame, by their vertical centre relative to a point's pixel.
  std::vector<int> label_rows(const tvector_3d& w) {
    const tvector_3d s = px(w);
    std::vector<int> rows;
    for (const vz::text_rect& r : buf.texts().rects())
      if (std::abs((r.left + r.right) / 2 - int(std::lround(s.x))) < 40)
        rows.push_back((r.top + r.bottom) / 2 - int(std::lround(s.y)));
    return rows;
  }

  fake_draw_rules rules;
  fake_links submap_links;
  fake_actions actions;
  fake_pictures_of_roviks roviks_pictures;
  submap_mode_rules position_rules;
};

// ---- Icons ----

TEST_F(DeviceDrawing, IconsByTypeCodeAndAddress) {
  struct row {
    const char* name;
    int32_t address, type;
    bool sleeping;
    color_t at_8px;  // 8 pixels left of the centre
    bool anything;    // any ink within 20 pixels of the centre
  };
  const row rows[] = {
      {"beacon painter: green inside", 5, maptest::fake_devices::kBeaconType, false, kGreen, true},
      {"unknown code: grey disc", 5, 99, false, kGrey, true},
      {"sleeping beacon: grey outline only", 5, maptest::fake_devices::kBeaconType, true, 0xFFFFFF, true},
      {"code 47 draws nothing", 5, 47, false, 0xFFFFFF, false},
      {"robot code: square in the colour", 5, 49, false, kGreen, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    beacon(r.address, r.type).sleeping = r.sleeping;
    devices.states[r.address].map_colour = kGreen;
    place(r.address, -5, 0)->position_flags = 0;  // a fix came: the icon takes its map colour
    render();
    EXPECT_EQ(colour_at({-5, 0, 0}, -8, 0), r.at_8px);
    EXPECT_EQ(inked_in_row({-5, 0, 0}, 20) > 0, r.anything);
    if (r.sleeping) {
      EXPECT_EQ(colour_at({-5, 0, 0}, -16, 0), kGrey);
    }
    view->remove_all_device_items();
  }
}

TEST_F(DeviceDrawing, WhichItemsAreDrawn) {
  // A beacon in a submap, fresh, active and shown, changed by one thing per row.
  struct row {
    const char* name;
    bool in_submap = true, tarnex = false, fresh = true, z_visible = true, active = true, hidden = false;
    bool mask_capable = false;
    uint8_t mask = 0xFF;
    bool controls_robot = false;
    int32_t robot_level = 0;
    bool robot = false;
    bool filtered_out = false, stream = false;
    int32_t required_awake = 0;  // 8 awake, 9 asleep, 10 unknown
    bool drawn = true;
  };
  const row rows[] = {
      {.name = "a beacon in a submap"},
      {.name = "a beacon the submap filter hides", .filtered_out = true, .drawn = false},
      {.name = "a beacon the submap filter hides while a stream runs", .filtered_out = true, .stream = true},
      {.name = "a beacon that needs an awake device", .required_awake = 8},
      {.name = "a beacon that needs a sleeping device", .required_awake = 9, .drawn = false},
      {.name = "a beacon that needs an unknown device", .required_awake = 10, .drawn = false},
      {.name = "a beacon in no submap", .in_submap = false, .drawn = false},
      {.name = "a beacon in no submap of a tarnex system", .in_submap = false, .tarnex = true},
      {.name = "a stale item", .fresh = false, .drawn = false},
      {.name = "a stale item of a tarnex system", .tarnex = true, .fresh = false},
      {.name = "a height the floors filter hides", .z_visible = false, .drawn = false},
      {.name = "an inactive device", .active = false, .drawn = false},
      {.name = "a hidden position", .hidden = true, .drawn = false},
      {.name = "channel 0 off in the mask", .mask_capable = true, .mask = 0x02, .drawn = false},
      {.name = "channel 0 on in the mask", .mask_capable = true, .mask = 0x01},
      {.name = "driving a robot shown at level 1", .controls_robot = true, .robot_level = 1},
      {.name = "driving a robot shown at level 2: the robot shows it", .controls_robot = true, .robot_level = 2,
       .drawn = false},
      {.name = "driving a robot shown at level 3", .controls_robot = true, .robot_level = 3, .drawn = false},
      {.name = "a robot's own record", .robot = true, .drawn = false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    vz::map_device_state& b = beacon(5);
    b.active = r.active;
    b.channel_mask_capable = r.mask_capable;
    b.channel_mask = r.mask;
    b.controls_robot = r.controls_robot;
    b.robot = r.robot;
    position_rules.in_submap = r.in_submap;
    rules.tarnex = r.tarnex;
    rules.robot_level = r.robot_level;
    rules.stream = r.stream;
    submaps.filtered_out.assign(r.filtered_out ? 1 : 0, 5);
    beacon(8);
    beacon(9).sleeping = true;
    floors.z_visible = r.z_visible;
    auto* item = place(5, -5, 0);
    item->fresh = r.fresh;
    item->position_hidden = r.hidden;
    item->required_awake_address = r.required_awake;
    render();
    EXPECT_EQ(item->drawn_in_frame, r.drawn);
    view->remove_all_device_items();
  }
}

TEST_F(DeviceDrawing, AOneBeaconSubmapDrawsItsLineFromTheBeacon) {
  beacon(5);
  vz::map_submap_link s;
  s.number = 4, s.members = {5}, s.beacon_units = 1, s.direction = 9000, s.line_length = 2;
  submap_links.list.push_back(s);
  vz::gparams().beacons_view_mode = 5;
  place(5, -5, 0);
  render();
  EXPECT_EQ(colour_at({-5, 1.5, 0}), kBlue);  // up, 90°
  submap_links.list[0].mirrored = true;
  render();
  EXPECT_EQ(colour_at({-5, -1.5, 0}), kBlue);
  EXPECT_NE(colour_at({-5, 1.5, 0}), kBlue);
}

TEST_F(DeviceDrawing, TheIconColourFollowsTheStatusAndThePackHighlight) {
  struct row {
    uint8_t status, highlight;
    color_t ring;
  };
  beacon(5).map_colour = kGreen;
  auto* item = place(5, -5, 0);
  for (const row& r : {row{1, 0, 0x0000FF}, row{0, 1, 0x00FFFF}, row{1, 1, 0x0000FF}, row{0, 0, kGreen}}) {
    SCOPED_TRACE(testing::Message() << int(r.status) << " " << int(r.highlight));
    item->position_flags = r.status;
    vz::coordinates_pack_state().highlight = r.highlight;
    render();
    EXPECT_EQ(colour_at({-5, 0, 0}, -15, 0), r.ring);
  }
  vz::coordinates_pack_state() = {};
}

TEST_F(DeviceDrawing, TheModemOnThePortIsNoIcon) {
  devices.states[0].type_code = maptest::fake_devices::kBeaconType;
  vz::gparams().beacons_view_mode = 5;  // no texts
  rules.tarnex = true;  // drawn though it is in no submap
  place(0, -5, 0);
  render();
  EXPECT_EQ(inked_in_row({-5, 0, 0}, 20), 0);
}

TEST_F(DeviceDrawing, ABeaconWithoutConnectionBlinksEachHalfSecond) {
  beacon(5).blinking = true;
  place(5, -5, 0);
  // The fake clock starts on an even half second: the outline only.
  render();
  EXPECT_EQ(colour_at({-5, 0, 0}, -10, 0), 0xFFFFFFu);
  clock.advance(0.5);
  render();
  EXPECT_EQ(colour_at({-5, 0, 0}, -10, 0), kGreen);
  clock.advance(0.5);
  render();
  EXPECT_EQ(colour_at({-5, 0, 0}, -10, 0), 0xFFFFFFu);
}

TEST_F(DeviceDrawing, TheSmallViewHalvesTheIcon) {
  beacon(5, 99);  // a filled grey disc
  place(5, -5, 0);
  render();
  const int normal = inked_in_row({-5, 0, 0}, 30);
  const double normal_size = view->find_device_item(5)->icon_size;
  vz::gparams().beacons_view_mode = 5;
  render();
  const int small = inked_in_row({-5, 0, 0}, 30);
  EXPECT_NEAR(view->find_device_item(5)->icon_size, normal_size / 2, 1e-12);
  EXPECT_NEAR(normal, 2 * 16.64 + 1, 2);
  EXPECT_NEAR(small, 2 * 8.32 + 1, 2);
}

TEST_F(DeviceDrawing, AnExternallyControlledRovikIsARobotSquareWhileItHasARotation) {
  vz::map_device_state& r = rovik(7);
  r.ext_ctrl_mode = 1;
  r.device_colour = 0x00A000;
  r.marker_colour = 0x00A000;
  r.identified = true;
  vz::gparams().beacons_view_mode = 5;
  auto* item = place(7, -5, 0);
  item->last_update_time = clock.now();
  for (int32_t rotation : {90, 360}) {
    r.rotation_deg = rotation;
    render();
    // The robot square's corner area against the beacon's round outline.
    EXPECT_EQ(colour_at({-5, 0, 0}, -15, -15) == 0x00A000, rotation < 360) << rotation;
  }
}

// ---- Labels ----

TEST_F(DeviceDrawing, BeaconsViewDecidesTheLines) {
  struct row {
    int32_t view;
    std::vector<int> rows;  // label centres below the icon; 0 is the number on the icon
  };
  const row rows[] = {
      {0, {0, 25, 35, 45}},          // number, X, Y, Z
      {1, {0, 25, 35}},              // number, RSSI, VCC
      {2, {0, 25, 35, 45, 55, 65}},  // number, X, Y, Z, RSSI, VCC
      {4, {0}},                      // the number only
      {5, {}},                       // nothing, not even the number
  };
  beacon(5);
  place(5, -5, 0);
  for (const row& r : rows) {
    SCOPED_TRACE(r.view);
    vz::gparams().beacons_view_mode = r.view;
    render();
    std::vector<int> got = label_rows({-5, 0, 0});
    std::sort(got.begin(), got.end());
    ASSERT_EQ(got.size(), r.rows.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], r.rows[i], 1) << i;
  }
}

TEST_F(DeviceDrawing, TheSmallViewStartsTheLinesHigher) {
  vz::map_device_state& r = rovik(7);
  r.name = "Rover";
  auto* item = place(7, -5, 0);
  item->last_update_time = clock.now();
  vz::gparams().beacons_view_mode = 4;
  render();
  EXPECT_EQ(label_rows({-5, 0, 0}), (std::vector<int>{25, 0}));
  vz::gparams().beacons_view_mode = 5;
  render();
  EXPECT_EQ(label_rows({-5, 0, 0}), (std::vector<int>{15}));
}

TEST_F(DeviceDrawing, BadSignalLevelsAndSupplyVoltagesBlinkRed) {
  struct row {
    int32_t rssi;
    double vcc;
    int line;  // pixels below the icon: RSSI 25, VCC 35
    bool blinks;
  };
  const row rows[] = {
      {-84, 3.7, 25, false},
      {-85, 3.7, 25, true},
      {-70, 3.501, 35, false},
      {-70, 3.5, 35, true},
  };
  vz::gparams().beacons_view_mode = 1;
  vz::map_device_state& b = beacon(5);
  place(5, -5, 0);
  const tvector_3d s = px({-5, 0, 0});
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.rssi << " dBm " << r.vcc << " V");
    b.rssi_known = b.vcc_known = true;
    b.rssi_dbm = r.rssi;
    b.vcc_v = r.vcc;
    const int x = int(s.x), y = int(s.y) + r.line;
    int red_frames = 0;
    for (int i = 0; i < 6; ++i) {  // two rounds of the 1.5 s cycle: red 1 s, black 0.5 s
      render();
      if (count_reddish(x - 40, y - 4, x + 40, y + 4) > 0) ++red_frames;
      clock.advance(0.5);
    }
    EXPECT_EQ(red_frames, r.blinks ? 4 : 0);
  }
}

TEST_F(DeviceDrawing, TheAgeOfATelemetryReportShowsAfterAMinute) {
  rules.tarnex = true;
  vz::gparams().beacons_view_mode = 1;
  beacon(5);
  auto* item = place(5, -5, 0);
  render();
  EXPECT_EQ(label_rows({-5, 0, 0}).size(), 3u);  // number, RSSI=unknown, VCC=unknown
  item->set_telemetry(3600, -70);
  clock.advance(60);
  render();
  EXPECT_EQ(label_rows({-5, 0, 0}).size(), 3u);
  clock.advance(1);
  render();
  std::vector<int> rows = label_rows({-5, 0, 0});
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows.size(), 4u);
  EXPECT_NEAR(rows.back(), 45, 1);  // "From upd:61 s" under the two telemetry lines
}

TEST_F(DeviceDrawing, DrawModeOtherThanZeroWritesNoText) {
  beacon(5);
  place(5, -5, 0);
  buf.fill(0, 0, kBackground);
  view->render_map_view(buf, 1);
  EXPECT_TRUE(label_rows({-5, 0, 0}).empty());
}

// ---- Submap links ----

class SubmapLinks : public DeviceDrawing {
 protected:
  void SetUp() override {
    DeviceDrawing::SetUp();
    beacon(5);
    beacon(6);
    vz::map_submap_link s;
    s.number = 3;
    s.from = 5;
    s.to = 6;
    s.members = {5, 6};
    s.awake_beacons = s.beacon_units = 2;
    submap_links.list.push_back(s);
  }
};

TEST_F(SubmapLinks, TheArrowIsRegisteredAndADoubleClickOnItSelectsTheSubmap) {
  place(5, -6, -2);
  place(6, 2, -2);
  render();
  render();  // the first frame stored the far end's position
  ASSERT_EQ(view->frame_submap_boxes.size(), 1u);
  const vz::frame_submap_box& box = view->frame_submap_boxes[0];
  EXPECT_EQ(box.submap, 3);
  ASSERT_EQ(box.outline.size(), 3u);
  // The link line runs green along the middle between the two beacons.
  EXPECT_EQ(colour_at({-4, -2, 0}), kGreen);
  const tvector_3d c = vz::polygon_centroid(box.outline);
  EXPECT_TRUE(view->double_click(int(std::lround(c.x)), int(std::lround(c.y))));
  EXPECT_EQ(submaps.selected_by_click, (std::vector<int>{3}));
  EXPECT_FALSE(view->double_click(5, 5));
}

TEST_F(SubmapLinks, ASleepingFromBeaconHandsTheLinkToTheAwakeMembers) {
  beacon(7);
  devices.states[5].sleeping = true;
  submap_links.list[0].members = {5, 6, 7};
  place(5, -6, -2);
  place(6, 2, -2);
  place(7, 2, 4);
  render();
  render();
  // 6 and 7 are the first two awake members: 6 draws the link towards 7.
  ASSERT_EQ(view->frame_submap_boxes.size(), 1u);
  EXPECT_EQ(colour_at({2, 1, 0}), kGreen);
  EXPECT_NE(colour_at({-2, -2, 0}), kGreen);
}

TEST_F(SubmapLinks, EndsTooCloseGiveNoArrow) {
  place(5, -6, -2);
  place(6, -6, -2);
  render();
  render();
  EXPECT_TRUE(view->frame_submap_boxes.empty());
}

// ---- Presses ----

TEST_F(DeviceDrawing, APressExactlyHalfAnIconAwayIsAHit) {
  beacon(5);
  auto* item = place(5, -5, 0);
  render();
  const tvector_3d s = px({-5, 0, 0});
  ASSERT_EQ(s.x, std::round(s.x));
  ASSERT_EQ(s.y, std::round(s.y));
  item->icon_size = 0.5;  // 10 pixels at 40 pixels a metre
  EXPECT_TRUE(item->hit_test(int(s.x) + 10, int(s.y)));
  EXPECT_TRUE(item->hit_test(int(s.x), int(s.y) - 10));
  EXPECT_FALSE(item->hit_test(int(s.x) + 11, int(s.y)));
}

TEST_F(DeviceDrawing, AnInactiveDeviceRejectsALeftPressAndOpensItsMenuOnARightOne) {
  beacon(5);
  place(5, -5, 0);
  render();
  const tvector_3d s = px({-5, 0, 0});
  devices.states[5].active = false;
  EXPECT_FALSE(view->mouse_down(int(s.x), int(s.y), vz::kLeftButton));
  EXPECT_TRUE(actions.log.empty());
  EXPECT_TRUE(view->mouse_down(int(s.x), int(s.y), vz::kRightButton));
  EXPECT_EQ(actions.log, (std::vector<std::string>{"popup 5"}));
  actions.log.clear();
  devices.states[5].active = true;
  EXPECT_TRUE(view->mouse_down(int(s.x), int(s.y), vz::kLeftButton));
  EXPECT_EQ(actions.log, (std::vector<std::string>{"clicked 5", "drag 5 0 -1", "press 5"}));
}

TEST_F(DeviceDrawing, ABeaconPickUsesThePressWithoutTakingIt) {
  beacon(5);
  place(5, -5, 0);
  render();
  const tvector_3d s = px({-5, 0, 0});
  actions.pick = 2;
  EXPECT_FALSE(view->mouse_down(int(s.x), int(s.y), vz::kLeftButton));
  EXPECT_EQ(actions.log, (std::vector<std::string>{"pick 5"}));
}

TEST_F(DeviceDrawing, ADoubleClickIsTakenOnlyOnARobot) {
  beacon(5);
  auto* item = place(5, -5, 0);
  render();
  const tvector_3d s = px({-5, 0, 0});
  bool taken = true;
  item->double_click(int(s.x), int(s.y), taken);
  EXPECT_FALSE(taken);
  EXPECT_FALSE(view->double_click(int(s.x), int(s.y)));
  devices.states[5].robot = true;
  item->double_click(int(s.x), int(s.y), taken);
  EXPECT_TRUE(taken);
  // The map view offers it to its device items before the fixed items and the submaps.
  EXPECT_TRUE(view->double_click(int(s.x), int(s.y)));
}

TEST_F(DeviceDrawing, PerSubmapPositionsArePaintedAndPressedOnlyInSubmapMode) {
  rovik(7);
  auto* item = place(7, -8, 0);
  item->last_update_time = clock.now();
  item->is_rovik = true;  // as its fixes set it
  for (int i = 0; i < 9; ++i) {
    item->submap_positions[size_t(i)] = {-8.0 + i, 3, 0};
    item->submap_slots[size_t(i)].submap = i + 1;
  }
  const tvector_3d slot2 = px({-6, 3, 0});
  render();
  EXPECT_EQ(colour_at({-6, 3, 0}, -8, 0), 0xFFFFFFu);
  EXPECT_EQ(item->submap_position_hit(int(slot2.x), int(slot2.y)), -1);
  position_rules.on = true;
  render();
  // Slots 0..6 in orange; slots 7 and 8 are not painted.
  EXPECT_EQ(colour_at({-6, 3, 0}, -8, 0), 0x0040FFu);
  EXPECT_EQ(colour_at({-2, 3, 0}, -8, 0), 0x0040FFu);
  EXPECT_EQ(colour_at({-1, 3, 0}, -8, 0), 0xFFFFFFu);
  EXPECT_EQ(colour_at({0, 3, 0}, -8, 0), 0xFFFFFFu);
  EXPECT_EQ(item->submap_position_hit(int(slot2.x), int(slot2.y)), 2);
  // A left press there drags that submap position.
  EXPECT_TRUE(view->mouse_down(int(slot2.x), int(slot2.y), vz::kLeftButton));
  EXPECT_EQ(actions.log.front(), "drag 7 1 2");
}

TEST_F(DeviceDrawing, ATimedMarkIsDrawnUntilTheFrameReachesItsExpiry) {
  beacon(5);
  auto* item = place(5, -8, -5);
  item->set_timed_mark(0, 0, -4, 2, 4, 2, clock.now() + 5, kBlue, "", "", "", 1);
  item->set_timed_mark(1, 0, -4, -2, 4, -2, clock.now(), kBlue, "", "", "", 1);
  render();
  EXPECT_EQ(colour_at({0, 2, 0}), kBlue);
  EXPECT_NE(colour_at({0, -2, 0}), kBlue);
  EXPECT_EQ(item->timed_marks[1].expiry, 0);
  clock.advance(5);
  render();
  EXPECT_NE(colour_at({0, 2, 0}), kBlue);
  EXPECT_EQ(item->timed_marks[0].expiry, 0);
}

// ---- Staleness ----

TEST_F(DeviceDrawing, AMobileBeaconStaleForEightAndAHalfSecondsDisappears) {
  rovik(7);
  auto* item = view->get_or_create_device_item(7, 0);
  item->update_device_position(-5, 0, 0, 0, 100, vz::kFixStream, false);
  render();
  EXPECT_TRUE(item->drawn_in_frame);
  clock.advance(8.5);
  render();
  EXPECT_FALSE(item->drawn_in_frame);
  vz::gparams().stream_capture = true;
  render();
  EXPECT_TRUE(item->drawn_in_frame);
  vz::gparams().stream_capture = false;
  item->update_device_position(-5, 0, 0, 0, 100, vz::kFixStream, false);
  render();
  EXPECT_TRUE(item->drawn_in_frame);
}

TEST_F(DeviceDrawing, AMobileBeaconIsDrawnOnlyWhileItsLinkIsInOrder) {
  struct row {
    const char* name;
    bool init_confirmed = true, ready = true, no_connection = false, overdue = false, capture = false;
    bool drawn = true;
  };
  const row rows[] = {
      {.name = "in order"},
      {.name = "initialisation not confirmed", .init_confirmed = false, .drawn = false},
      {.name = "initialisation not confirmed, stream capture on", .init_confirmed = false, .capture = true},
      {.name = "not ready", .ready = false, .drawn = false},
      {.name = "no connection", .no_connection = true, .drawn = false},
      {.name = "an answer overdue", .overdue = true, .drawn = false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    vz::map_device_state& m = rovik(7);
    m.init_confirmed = r.init_confirmed;
    m.ready = r.ready;
    m.no_connection = r.no_connection;
    m.answer_overdue = r.overdue;
    vz::gparams().stream_capture = r.capture;
    auto* item = view->get_or_create_device_item(7, 0);
    item->update_device_position(-5, 0, 0, 0, 100, vz::kFixStream, false);
    render();
    EXPECT_EQ(item->drawn_in_frame, r.drawn);
    view->remove_all_device_items();
  }
}

TEST_F(DeviceDrawing, IconsOfMarkedReferenceAndCarriedBeacons) {
  struct row {
    const char* name;
    bool pack_mark, reference, carried;
    color_t at_8px;
  };
  const row rows[] = {
      {"plain beacon", false, false, false, kGreen},
      {"marked by the last pack", true, false, false, 0xFF00FF},
      {"reference of the assistant", false, true, false, 0x800080},
      {"in a submap a mobile beacon carries", false, false, true, kBlue},
  };
  rovik(9);
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    beacon(5).reference_beacon = r.reference;
    submaps.attached.clear();
    if (r.carried) submaps.attached[5] = 9;
    vz::coordinates_pack_state().pack_mark_time[5] = r.pack_mark ? clock.now() : 0;
    place(5, -5, 0)->position_flags = 0;
    render();
    EXPECT_EQ(colour_at({-5, 0, 0}, -8, 0), r.at_8px);
    view->remove_all_device_items();
  }
  // The mark shows for two seconds.
  submaps.attached.clear();
  vz::coordinates_pack_state().pack_mark_time[5] = clock.now();
  place(5, -5, 0)->position_flags = 0;
  clock.advance(2);
  render();
  EXPECT_EQ(colour_at({-5, 0, 0}, -8, 0), kGreen);
  vz::coordinates_pack_state() = {};
}

TEST_F(DeviceDrawing, BeaconsOfASubmapCarriedByAHiddenMobileBeaconVanish) {
  beacon(5);
  rovik(9);
  submaps.attached[5] = 9;
  auto* beacon_item = place(5, -5, 0);
  render();
  EXPECT_TRUE(beacon_item->drawn_in_frame);  // the carrier has no item yet
  auto* carrier = view->get_or_create_device_item(9, 0);
  carrier->position_hidden = true;
  render();
  EXPECT_FALSE(beacon_item->visible_in_frame);
  EXPECT_FALSE(beacon_item->drawn_in_frame);
  carrier->position_hidden = false;
  render();
  EXPECT_TRUE(beacon_item->drawn_in_frame);
}

// ---- Heading and pairs ----

class Heading : public DeviceDrawing {
 protected:
  void SetUp() override {
    DeviceDrawing::SetUp();
    vz::gparams().beacons_view_mode = 5;
    rovik(7);
    item = place(7, -5, 0);
    item->last_update_time = clock.now();
    item->moved = true;
  }
  // Arrow pixels 1.5 icons out from the centre along a direction of the screen (the small
  // view's icon: 16.64 pixels).
  int arrow_pixels(double dx, double dy, color_t c) {
    const tvector_3d s = px({-5, 0, 0});
    const int x = int(std::lround(s.x + dx * 1.5 * 16.64)), y = int(std::lround(s.y + dy * 1.5 * 16.64));
    return count_colour(x - 3, y - 3, x + 3, y + 3, c);
  }
  tdrawitem_ultrasound_beacon_calc* item = nullptr;
};

TEST_F(Heading, TheArrowPointsAlongTheHeading) {
  struct row {
    float degrees;
    uint8_t status;
    color_t colour;
    double dx, dy;  // screen direction of the arrow
  };
  const row rows[] = {
      {0, 0, kArrowOrange, 1, 0},
      {180, 0, kArrowOrange, -1, 0},
      {90, 0, kArrowOrange, 0, -1},  // north is up on the screen
      {0, vz::kStatusBadPosition, 0x0000FF, 1, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.degrees);
    item->position_flags = r.status;
    item->set_heading(r.degrees, true);
    render();
    EXPECT_GT(arrow_pixels(r.dx, r.dy, r.colour), 0);
    EXPECT_EQ(arrow_pixels(-r.dx, -r.dy, r.colour), 0);
  }
}

TEST_F(Heading, AQuaternionOfNormZeroDrawsNoArrowAndNoNaN) {
  item->set_heading(0, true);
  render();
  ASSERT_GT(arrow_pixels(1, 0, kArrowOrange), 0);
  for (const vz::tquaternion& q : {vz::quaternion_make(0, 0, 0, 0), vz::quaternion_make(NAN, 0, 0, 1)}) {
    item->set_heading_from_quaternion(q, true);
    EXPECT_FALSE(item->heading_valid);
    EXPECT_TRUE(std::isfinite(item->heading));
    render();
    EXPECT_EQ(arrow_pixels(1, 0, kArrowOrange), 0);
  }
  // A turn of 90° about z heads the arrow up the screen.
  item->set_heading_from_quaternion(vz::quaternion_make(std::sqrt(0.5), 0, 0, std::sqrt(0.5)), true);
  EXPECT_NEAR(item->heading, 90, 1e-4);
  render();
  EXPECT_GT(arrow_pixels(0, -1, kArrowOrange), 0);
}

TEST_F(Heading, AWaitingHeadingSpinsInsteadOfPointing) {
  item->moved = false;  // no motion yet: the spinner
  item->set_heading(0, true);
  render();
  EXPECT_EQ(arrow_pixels(1, 0, kArrowOrange), 0);
  const tvector_3d s = px({-5, 0, 0});
  EXPECT_GT(count_colour(int(s.x) - 40, int(s.y) - 40, int(s.x) + 40, int(s.y) + 40, 0x00A0FF), 0);
}

class Pairs : public DeviceDrawing {
 protected:
  void SetUp() override {
    DeviceDrawing::SetUp();
    vz::gparams().beacons_view_mode = 5;
    for (int32_t a : {7, 8}) {
      vz::map_device_state& r = rovik(a);
      r.pairing_mode = 1;
      r.paired_address = a == 7 ? 8 : 7;
    }
    a = place(7, -5, 0);
    b = place(8, 0, 0);
    a->last_update_time = b->last_update_time = clock.now();
    roviks_pictures.by_address[7] = &picture;
  }
  tdrawitem_ultrasound_beacon_calc *a = nullptr, *b = nullptr;
  fake_picture picture;
};

TEST_F(Pairs, ThePictureLiesFromTheFirstBeaconToTheSecond) {
  render();
  EXPECT_NEAR(picture.last_angle, 0, 1e-9);
  EXPECT_NEAR(picture.last_length, 200, 1e-9);  // 5 m at 40 px/m
  const tvector_3d s = px({-5, 0, 0});
  // Between the icons, the picture's colour; its transparent column is skipped.
  EXPECT_EQ(colour_at(int(s.x) + 100, int(s.y) + 2), picture.colour);
  EXPECT_EQ(colour_at(int(s.x) + 100, int(s.y) + 3), 0xFFFFFFu);
  // The pair's base line is not drawn under a picture.
  EXPECT_NE(colour_at(int(s.x) + 100, int(s.y)), kBlue);
}

TEST_F(Pairs, APictureWiderThanThePairSpreadsItForTheFrame) {
  picture.anchor = 400;  // 10 m
  render();
  EXPECT_NEAR(picture.last_length, 400, 1e-9);
  EXPECT_NEAR(a->pair_position.x, -7.5, 1e-9);
  EXPECT_NEAR(b->pair_position.x, 2.5, 1e-9);
  // Only for the frame: the map positions stay.
  EXPECT_NEAR(a->map_position().x, -5, 1e-9);
  EXPECT_NEAR(b->map_position().x, 0, 1e-9);
}

TEST_F(Pairs, WithoutAPictureTheBaseLineJoinsThePair) {
  roviks_pictures.by_address.clear();
  render();
  EXPECT_EQ(colour_at({-2.5, 0, 0}), kBlue);
}

TEST_F(Pairs, BeaconsCloserThanAMillimetreDrawNoPair) {
  b->set_map_position({-5.0005, 0, 0});
  b->set_position({-5.0005, 0, 0});
  render();
  EXPECT_LT(picture.last_length, 0);
}

// A picture held for the pair, green with a white ground corner (its transparent colour),
// anchors 40 picture pixels apart: stretched five times, anchor 1 on beacon 7, anchor 2 on
// beacon 8, its edges 50 pixels beyond them and 75 above and below.
struct stored_picture : fake_picture {
  vz::map_rovik_picture* real = nullptr;
  double anchor_length() override { return real->anchor_length(); }
  color_t transparent_colour() override { return real->transparent_colour(); }
  int32_t opacity() override { return real->opacity(); }
  void render(double angle, double length, double plane, vz::rovik_picture_grid& out) override {
    real->render(angle, length, plane, out);
  }
};

TEST_F(Pairs, AStoredPictureLiesWithItsAnchorsOnTheBeacons) {
  vz::reset_rovik_render_memory();
  vz::rovik_picture_store store;
  vz::trovik_image_context& c = store.ensure(7);
  QImage img(60, 30, QImage::Format_RGB32);
  img.fill(qRgb(0, 255, 0));
  img.setPixel(0, 29, qRgb(255, 255, 255));
  c.set_bitmap(img);
  c.transparent_colour = vz::picture_transparent_colour(img);
  c.first_address = 7, c.second_address = 8;
  c.anchor1_x = 10, c.anchor1_y = 15, c.anchor2_x = 50, c.anchor2_y = 15;
  c.scale = 100;
  c.transparency = 0;
  vz::map_rovik_pictures_on_picture_store pictures(store);
  stored_picture forward;
  forward.real = pictures.picture_of(7);
  roviks_pictures.by_address[7] = &forward;
  render();
  const tvector_3d sa = px({-5, 0, 0}), sb = px({0, 0, 0});
  constexpr color_t kGreenWord = 0x00FF00;
  const double mid = (sa.x + sb.x) / 2;
  EXPECT_EQ(colour_at(int(mid), int(sa.y) - 30), kGreenWord);
  EXPECT_EQ(colour_at(int(sa.x) - 45, int(sa.y) - 30), kGreenWord);
  EXPECT_NE(colour_at(int(sa.x) - 56, int(sa.y) - 30), kGreenWord);
  EXPECT_EQ(colour_at(int(sb.x) + 45, int(sb.y) - 30), kGreenWord);
  EXPECT_NE(colour_at(int(sb.x) + 56, int(sb.y) - 30), kGreenWord);
  EXPECT_EQ(colour_at(int(mid), int(sa.y) - 70), kGreenWord);
  EXPECT_NE(colour_at(int(mid), int(sa.y) - 81), kGreenWord);
  EXPECT_EQ(colour_at(int(mid), int(sa.y) + 70), kGreenWord);
  // Half transparent: the map's own pixel shows through by half.
  c.transparency = 50;
  render();
  const color_t blended = colour_at(int(mid), int(sa.y) - 30);
  EXPECT_NEAR(vz::green_of(blended), (255 + vz::green_of(colour_at(0, 0))) / 2.0, 2);
  EXPECT_NE(blended, kGreenWord);
}

TEST_F(Pairs, OnlyTheLowerOrderIndexDraws) {
  render();
  EXPECT_EQ(a->pair_partner(devices.states[7]), b);
  EXPECT_EQ(b->pair_partner(devices.states[8]), nullptr);
  view->bring_device_to_front(7);
  EXPECT_EQ(a->pair_partner(devices.states[7]), nullptr);
  EXPECT_EQ(b->pair_partner(devices.states[8]), a);
}

TEST_F(Pairs, APairedBeaconWithAHeadingDrawsItsArrowOnlyAgainstTheCentre) {
  roviks_pictures.by_address.clear();
  a->moved = true;
  a->set_heading(90, true);
  const tvector_3d s = px({-5, 0, 0});
  const auto arrow_up = [&] { return count_colour(int(s.x) - 3, int(s.y) - 28, int(s.x) + 3, int(s.y) - 22, kArrowOrange); };
  render();
  // Not located against the centre: no arrow, and the item's draw ends there.
  EXPECT_EQ(arrow_up(), 0);
  EXPECT_FALSE(a->drawn_in_frame);
  devices.states[7].loc_against_center = true;
  render();
  EXPECT_GT(arrow_up(), 0);
  EXPECT_TRUE(a->drawn_in_frame);
  EXPECT_TRUE(a->pair_drawn);
}

TEST_F(Pairs, APressOnTheBodyOfAPairedRobotSelectsTheRobot) {
  roviks_pictures.by_address.clear();
  devices.states[7].ext_ctrl_mode = 1;
  actions.robot = 8;  // the robot record is the partner's
  render();
  ASSERT_EQ(a->body_corners.size(), 4u);
  const vz::tvector_3d c = vz::polygon_centroid(a->body_corners);
  bool taken = false;
  a->body_click(int(c.x), int(c.y), vz::kLeftButton, taken);
  EXPECT_TRUE(taken);
  EXPECT_EQ(actions.log, (std::vector<std::string>{"robot 8"}));
  // A right press opens the robot's menu; a press outside the body does nothing.
  actions.log.clear();
  a->body_click(int(c.x), int(c.y), vz::kRightButton, taken);
  EXPECT_EQ(actions.log, (std::vector<std::string>{"robot 8", "robot popup 8"}));
  actions.log.clear();
  taken = false;
  a->body_click(5, 5, vz::kLeftButton, taken);
  EXPECT_FALSE(taken);
  EXPECT_TRUE(actions.log.empty());
}

// ---- Two-microphone status ----

struct fake_heading : vz::map_heading_source {
  bool fresh = true;
  vz::map_heading_payload payload;
  bool heading_payload(vz::map_heading_payload& out) override {
    if (fresh) out = payload;
    return fresh;
  }
};

TEST(TwoMicrophones, TheHeadingPayloadMarksItsAddressAndTheNextTwo) {
  struct row {
    const char* name;
    bool fresh;
    int32_t address;
    std::array<uint8_t, 2> states;
    uint32_t flags;
  };
  const uint32_t kBoth = vz::kPaintBlackLeft | vz::kPaintBlackRight;
  const row rows[] = {
      {"the payload's own address", true, 20, {0, 0}, vz::kPaintPairedHeading},
      {"next address, both halves valid", true, 21, {3, 0}, 0},
      {"next address, left half not valid", true, 21, {2, 3}, vz::kPaintBlackLeft},
      {"next address, right half not valid", true, 21, {1, 3}, vz::kPaintBlackRight},
      {"second next address, neither valid", true, 22, {3, 0}, kBoth},
      {"the handler's 255 after a new heading", true, 22, {255, 255}, 0},
      {"third next address", true, 23, {0, 0}, 0},
      {"the address before", true, 19, {0, 0}, 0},
      {"no stream data for 5 s", false, 20, {0, 0}, 0},
      {"no stream data for 5 s, next address", false, 21, {0, 0}, 0},
  };
  fake_heading source;
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    source.fresh = r.fresh;
    source.payload = {20, 135, r.states};
    double heading = -1;
    EXPECT_EQ(vz::two_microphone_flags(source, r.address, heading), r.flags);
    EXPECT_EQ(heading, r.flags & vz::kPaintPairedHeading ? 135 : -1);
  }
}

class TwoMicrophoneIcons : public DeviceDrawing {
 protected:
  void SetUp() override {
    DeviceDrawing::SetUp();
    view->links().heading = &heading;
    heading.payload = {20, 0, {2, 3}};  // address 21: its left half not valid
    for (int32_t a : {20, 21, 22}) {
      rovik(a);
      place(a, a - 21.0, a == 21 ? -3 : 3)->last_update_time = clock.now();
    }
  }
  fake_heading heading;
};

TEST_F(TwoMicrophoneIcons, AHalfWithoutValidMicrophonesIsBlackened) {
  render();
  // Eight pixels left or right and down of the centre lie in the icon's blue inner disc,
  // clear of the device number.
  EXPECT_EQ(colour_at({0, -3, 0}, -8, 8), 0u);
  EXPECT_EQ(colour_at({0, -3, 0}, 8, 8), kBlue);
  EXPECT_EQ(colour_at({1, 3, 0}, -8, 8), kBlue);
  EXPECT_EQ(colour_at({1, 3, 0}, 8, 8), kBlue);
  heading.fresh = false;
  render();
  EXPECT_EQ(colour_at({0, -3, 0}, -8, 8), kBlue);
}

TEST_F(TwoMicrophoneIcons, ThePayloadsAddressShowsItsHeadingLine) {
  // The line runs three icons out (angle arrow length 2) in the icon's colour.
  auto line_pixels = [&](double dx) {
    const tvector_3d s = px({-1, 3, 0});
    const int x = int(std::lround(s.x + dx));
    return 0xFFFFFFu != colour_at(x, int(std::lround(s.y)));
  };
  heading.payload.heading_deg = 0;
  render();
  EXPECT_TRUE(line_pixels(40));
  EXPECT_FALSE(line_pixels(-40));
  heading.payload.heading_deg = 180;
  render();
  EXPECT_FALSE(line_pixels(40));
  EXPECT_TRUE(line_pixels(-40));
}

// ---- The robot a pair carries ----

// A robot model with one range sensor, placed on its body by the corners the map gives:
// a fraction of the way from one corner to another.
struct fake_robot_payloads : vz::map_robot_payloads {
  bool has = true;
  vz::map_robot_body body{false, -0.1, 0.25};
  int from = 3, to = 2;  // C4 to C3: the front edge
  double fraction = 0.5;
  vz::map_range_sensor sensor{{}, 0, 2000, false, false};
  bool with_sensor = true;
  std::array<tvector_3d, 4> corners{};
  bool robot_body(int32_t address, vz::map_robot_body& out) override {
    if (!has || address != 8) return false;  // the robot's payload is the partner's
    out = body;
    return true;
  }
  void range_sensors(int32_t, const std::array<tvector_3d, 4>& c, std::vector<vz::map_range_sensor>& out) override {
    corners = c;
    out.clear();
    if (!with_sensor) return;
    vz::map_range_sensor s = sensor;
    s.place = vz::vector_3d_add(c[size_t(from)], vz::vector_3d_scale(vz::vector_3d_sub(c[size_t(to)], c[size_t(from)]),
                                                                       fraction));
    out.push_back(s);
  }
};

class PairedRobots : public Pairs {
 protected:
  void SetUp() override {
    Pairs::SetUp();
    roviks_pictures.by_address.clear();
    devices.states[7].ext_ctrl_mode = 1;
    view->links().robot_payloads = &payloads;
  }
  // The body's screen rows, top and bottom, and the base line's.
  void body_rows(double& top, double& bottom) {
    top = 1e9, bottom = -1e9;
    for (const tvector_3d& c : a->body_corners) top = std::min(top, c.y), bottom = std::max(bottom, c.y);
  }
  // The colour at a distance along the direction the sensor rays fan about, from its place
  // (screen pixels; the third ray, 2.7 degrees anticlockwise of it on the screen): the first
  // inked pixel of the 3 x 3 about the point, else white.
  color_t along_third_ray(const tvector_3d& place, double dx, double dy, double distance) {
    const double a = std::atan2(dy, dx) - 2.7 * M_PI / 180;
    // The rays start at the place's whole pixel.
    const tvector_3d s = px(place);
    const double x = std::lround(s.x) + distance * std::cos(a), y = std::lround(s.y) + distance * std::sin(a);
    for (int j = -1; j <= 1; ++j)
      for (int i = -1; i <= 1; ++i) {
        const color_t c = colour_at(int(std::lround(x)) + i, int(std::lround(y)) + j);
        if (c != 0xFFFFFFu) return c;
      }
    return 0xFFFFFFu;
  }
  fake_robot_payloads payloads;
};

TEST_F(PairedRobots, AKubrelBodyIsCentredOnTheBaseLine) {
  struct row {
    const char* name;
    bool payload, centred;
  };
  const row rows[] = {
      {"no payload: the body lies on one side", false, false},
      {"a model that is not centred", true, false},
      {"a kubrel model", true, true},
  };
  const double base_y = px({0, 0, 0}).y;
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    payloads.has = r.payload;
    payloads.body.centred_on_base = r.centred;
    render();
    ASSERT_EQ(a->body_corners.size(), 4u);
    double top, bottom;
    body_rows(top, bottom);
    if (r.centred) {
      EXPECT_NEAR(top + bottom, 2 * base_y, 1.0);
    } else {
      EXPECT_NEAR(top, base_y, 0.5);  // "Location againist center" 0: the body hangs below
      EXPECT_GT(bottom, base_y + 100);
    }
  }
}

TEST_F(PairedRobots, TheModelIsGivenTheCornersRearEdgeFirst) {
  render();
  // The body hangs below the pair (y < 0): C1, C2 the rear edge, C4 to C3 the front edge
  // from the first beacon's end to the second's.
  const auto& c = payloads.corners;
  EXPECT_LT(c[0].y, -1);
  EXPECT_LT(c[1].y, -1);
  EXPECT_NEAR(c[2].y, 0, 1e-9);
  EXPECT_NEAR(c[3].y, 0, 1e-9);
  EXPECT_LT(c[3].x, c[2].x);
  EXPECT_LT(c[0].x, c[1].x);
}

TEST_F(PairedRobots, ASensorsRaysShowItsReading) {
  struct row {
    const char* name;
    double reading_mm;
    bool no_reading;
    color_t colour;
  };
  const row rows[] = {
      {"far: blue", 2000, false, kBlue},
      {"1500 mm is still far", 1500, false, kBlue},
      {"1499 mm is near: red", 1499, false, 0x0000FF},
      {"no reading: silver", 1000, true, 0xC0C0C0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    payloads.sensor.reading_mm = r.reading_mm;
    payloads.sensor.no_reading = r.no_reading;
    render();
    const tvector_3d place{-2.5, 0, 0};  // the middle of the front edge
    // Forward is up the screen, away from the body; the rays reach the reading times the scale.
    const double reach = r.reading_mm / 1000 * 40;
    EXPECT_EQ(along_third_ray(place, 0, -1, reach * 0.8), r.colour);
    // Past the reading's label at the end of the ray, nothing.
    EXPECT_EQ(along_third_ray(place, 0, -1, reach + 12), 0xFFFFFFu);
  }
}

TEST_F(PairedRobots, SensorsSitAndLookAsTheModelSays) {
  struct row {
    const char* name;
    int from, to;
    double direction;
    bool left;      // the body on the pair's left ("Location againist center" 0)
    double dx, dy;  // the screen direction the rays fan about
  };
  // On the left the body hangs below the pair: forward is up the screen and the side C2 to
  // C3 is the right one. On the other side forward is down and the model is mirrored, so
  // that each sensor still looks out of its own side.
  const row rows[] = {
      {"front sensor", 3, 2, 0, true, 0, -1},
      {"right side, looking right", 1, 2, 90, true, 1, 0},
      {"left side, looking left", 0, 3, -90, true, -1, 0},
      {"rear sensor looking back", 0, 1, 180, true, 0, 1},
      {"mirrored: the front sensor looks down", 3, 2, 0, false, 0, 1},
      {"mirrored: the C2 to C3 side looks out of it", 1, 2, 90, false, 1, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    devices.states[7].loc_against_center = !r.left;
    payloads.from = r.from, payloads.to = r.to;
    payloads.sensor.direction_deg = r.direction;
    render();
    const auto& c = payloads.corners;
    const tvector_3d place =
        vz::vector_3d_add(c[size_t(r.from)], vz::vector_3d_scale(vz::vector_3d_sub(c[size_t(r.to)], c[size_t(r.from)]), 0.5));
    EXPECT_EQ(along_third_ray(place, r.dx, r.dy, 60), kBlue);
    EXPECT_NE(along_third_ray(place, -r.dx, -r.dy, 60), kBlue);
  }
}

TEST_F(PairedRobots, LabelsOfReadingsAndWheelSpeeds) {
  auto labels_near = [&](const tvector_3d& s) {
    int n = 0;
    for (const vz::text_rect& t : buf.texts().rects())
      if (std::abs((t.left + t.right) / 2.0 - s.x) < 3 && std::abs((t.top + t.bottom) / 2.0 - s.y) < 3) ++n;
    return n;
  };
  const tvector_3d place = px({-2.5, 0, 0});
  const double a = -M_PI / 2 - 2.7 * M_PI / 180;  // the third ray, 80 pixels long
  const tvector_3d end{place.x + 80 * std::cos(a), place.y + 80 * std::sin(a), 0};
  render();
  EXPECT_EQ(labels_near(end), 1);
  // The wheel speeds 0.4 of the way along each side from the rear.
  const auto& c = payloads.corners;
  for (const auto& [from, to] : {std::pair{1, 2}, std::pair{0, 3}}) {
    const tvector_3d at = vz::vector_3d_add(c[size_t(from)], vz::vector_3d_scale(vz::vector_3d_sub(c[size_t(to)],
                                                                                                    c[size_t(from)]),
                                                                                  0.4));
    EXPECT_EQ(labels_near(px(at)), 1) << from;
  }
  // A sensor without a reading is not labelled; one looking down is labelled at its place.
  payloads.sensor.no_reading = true;
  render();
  EXPECT_EQ(labels_near(end), 0);
  payloads.sensor.no_reading = false;
  payloads.sensor.direction_deg = vz::kRangeSensorLooksDown;
  render();
  EXPECT_EQ(labels_near(end), 0);
  EXPECT_EQ(labels_near(place), 1);
  EXPECT_EQ(colour_at({-2.5, 0.8, 0}), 0xFFFFFFu);  // and has no rays
}

TEST_F(PairedRobots, ARayEndingFarOffEndsTheSensorsDrawing) {
  payloads.sensor.reading_mm = 200000;  // 8000 pixels
  render();
  EXPECT_NE(along_third_ray({-2.5, 0, 0}, 0, -1, 40), kBlue);
  EXPECT_NE(along_third_ray({-2.5, 0, 0}, 0, -1, 40), 0x0000FFu);
}

TEST_F(PairedRobots, TheObstacleSensorIsMarked) {
  payloads.sensor.marked = true;
  payloads.sensor.reading_mm = 500;
  render();
  // A red disc of 128 / scale x 0.06 m (about 8 pixels) about its place, behind the rays too.
  EXPECT_EQ(colour_at({-2.5, 0, 0}, 0, 5), 0x0000FFu);
  payloads.sensor.marked = false;
  render();
  EXPECT_NE(colour_at({-2.5, 0, 0}, 0, 5), 0x0000FFu);
}

TEST_F(PairedRobots, NothingOfTheModelWhileTheMapHidesRobotDetails) {
  rules.robot_level = 1;
  render();
  EXPECT_NE(along_third_ray({-2.5, 0, 0}, 0, -1, 40), kBlue);
  rules.robot_level = 0;
  payloads.has = false;
  render();
  EXPECT_NE(along_third_ray({-2.5, 0, 0}, 0, -1, 40), kBlue);
}

}  // namespace
