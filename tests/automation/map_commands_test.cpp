// The map commands in process, with devsim as the modem and a small stand-in for the map
// view: the service zone commands and their automatic box, the view framing, the map plan
// and the submap frame commands, the map-wide commands and their refusals, the axes pin
// and the anchor guard on the test's clock, the freeze commands and the return to the main
// modem after the freeze's restart.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "automation/commands/command_families.h"
#include "automation/commands/command_notices.h"
#include "automation/commands/map_command_support.h"
#include "automation/commands/map_frame.h"
#include "automation/commands/map_plan.h"
#include "automation/commands/map_view_commands.h"
#include "automation/commands/twin_guard.h"
#include "automation/commands/zone_commands.h"
#include "base/util/data_folders.h"
#include "base/util/program_folder.h"
#include "devices/params/specialised_rows.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/parameter_tree.h"
#include "map/data/range_matrix.h"
#include "map/data/submap_model.h"
#include "tests/automation/radio_commands_fixture.h"
#include "wire/misc_commands.h"
#include "wire/registers.h"

namespace vz {
namespace {

namespace proto = tessaro::protocol;

using testsupport::type_where;

// Searching backwards from position 0 can match nowhere but at the very start, so this is a prefix
// test that does not scan the rest of the text. An empty head matches every text.
bool starts(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The map view as the commands see it: a panel of a fixed size; the last scale and offset
// set, and whether the view was settled (animations stopped, repaint asked).
struct view_stand_in {
  // The default panel gives the pixel figures expected below: 1000x800 for fitmap, and a visible
  // area of 999x764 for mapzoom and zonefit. Changing it changes the expected scales and offsets
  // too.
  int panel_w = 1000, panel_h = 800;
  double scale = 0, offset_x = 0, offset_y = 0;
  bool settled = false;
  int resets = 0;
  void plug() {
    // The hooks are one program-wide set and the lambdas below keep a pointer to this object, so
    // unplug has to run before the object goes.
    map_view_hooks& h = map_view_command_hooks();
    h.ready = [] { return true; };
    h.panel_client = [this] { return map_view_size{panel_w, panel_h}; };
    // One pixel smaller than the panel each way, so that a test can tell which of the two sizes a
    // command worked from: fitmap centres on 1000 / 2, mapzoom on 999 / 2.
    h.image_inside_window = [this] { return map_view_size{panel_w - 1, panel_h - 1}; };
    h.apply = [this](double s, double x, double y, bool settle) {
      // Each call overwrites the settled mark as well, so after a command it tells how that last
      // call was made, not whether some earlier one settled the view.
      scale = s, offset_x = x, offset_y = y, settled = settle;
    };
    h.reset_view = [this] { ++resets; };
  }
  // Empty hooks stand for a map window that is not there yet; fitmap then answers that it is not
  // ready. Being static, it can be called without the object that was plugged in.
  static void unplug() { map_view_command_hooks() = {}; }
};

// Adds the map's program-wide state to the radio fixture: the submaps, the map-level frozen flag,
// the twin guard, the frame and the view hooks. None of these belongs to a test object, so they
// are put back both before and after each test.
class map_commands : public testsupport::radio_commands_test {
 protected:
  void SetUp() override {
    radio_commands_test::SetUp();
    // The resets come after the base set-up and before the view is plugged in, so each test begins
    // with no submap, a thawed map and no pending restart or axes pin.
    twin_guard_reset();
    map_frame_reset();
    main_submaps().clear(true);
    main_submaps().set_map_frozen_flag(false);
    view.plug();
  }
  void TearDown() override {
    // The reverse order of the set-up: the hooks go first because they point into this fixture's
    // view member, and the base fixture is taken down last.
    view_stand_in::unplug();
    twin_guard_reset();
    map_frame_reset();
    main_submaps().clear(true);
    main_submaps().set_map_frozen_flag(false);
    radio_commands_test::TearDown();
  }
  // Makes a device of the given type through the base fixture and writes its live position
  // straight into the coordinates row, with no exchange with the modem. The radio address is set
  // equal to the device address.
  trobot_vodudoduz_parameters* placed(uint8_t address, uint8_t type, double x, double y) {
    trobot_vodudoduz_parameters* d = identified(address, type);
    d->radio_address = address;
    // Positions are kept in whole millimetres. Rounding rather than truncating keeps a product
    // such as 0.29 * 1000, which may fall just under 290, from losing a millimetre.
    d->rows.coordinates->x_mm = int32_t(std::lround(x * 1000));
    d->rows.coordinates->y_mm = int32_t(std::lround(y * 1000));
    return d;
  }
  trobot_vodudoduz_parameters* beacon(uint8_t address, double x, double y) {
    return placed(address, type_where(device_type_is_beacon), x, y);
  }
  tsubmap* submap(int id = 1) {
    tsubmap* s = main_submaps().add_submap(id, false);
    return s;
  }
  // A file that does not exist reads as an empty text, so a comparison with the expected content
  // fails in that case too.
  static std::string file_text(const std::string& name) {
    std::ifstream in(program_file(name));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text;
  }
  // The commands journal through the device layer's journal link, which the fixture
  // catches; the supervisors they share state with write the events journal itself.
  size_t journal_count(const std::string& part) {
    // Counts lines that contain the part, not occurrences within a line, and adds up both
    // journals. A line present in both would count twice.
    size_t n = 0;
    for (const auto& l : journal_lines()) n += has(l, part);
    for (const auto& l : journal) n += has(l, part);
    return n;
  }
  bool journal_has(const std::string& part) { return journal_count(part) > 0; }
  // The box of the working submap's zone in map metres.
  static std::array<double, 4> zone_box() {
    tsubmap* s = working_submap(false);
    std::array<double, 4> b{1e9, 1e9, -1e9, -1e9};
    for (const tvector_3d& p : s->service_area) {
      b[0] = std::min(b[0], p.x), b[1] = std::min(b[1], p.y);
      b[2] = std::max(b[2], p.x), b[3] = std::max(b[3], p.y);
    }
    return b;
  }

  view_stand_in view;
};

// ---- service zones ----

TEST_F(map_commands, zone_commands_refuse_bad_arguments_and_change_nothing) {
  tsubmap* s = submap();
  // A triangle to begin with: a rectangle written by a command that should have refused would
  // change the corner count.
  s->service_area = {{1, 1, 0}, {2, 1, 0}, {2, 2, 0}};
  const struct {
    const char* line;
    const char* answer;
  } cases[] = {
      {"setzone 0", "ERROR setzone: bad size \"0\" (expect 0 < m <= 500)"},
      {"setzone 500.1", "ERROR setzone: bad size \"500.1\" (expect 0 < m <= 500)"},
      {"setzone abc", "ERROR setzone: bad size \"abc\" (expect 0 < m <= 500)"},
      {"setzonebox 0 0 0.04 5", "ERROR setzonebox: rectangle degenerate (<0.05 m)"},
      {"setzonebox 0 0 600 5", "ERROR setzonebox: rectangle too large (>500 m)"},
      {"setzonebox 0 0 5", "ERROR setzonebox: need 4 numbers: <minX> <minY> <maxX> <maxY>"},
      {"setzonebox 0 x 5 5", "ERROR setzonebox: bad number \"x\""},
  };
  // The values sit just outside the limits: 500.1 m is refused here while the next test has 500
  // accepted, and a rectangle 0.04 m wide falls under the 0.05 m minimum.
  for (const auto& c : cases) EXPECT_EQ(run_answer(c.line), c.answer) << c.line;
  EXPECT_EQ(s->service_area.size(), 3u) << "a refused command left the zone alone";
  EXPECT_FALSE(s->service_area_owner_user);
}

TEST_F(map_commands, setzone_squares_the_zone_around_the_beacons_it_is_told) {
  tsubmap* s = submap();
  s->settings.z_shift = 0;
  // The centre is the mean of the two stationary beacons, (2,2) and (4,6), which is (3,4). Half of
  // 2.5 m on each side gives x 1.75 to 4.25 and y 2.75 to 5.25. The mobile unit at (10,10) would
  // pull the centre away if it were counted.
  beacon(3, 2, 2);
  beacon(4, 4, 6);
  placed(7, type_where(device_type_is_rovik), 10, 10);
  // The size is typed with a decimal comma and is read as 2.50 m.
  const std::string stat = run_answer("setzone 2,5 stat");
  EXPECT_TRUE(starts(stat, "OK setzone: 2.50 m square centred on 2 STATIONARY beacon(s) (local 3.00,4.00) on submap 1; "
                           "zone 2.50 x 2.50 m framed at "))
      << stat;
  EXPECT_EQ(zone_box(), (std::array<double, 4>{1.75, 2.75, 4.25, 5.25}));
  EXPECT_TRUE(s->service_area_owner_user);
  EXPECT_TRUE(view.settled) << "the zone was framed in the view";
  // Without the word stat the square is centred on the mobile unit instead, here the single one at
  // (10,10). 500 m is the largest size accepted.
  const std::string mob = run_answer("setzone 500");
  EXPECT_TRUE(starts(mob, "OK setzone: 500.00 m square centred on 1 MOBILE beacon(s) (local 10.00,10.00)")) << mob;
  EXPECT_TRUE(journal_has("SETZONE: 2.50 m square centred on 2 STATIONARY beacon(s) on submap 1"));

  // Same rectangle whichever corners come first; a frozen submap still takes it, and says so.
  s->set_frozen(true);
  // The corners are given upper right first. The command sorts them into minimum and maximum, so
  // the stored corners begin at the lower left all the same.
  const std::string box = run_answer("setzonebox 10 10 0 0");
  EXPECT_TRUE(starts(box, "OK setzonebox: rect X[0.00,10.00] Y[0.00,10.00] = 10.00 x 10.00 m (global) on submap 1 "
                          "(map kept FROZEN - positions untouched); zone 10.00 x 10.00 m framed"))
      << box;
  EXPECT_EQ(zone_box(), (std::array<double, 4>{0, 0, 10, 10}));
  EXPECT_EQ(s->service_area[0].x, 0);
  EXPECT_EQ(s->service_area[0].y, 0) << "lower-left corner first";
  EXPECT_EQ(s->service_area[1].x, 10);
}

TEST_F(map_commands, the_automatic_box_is_applied_recorded_and_told_from_a_hand_shaped_zone) {
  submap();
  // One beacon gives no box to draw, so the command refuses until a second stationary beacon is
  // awake.
  beacon(3, 0, 0);
  EXPECT_EQ(run_answer("setzoneauto"),
            "ERROR setzoneauto: fewer than 2 stationary beacons with live coordinates");
  beacon(4, 4, 3);
  // At (50,50) it would stretch the box far beyond the expected 5 by 4 corner, so the expected
  // numbers show that sleeping beacons are left out.
  beacon(5, 50, 50)->sleeping = true;  // asleep: not boxed
  const std::string ok = run_answer("setzoneauto");
  // The beacons span (0,0) to (4,3). The box adds 1 m to the left, right and top but 0.2 m at the
  // bottom, giving (-1.00,-0.20) to (5.00,4.00), which is 6.00 x 4.20 m.
  EXPECT_TRUE(starts(ok, "OK setzoneauto: box (-1.00,-0.20)-(5.00,4.00) m around 2 beacons, applied; zone 6.00 x 4.20"))
      << ok;
  // The applied box is also recorded in this file, in metres with three decimals.
  // zone_is_hand_shaped compares the present zone with this record, so the format is shared by the
  // writer and the reader.
  EXPECT_EQ(file_text("_zone_auto.txt"), "-1.000 -0.200 5.000 4.000\r\n");
  EXPECT_EQ(zone_box(), (std::array<double, 4>{-1, -0.2, 5, 4}));
  EXPECT_FALSE(zone_is_hand_shaped());
  EXPECT_TRUE(journal_has("SETZONEAUTO: box (-1.00,-0.20)-(5.00,4.00) m around 2 beacons"));

  working_submap(false)->service_area[2].x += 0.1;  // within 0.15 m: still the box
  EXPECT_FALSE(zone_is_hand_shaped());
  // The two moves add up: the corner is now 0.2 m from the recorded box, past the 0.15 m
  // tolerance.
  working_submap(false)->service_area[2].x += 0.1;
  EXPECT_TRUE(zone_is_hand_shaped()) << "a corner moved by the operator";
  // Running the automatic box again puts zone and record back in step, so the 3 m square that
  // follows is what makes them differ.
  run("setzoneauto");
  run("setzone 3 stat");
  EXPECT_TRUE(zone_is_hand_shaped()) << "a square that differs from the last box";
  std::filesystem::remove(program_file("_zone_auto.txt"));
  run("setzoneauto");
  EXPECT_FALSE(zone_is_hand_shaped());
  // The zone itself is untouched here and only the record goes. The verdict still turns, because
  // it rests on the file and not on a mark kept with the zone.
  std::filesystem::remove(program_file("_zone_auto.txt"));
  EXPECT_TRUE(zone_is_hand_shaped()) << "without a record every zone is the operator's";
}

// ---- the view ----

TEST_F(map_commands, fitmap_frames_the_cluster_and_leaves_a_far_beacon_out) {
  // Four corners of a 4 x 3 m rectangle and one point 36 m away. The far point is dropped before
  // the box is measured, otherwise the span would be 40 m and the cluster a speck.
  const std::vector<map_point_2d> cluster = {{0, 0}, {4, 0}, {4, 3}, {0, 3}, {40, 1.5}};
  const fit_frame f = fit_cluster(cluster, 1000, 800);
  ASSERT_TRUE(f.ok) << f.error;
  EXPECT_EQ(f.kept, 4);
  EXPECT_DOUBLE_EQ(f.span_x, 4);
  EXPECT_DOUBLE_EQ(f.cx, 2);
  // The frame keeps 140 pixels of the width and 190 of the height free. 860 / 4 is 215 and 610 / 3
  // is about 203.3, and the smaller scale wins so that both sides fit.
  EXPECT_DOUBLE_EQ(f.scale, std::min(860 / 4.0, 610 / 3.0));
  const fit_frame one = fit_cluster({{2, 2}}, 1000, 800);
  // The span has a floor of 0.5 m, which avoids dividing by zero for a single point. 610 / 0.5
  // would give 1220 px/m, hence the upper limit checked next.
  EXPECT_DOUBLE_EQ(one.span_x, 0.5) << "a single point still has a box";
  EXPECT_DOUBLE_EQ(one.scale, 400) << "and the scale stops at 400 px/m";
  EXPECT_EQ(fit_cluster({}, 1000, 800).error, "nothing placed to fit");
  // A panel 40 pixels wide is less than the 140 pixels kept free, so no positive scale exists and
  // the result carries an error.
  EXPECT_EQ(fit_cluster(cluster, 40, 800).error, "map panel too small");

  // One millimetre off the origin on purpose: a device reading exactly (0,0) is taken as never
  // placed, as beacon 8 below shows, and this one has to count.
  beacon(3, 0, 0.001);
  beacon(4, 4, 0);
  beacon(5, 4, 3);
  beacon(6, 40, 1);
  beacon(8, 0, 0);  // never placed: not a point
  const std::string ok = run_answer("fitmap");
  EXPECT_EQ(ok, "OK fitmap: 3 devices, span 4.00 x 3.00 m, centre (2.00,1.50), 203.3 px/m, panel 1000x800 px");
  EXPECT_FALSE(view.settled) << "fitmap sets the view without the repaint step";
  // The offset is the centre in pixels less half the full panel: 2 * 203.33 - 500 rounds to -93.
  // The scale is read back from the view, since the answer text shows it with one decimal.
  EXPECT_DOUBLE_EQ(view.offset_x, std::round(2 * view.scale - 500));
  EXPECT_EQ(run_answer("center"), ok);
  view_stand_in::unplug();
  EXPECT_EQ(run_answer("fitmap"), "ERROR fitmap: vodudoduz not ready");
}

TEST_F(map_commands, mapzoom_and_zonefit_set_the_view) {
  // With no centre given, mapzoom takes the middle of the placed beacons; (2,2) and (4,4) give the
  // (3.00,3.00) expected below.
  beacon(3, 2, 2);
  beacon(4, 4, 4);
  const struct {
    const char* line;
    const char* answer;
  } cases[] = {
      {"mapzoom 0", "ERROR mapzoom: bad ppm \"0\""},
      {"mapzoom x", "ERROR mapzoom: bad ppm \"x\""},
      {"mapzoom 50000", "OK mapzoom: 12800.0 px/m centred (3.00,3.00)"},
      {"mapzoom 20,5 1 -2", "OK mapzoom: 20.5 px/m centred (1.00,-2.00)"},
  };
  // A scale above the limit is cut to 12800 and not refused, while zero and text are refused. The
  // last case leaves 20.5 px/m centred on (1,-2), which the offsets below rely on.
  for (const auto& c : cases) EXPECT_EQ(run_answer(c.line), c.answer) << c.line;
  EXPECT_DOUBLE_EQ(view.scale, 20.5);
  EXPECT_TRUE(view.settled);
  // Centred in the visible area: what of the image lies in the window, less the 35 pixel
  // bottom row.
  EXPECT_DOUBLE_EQ(view.offset_x, std::round(1 * 20.5 - 999 * 0.5));
  EXPECT_DOUBLE_EQ(view.offset_y, std::round(-2 * 20.5 + 764 * 0.5));

  EXPECT_EQ(run_answer("zonefit"), "ERROR zonefit: no submap");
  tsubmap* s = submap(4);
  // Two corners enclose nothing, so the submap counts as having no zone.
  s->service_area = {{0, 0, 0}, {1, 0, 0}};
  EXPECT_EQ(run_answer("zonefit"), "ERROR zonefit: no service zone on submap 4");
  // A 0.2 m zone is widened to 0.5 m for framing, while its centre stays at (0.10,0.10). The scale
  // equals 85 % of the 764 pixel visible height over 0.5 m: 649.4 / 0.5 = 1298.8.
  s->service_area = {{0, 0, 0}, {0.2, 0, 0}, {0.2, 0.2, 0}, {0, 0.2, 0}};
  const std::string framed = run_answer("zonefit");
  EXPECT_TRUE(starts(framed, "OK zonefit: zone 0.50 x 0.50 m framed at 1298.8 px/m, centre (0.10,0.10), visible "
                             "999x764 px (panel 1000x800)"))
      << framed;
}

// ---- the plan ----

TEST_F(map_commands, the_plan_lays_out_the_3_4_5_triangle_from_its_distances) {
  const std::vector<plan_entry> abc = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  // Distances between the entries by index, with -1 for no distance. 3, 4 and 5 make a right angle
  // at the first entry, so the third one lands exactly on the Y axis at (0,3).
  const double d[3][3] = {{-1, 4, 3}, {4, -1, 5}, {3, 5, -1}};
  const plan_distance table = [&](size_t a, size_t b) { return d[a][b]; };
  // The last two arguments are the indices of the current origin and X axis entry in the list, not
  // addresses; -1 stands for none.
  const map_plan_result fresh = plan_map(abc, table, -1, -1);
  ASSERT_TRUE(fresh.found);
  EXPECT_EQ(fresh.origin, 0u);
  EXPECT_EQ(fresh.x_axis, 1u);
  EXPECT_EQ(fresh.third, 2u);
  EXPECT_DOUBLE_EQ(fresh.score, 0.75);
  EXPECT_NEAR(fresh.residual, 0, 1e-9);
  EXPECT_EQ(plan_positions_text(fresh.layout), " 1(0.000,0.000) 2(4.000,0.000) 3(0.000,3.000)");
  // With B as the current origin and C on its axis, the plan that keeps them wins.
  const map_plan_result kept = plan_map(abc, table, 1, 2);
  EXPECT_EQ(kept.origin, 1u);
  EXPECT_EQ(kept.x_axis, 2u);
  EXPECT_DOUBLE_EQ(kept.score, 0);
  // No pair 0.3 m apart: no plan.
  EXPECT_FALSE(plan_map(abc, [](size_t, size_t) { return -1.0; }, -1, -1).found);

  // Cases for joining the two directions of one pair. Both present are averaged, (4 + 4.2) / 2 =
  // 4.1; a missing one, or one of 0.05 m or less, is left out and the other stands alone; with
  // neither usable the result is -1.
  const struct {
    double ab, ba, mean;
  } cells[] = {{4, 4.2, 4.1}, {4, -1, 4}, {0.05, 3, 3}, {0.04, 0.05, -1}};
  for (const auto& c : cells) EXPECT_DOUBLE_EQ(pair_distance_mean(c.ab, c.ba), c.mean) << c.ab << " " << c.ba;
}

TEST_F(map_commands, mapplan_reads_the_awake_beacons_and_writes_nothing) {
  beacon(1, 0, 0);
  beacon(2, 4, 0);
  EXPECT_EQ(run_answer("mapplan"), "NOT possible mapplan: 2 awake stationary beacons (3 or more needed)");
  beacon(3, 0, 3);
  // Three beacons are enough to report the current map, but the plan is built from the distance
  // table, which has nothing for them yet. The positions alone do not make a plan.
  const std::string none = run_answer("mapplan");
  EXPECT_EQ(none, "NOT possible mapplan: the distance table has no full set of distances. current map: 1(0.000,0.000) "
                  "2(4.000,0.000) 3(0.000,3.000) | origin 1, x-axis 2, first quadrant YES");
  range_matrix& m = main_range_matrix();
  // The devices are entered first, so that find_row has rows to return for the distances below.
  // Each pair is set once, and 4, 3 and 5 m agree with the placed positions, hence the residual of
  // 0 mm.
  m.sync_devices({{1, false}, {2, false}, {3, false}});
  m.set_distance(m.find_row(2, 0), m.find_row(1, 0), 4);
  m.set_distance(m.find_row(3, 0), m.find_row(1, 0), 3);
  m.set_distance(m.find_row(2, 0), m.find_row(3, 0), 5);
  tsubmap* s = submap();
  s->settings.trilat_start = 1;
  // Taken after the set-up, so that requests made before mapplan do not count against it.
  const size_t since = sim.net.request_count();
  const std::string ok = run_answer("mapplan");
  EXPECT_EQ(ok, "OK mapplan: current map: 1(0.000,0.000) 2(4.000,0.000) 3(0.000,3.000) | origin 1, x-axis 2, first "
                "quadrant YES || plan: origin 1, x-axis 2, third 3 -> 1(0.000,0.000) 2(4.000,0.000) 3(0.000,3.000) | "
                "first quadrant YES | distance residual 0 mm | rotation must be 0 || modem: starting set 0;0;0 trilat "
                "start 1 rotation 0.00 frozen NO || the current map already follows the plan");
  // Lets anything still queued go out before the requests are counted; without it a write waiting
  // in the queue would go unnoticed.
  drain();
  EXPECT_TRUE(sim.net.requests_since(since).empty()) << "mapplan only reads";
  // The distance table is program-wide, so it is emptied here to keep these distances from
  // reaching another test.
  m.clear();
}

TEST_F(map_commands, submap_frame_commands_refuse_then_change_the_working_submap) {
  const struct {
    const char* line;
    const char* answer;
  } refusals[] = {
      {"mapstart 0", "ERROR mapstart: bad address"},
      {"mapstart 255", "ERROR mapstart: bad address"},
      {"mapstart 5", "ERROR mapstart: no submap"},
      {"maprot 360.5", "ERROR maprot: bad angle"},
      {"maprot abc", "ERROR maprot: bad angle"},
      {"setorigin 0", "ERROR setorigin: bad address"},
      {"setheight 12 abc", "ERROR setheight: bad args \"12\" \"abc\""},
      {"setheight 12 -320.5", "ERROR setheight: bad args \"12\" \"-320.5\""},
      {"setheight 12", "ERROR setheight: usage: setheight <addr> <metres>"},
      {"rmbeacon 3", "ERROR rmbeacon: no active submap"},
  };
  // Arguments are judged before the submap: address 0 or 255 is called bad even with no submap,
  // while the valid mapstart 5 gets as far as the missing submap.
  for (const auto& c : refusals) EXPECT_EQ(run_answer(c.line), c.answer) << c.line;

  tsubmap* s = submap(2);
  s->add_beacon(7);
  // The shift is the beacon's position in the submap with its sign turned: (3,-2) becomes (-3,2),
  // which carries the beacon to (0,0) and moves the others by the same amount.
  s->find_beacon(7)->position = {3, -2, 1.5};
  beacon(7, 3, -2);
  beacon(12, 1, 1);
  EXPECT_EQ(run_answer("setorigin 12"), "ERROR setorigin: beacon 12 not in the submap");
  EXPECT_EQ(run_answer("setorigin 7"),
            "OK setorigin: beacon 7 is now (0,0) - frame shifted rigidly, positions NOT re-solved");
  EXPECT_FLOAT_EQ(s->settings.x_shift, -3);
  EXPECT_FLOAT_EQ(s->settings.y_shift, 2);
  EXPECT_TRUE(journal_has("SETORIGIN: beacon 7 -> (0,0), frame shifted by (-3.000,2.000)"));
  EXPECT_EQ(main_submaps().selected(), s) << "the only submap became the selected one";

  EXPECT_EQ(run_answer("mapstart 7"), "OK mapstart: starting beacon trilateration = 7 written to the active submap - "
                                      "read back with mapplan (modem starting set)");
  EXPECT_EQ(s->settings.trilat_start, 7);
  // 360 is the last angle accepted, 360.5 being refused above. It is stored in hundredths of a
  // degree and not folded back to 0.
  EXPECT_EQ(run_answer("maprot 360"), "OK maprot: submap rotation 360.00 written - read back with mapplan");
  EXPECT_EQ(s->settings.rotation_centideg, 36000);
  // Just the map-level flag is set, the submap's own stays clear. maprot must refuse on this flag
  // alone and leave the stored angle as it was.
  main_submaps().set_map_frozen_flag(true);
  EXPECT_EQ(run_answer("maprot 10"),
            "NOT applied: maprot - the map is frozen (rotation is changed only on an unfrozen map)");
  EXPECT_EQ(s->settings.rotation_centideg, 36000);
  main_submaps().set_map_frozen_flag(false);

  // The device exists but is no member of the submap, so there is nowhere to keep its height.
  // After joining it takes -320 m, the value just inside the refused -320.5, and an unknown device
  // gets a different answer.
  EXPECT_EQ(run_answer("setheight 12 -320"),
            "NOT applied: setheight - dev 12 is not a member of submap 2 (the height is kept per submap member)");
  s->add_beacon(12);
  EXPECT_EQ(run_answer("setheight 12 -320"), "OK setheight: dev 12 height -320.000 m set AND applied to the modem");
  EXPECT_EQ(run_answer("setheight 99 1"), "ERROR setheight: device 99 not found");
  EXPECT_EQ(run_answer("rmbeacon 13"), "ERROR rmbeacon: beacon 13 is not in submap 2");
  EXPECT_EQ(run_answer("rmbeacon 7"),
            "OK rmbeacon: beacon 7 removed from submap 2 and the submap written to the modem");
  EXPECT_FALSE(s->has_beacon(7));
}

// ---- the map as a whole ----

TEST_F(map_commands, loadmap_takes_map_files_of_the_maps_folder_only) {
  const std::string maps = maps_folder();
  std::filesystem::create_directories(maps);
  // The file really exists, so its refusal comes from where it lies and not from a failed search.
  const std::string outside = program_file("elsewhere.ini");
  std::ofstream(outside) << "[x]\n";
  // The link itself lies in the maps folder but its target does not. The command has to judge the
  // place the link leads to, or a link would let any file through.
  std::filesystem::create_symlink(outside, maps + "/link.ini");
  const struct {
    std::string line;
    std::string answer;
  } cases[] = {
      {"loadmap missing.ini", "ERROR loadmap: file not found: missing.ini"},
      {"loadmap " + outside, "ERROR loadmap: not in the maps folder ("},
      {"loadmap ../elsewhere.ini", "ERROR loadmap: not in the maps folder ("},
      {"loadmap link.ini", "ERROR loadmap: not in the maps folder ("},
  };
  // The expected texts are prefixes because the real answer goes on with the folder's path, which
  // differs from one run to the next.
  for (const auto& c : cases) EXPECT_TRUE(starts(run_answer(c.line), c.answer)) << c.line << " -> " << first();
  EXPECT_FALSE(journal_has("LOADMAP: ")) << "a refused file is not loaded";
}

TEST_F(map_commands, map_wide_commands_reach_the_modem_or_say_why_not) {
  submap_writes_ready();
  const struct {
    const char* line;
    const char* answer;
  } refusals[] = {
      {"mapupload 1", "ERROR mapupload: usage: mapupload on|off"},
      {"rovikmap 0", "ERROR rovikmap: bad address"},
      {"rovikmap 300", "ERROR rovikmap: bad address"},
      {"mapapply", "OK mapapply: nothing waiting for apply"},
  };
  // mapapply stands in the table though it answers OK: with nothing waiting it has no work to do,
  // which is not an error.
  for (const auto& c : refusals) EXPECT_EQ(run_answer(c.line), c.answer) << c.line;

  size_t since = sim.net.request_count();
  EXPECT_EQ(run_answer("rovikmap 9"), "OK rovikmap: map upload to rovik 9 requested via the modem - watch for "
                                      "\"Uploading map to beacon\"/\"Map upload finished\"");
  // The command answers once the request is queued. The modem has to be given time to receive it
  // before its command list is read.
  drain();
  const auto commands = modem_commands();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back().code, proto::misc::kUploadMap);
  ASSERT_FALSE(commands.back().args.empty());
  EXPECT_EQ(commands.back().args[0], 9);

  since = sim.net.request_count();
  // The argument is accepted in capitals and echoed in lower case.
  EXPECT_EQ(run_answer("mapupload ON"), "OK mapupload: auto upload map to roviks -> on (router parameters written)");
  drain();
  EXPECT_FALSE(seen(proto::kRegRouterFirst, since).empty()) << "the router parameters went to the modem";

  // A selected beacon is not what the map erase is for: the modem gets it.
  trobot_vodudoduz_parameters* b = beacon(3, 1, 1);
  list.set_selected_device(b);
  // The earlier map upload is already in the list, so the count is kept to prove that the last
  // command read below is a new one.
  const size_t erase_commands = modem_commands().size();
  EXPECT_TRUE(starts(run_answer("erasemap"), "OK erasemap: erase_map sent to the modem"));
  drain();
  ASSERT_GT(modem_commands().size(), erase_commands);
  EXPECT_EQ(modem_commands().back().code, proto::misc::kEraseMap);
  EXPECT_EQ(view.resets, 1);
  EXPECT_TRUE(journal_has("ERASEMAP: map erased"));

  tsubmap* s = submap();
  s->add_beacon(3);
  beacon(4, 2, 2);  // a stranger: stays asleep
  placed(6, type_where(device_type_is_rovik), 0, 0);
  // Two devices are woken: beacon 3 as a member of the submap and the mobile unit 6, which needs
  // no membership. Beacon 4 is neither.
  const std::string woke = run_answer("wakemap");
  EXPECT_EQ(woke, "OK wakemap: targeted wake sent to 2 map devices (submap members + roviks); strangers stay asleep");
  EXPECT_TRUE(starts(run_answer("search"), "OK search: preliminary search window opened on the modem"));
}

// ---- the frame and the freeze ----

TEST_F(map_commands, axes_commands_pin_the_frame_into_the_next_router_write) {
  submap_writes_ready();
  const struct {
    const char* line;
    const char* answer;
  } refusals[] = {
      {"setaxis 3 4", "ERROR setaxis: three beacon addresses needed"},
      {"setaxis 3 4 0", "ERROR setaxis: three beacon addresses needed"},
      {"setaxis 3 4 300", "ERROR setaxis: three beacon addresses needed"},
      {"mapaxes 3 3 5", "ERROR mapaxes: three different beacon addresses"},
      {"mapaxes 3 4 256", "ERROR mapaxes: three different beacon addresses"},
      {"mapaxes 3 4", "ERROR mapaxes: usage: mapaxes <origin> <x-axis> <third (+Y)>"},
  };
  for (const auto& c : refusals) EXPECT_EQ(run_answer(c.line), c.answer) << c.line;
  // A refused command must leave no pin behind, or the next router write would carry axes nobody
  // set.
  EXPECT_EQ(axes_pin().write_need, 0);

  size_t since = sim.net.request_count();
  EXPECT_EQ(run_answer("setaxis 12 7 31"),
            "OK setaxis: beacon 12 -> (0,0), beacon 7 -> X axis; router parameters written");
  // Checked before the queue is drained, because the answer to the write is what takes the need
  // back to 0.
  EXPECT_EQ(axes_pin().write_need, 2) << "the write under way carries the pin";
  drain();
  ASSERT_FALSE(seen(proto::kRegRouterFirst, since).empty());
  EXPECT_EQ(axes_pin().write_need, 0) << "the answer of the write ends the pin";
  // Reads the router block back from devsim, so the check is on what arrived and not on what the
  // program believes it sent. Origin, X axis and third beacon sit at bytes 21, 26 and 27, in the
  // order of the arguments.
  const std::vector<uint8_t> block = sim.net.modem().read(proto::kRegRouterFirst, 0, 0, 48);
  ASSERT_GT(block.size(), 27u);
  EXPECT_EQ(block[21], 12);
  EXPECT_EQ(block[26], 7);
  EXPECT_EQ(block[27], 31);

  main_submaps().set_map_frozen_flag(true);
  EXPECT_EQ(run_answer("mapaxes 1 2 3"),
            "NOT applied: mapaxes - the map is frozen (axes are set on an unfrozen map)");
  main_submaps().set_map_frozen_flag(false);
  EXPECT_EQ(run_answer("mapaxes 1 2 3"),
            "OK mapaxes: axes written (origin 1, x-axis 2, +Y half 3) - read back with mapplan");

  // mapupdate re-arms the recorded frame even when it then refuses a frozen submap.
  drain();
  // The record holds the addresses of the origin, the X axis beacon and the third one, in that
  // order. The temporary stream closes at the end of the statement, so the file is complete before
  // the command reads it.
  std::ofstream(program_file("_map_anchor.txt")) << "5 6 8\r\n";
  submap(3)->set_frozen(true);
  EXPECT_EQ(run_answer("mapupdate"), "ERROR mapupdate: submap 3 is FROZEN - unfreeze it in the GUI first (a "
                                     "programmatic thaw can mirror the map)");
  EXPECT_TRUE(journal_has("MAPUPDATE: history anchor re-armed - origin=5 xaxis=6 third=8"));
}

TEST_F(map_commands, the_anchor_guard_reapplies_the_frame_when_the_live_positions_leave_it) {
  submap_writes_ready();
  gparams().anchor_guard = true;
  std::ofstream(program_file("_map_anchor.txt")) << "3 4 5\r\n";
  // 0.30 m across and 0.10 m up is about 0.32 m from the origin, still within what the guard
  // tolerates. The 0.36 m set further down is beyond it.
  trobot_vodudoduz_parameters* origin = beacon(3, 0.30, 0.10);
  beacon(4, 4, 0);
  trobot_vodudoduz_parameters* third = beacon(5, 1, 3);
  submap();
  auto reapplied = [&] { return journal_count("ANCHOR-GUARD: frame violated"); };
  // Each tick is followed by a drain, so that a router write the guard starts is answered before
  // the guard looks again.
  auto ten_ticks = [&] {
    for (int i = 0; i < 10; ++i) {
      tick();
      drain();
    }
  };
  ten_ticks();
  EXPECT_EQ(reapplied(), 0u) << "0.30 m off the origin is no drift";

  origin->rows.coordinates->x_mm = 360;
  origin->rows.coordinates->y_mm = 0;
  ten_ticks();
  EXPECT_EQ(reapplied(), 1u) << "0.36 m is drift";
  EXPECT_TRUE(journal_has("re-applied (3 4 5)"));
  // 30 s after the re-application the guard must still hold back; the further 31 s make 61 and let
  // it act again.
  clock.advance(30);
  ten_ticks();
  EXPECT_EQ(reapplied(), 1u) << "held off for 60 s";
  clock.advance(31);
  ten_ticks();
  EXPECT_EQ(reapplied(), 2u);

  // Theft: another awake beacon on the origin while the origin stands elsewhere.
  origin->rows.coordinates->x_mm = 0, origin->rows.coordinates->y_mm = 0;
  // About 0.36 m from (0,0), which is near enough to be taken for a beacon standing on the origin.
  // The 61 s step below ends the hold left by the last re-application, as it does in the checks
  // after it.
  beacon(9, 0.2, -0.3);
  clock.advance(61);
  ten_ticks();
  EXPECT_EQ(reapplied(), 3u) << "a beacon at (0.2,-0.3) took the origin";
  // Put to sleep so that it no longer counts as a thief; the next count then comes from the third
  // beacon alone.
  list.device(9)->sleeping = true;

  // The third beacon below the X axis.
  third->rows.coordinates->y_mm = -250;
  clock.advance(61);
  ten_ticks();
  EXPECT_EQ(reapplied(), 4u);
  third->rows.coordinates->y_mm = 3000;

  // Every awake beacon at (0,0): a modem that restarted; one note, nothing written.
  for (uint8_t a : {3, 4, 5}) list.device(a)->rows.coordinates->x_mm = list.device(a)->rows.coordinates->y_mm = 0;
  clock.advance(61);
  ten_ticks();
  clock.advance(61);
  ten_ticks();
  EXPECT_EQ(journal_count("ANCHOR-GUARD: all 3 awake beacons read (0,0) - modem-reset signature"), 1u);
  EXPECT_EQ(reapplied(), 4u);

  // Off: nothing, and a thaw journals that it did not arm.
  gparams().anchor_guard = false;
  // Takes the beacons out of the all-zero state, so that the silence which follows is due to the
  // switch and not to the modem-reset rule.
  list.device(4)->rows.coordinates->x_mm = 100;
  clock.advance(61);
  ten_ticks();
  EXPECT_EQ(reapplied(), 4u);
  axes_arm("unfreezemap cmd, submap 1");
  EXPECT_TRUE(journal_has("AXES: not armed (unfreezemap cmd, submap 1) - anchor_guard is off"));
}

TEST_F(map_commands, the_freeze_commands_set_and_read_back_both_flags_and_schedule_the_restart) {
  // Without an argument the command only reads the flags, so having no submap is no error; asking
  // it to freeze is.
  EXPECT_EQ(run_answer("freezemap"), "OK freezemap: no active submap; map_frozen=FALSE");
  EXPECT_EQ(run_answer("freezemap on"), "ERROR freezemap: no submap");
  submap(2);
  // The anchor recorded on freezing comes from these positions: 3 stands at the origin, 4 lies
  // close to the X axis at (5,0.1), and 5 is well above it.
  beacon(3, 0, 0);
  beacon(4, 5, 0.1);
  beacon(5, 2, 4);
  const std::string on = run_answer("freezemap on");
  EXPECT_EQ(on, "OK freezemap: confirmed - submap 2 AND the map-level flag frozen; submap_frozen=TRUE map_frozen=TRUE "
                "(read back from the same in-memory flags the button/status use, not a claim of \"written\"); the "
                "modem restarts itself in ~10 s to revive the live distance ring - expect ~20 s of re-registration "
                "after that");
  EXPECT_EQ(file_text("_map_anchor.txt"), "3 4 5\r\n");
  map_anchor a;
  EXPECT_TRUE(map_anchor_read(a));
  EXPECT_EQ(a.x_axis, 4);
  EXPECT_TRUE(twin_guard_freeze_restart_pending());
  // Freezing an already frozen map is allowed, and this is how a restart that is already scheduled
  // gets called off.
  EXPECT_TRUE(starts(run_answer("freezemap on norestart"), "OK freezemap: confirmed - submap 2"));
  EXPECT_TRUE(has(first(), " NO modem restart (norestart)"));
  EXPECT_FALSE(twin_guard_freeze_restart_pending()) << "norestart cancels the pending restart";
  EXPECT_EQ(run_answer("freezemap"), "OK freezemap: readback only - submap 2 submap_frozen=TRUE map_frozen=TRUE | "
                                     "write_path=OPEN zone_owner=auto/none (to freeze: \"freezemap on\"; to thaw: "
                                     "\"unfreezemap\")");
  EXPECT_EQ(run_answer("freezemap off"), "OK unfreezemap: submap 2 and map-level flag thawed; readback: "
                                         "submap_frozen=FALSE map_frozen=FALSE - the map will now rebuild itself from "
                                         "live measurements");
  EXPECT_TRUE(journal_has("AXES: not armed (unfreezemap cmd, submap 2)"));
  // The first thaw wrote one AXES line. The count is kept because the second thaw, on a submap no
  // longer frozen, must not add another.
  const size_t arms = journal_count("AXES: ");
  EXPECT_TRUE(starts(run_answer("unfreezemap"), "OK unfreezemap: submap 2 and map-level flag thawed"));
  EXPECT_EQ(journal_count("AXES: "), arms) << "a thawed submap is not armed again";
}

TEST_F(map_commands, after_the_freeze_restart_the_program_returns_to_the_main_modem) {
  submap(2);
  run("freezemap on");
  ASSERT_TRUE(twin_guard_freeze_restart_pending());
  // The restart is due 10 s after the freeze. Moving the clock does nothing by itself; the tick
  // carries it out, and a window end other than 0 shows that the return window is open.
  clock.advance(10);
  tick();  // the restart: the return window opens
  ASSERT_NE(twin_guard_freeze_rebind().window_end, 0);
  d0->type_code = type_where(device_type_is_beacon);  // another unit holds the port now
  // Looks fall at 8, 11, 14 and so on up to 89 s after the restart: (89 - 8) / 3 + 1 = 28. Running
  // to 95 s passes the end of the window at 90 s and shows that no further look follows.
  for (int second = 0; second < 95; ++second) {
    clock.advance(1);
    tick();
  }
  EXPECT_EQ(journal_count("FREEZEMAP RETURN: bound unit is not the main modem - re-bind to COM"), 28u)
      << "every 3 s from 8 s to 90 s";
  EXPECT_TRUE(journal_has("FREEZEMAP RETURN: 90 s over - bound unit is main modem = False"));

  // Bound again at the first look: the window ends at once.
  d0->type_code = kModemType;
  // Clears the guard's state from the first pass so that the second freeze schedules a restart of
  // its own. The journal is not cleared, hence the check below for a line the first pass could not
  // have written.
  twin_guard_reset();
  map_frame_reset();
  run("freezemap on");
  clock.advance(10);
  tick();
  // The first look comes 8 s after the restart. Finding the modem there ends the window, so its
  // end goes back to 0 long before the 90 s are over.
  clock.advance(8);
  tick();
  EXPECT_TRUE(journal_has("FREEZEMAP RETURN: the Vodudoduz is on the main modem again (COM"));
  EXPECT_EQ(twin_guard_freeze_rebind().window_end, 0);
}

}  // namespace
}  // namespace vz

namespace vz {
namespace {

// ---- the firmware-older notice ----

struct below_nine final : tsupported_versions_view {
  bool apply_minimum(uint8_t, uint8_t, fw_version_triple&) const override { return false; }
  bool is_below_minimum(const fw_version_triple& v, uint8_t, uint8_t) const override { return v.major < 9; }
  std::string stored_version_text(uint8_t, uint8_t) const override { return "9.200"; }
};

// Keeps what is shown or withdrawn, with slot, text and colour, and drops the number passed with
// it. Posted notices are ignored, so the counts below are of show_notice calls alone.
struct notices_capture final : command_notices {
  void post_notice(notice_slot, const std::string&, double, uint32_t) override {}
  void show_notice(bool on, notice_slot slot, const std::string& text, double, uint32_t colour) override {
    shown.push_back({on, slot, text, colour});
  }
  struct entry {
    bool on;
    notice_slot slot;
    std::string text;
    uint32_t colour;
  };
  std::vector<entry> shown;
};

TEST_F(map_commands, devices_older_than_the_package_are_named_once_every_2_s) {
  below_nine table;
  notices_capture notices;
  // Both links are program-wide and are about to point at objects local to this test, so the old
  // values are kept and put back at its end.
  const tsupported_versions_view* saved_view = supported_versions_view();
  command_notices* saved_notices = command_notices_link();
  supported_versions_view() = &table;
  command_notices_link() = &notices;
  // The time of the last check outlives a test; without the reset, the 2 s limit could swallow the
  // first call below.
  firmware_older_notice_reset();
  // Left out of the left list are the devices the system check already reports; the right
  // list names every one.
  gparams().fw_older_msg_left = false;
  d0->firmware_major = 9;
  d0->last_good_exchange = clock.now();  // the port is usable while the modem answers
  trobot_vodudoduz_parameters* a = beacon(3, 1, 1);
  trobot_vodudoduz_parameters* b = beacon(4, 2, 2);
  a->firmware_major = b->firmware_major = 8;
  beacon(5, 3, 3)->firmware_major = 9;  // current: not named
  trobot_vodudoduz_parameters* asleep = beacon(6, 0, 0);
  // Its firmware is old too, but it is not active, so it must be missing from the text. Beacon 5
  // covers the other reason for being left out.
  asleep->firmware_major = 8, asleep->active = false;

  firmware_older_notice();
  ASSERT_EQ(notices.shown.size(), 1u);
  // The expected text takes its captions from the same function the program uses, so the test
  // fixes the wording around them and the order, not the captions themselves.
  const std::string caption = device_button_caption(*a);
  EXPECT_TRUE(notices.shown[0].on);
  EXPECT_EQ(notices.shown[0].slot, notice_slot::firmware_older_right);
  EXPECT_EQ(notices.shown[0].colour, kNoticeRed);
  EXPECT_EQ(notices.shown[0].text, "Update the firmware of: " + caption + " n3, " + device_button_caption(*b) +
                                       " n4 - older than this package 9.200. Firmware -> Update opens the folder of "
                                       "each device type");
  firmware_older_notice();
  EXPECT_EQ(notices.shown.size(), 1u) << "at most once every 2 s";
  clock.advance(2);
  // The clock has moved on 2 s, so the modem's last answer is renewed to keep the port usable. The
  // empty list is then the sole reason for the notice to go.
  d0->last_good_exchange = clock.now();
  a->firmware_major = b->firmware_major = 9;
  firmware_older_notice();
  ASSERT_EQ(notices.shown.size(), 2u);
  EXPECT_FALSE(notices.shown[1].on) << "none left: the notice goes";
  EXPECT_EQ(notices.shown[1].slot, notice_slot::firmware_older_right);

  supported_versions_view() = saved_view;
  command_notices_link() = saved_notices;
}

}  // namespace
}  // namespace vz
