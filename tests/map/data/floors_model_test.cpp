// The floors: their bands and visibility, the check box's clicks, the top floor plan, the
// floor-plan files and the map file's sections with their refusals, and the floors table
// kept in the main modem two seconds after a change.
#include "map/data/floors_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "base/settings/settings_readers.h"
#include "base/util/data_folders.h"
#include "base/util/replace_file.h"
#include "map/layers/floor_plan_layer.h"
#include "support/temp_folder.h"
#include "tests/map/data/floors_fixture.h"

using namespace vz;
using testsupport::floor_picture;

namespace {

constexpr double kSecond = 1.0 / 86400;

// The main unit's floors request as the queue would take it: a write or read is started
// unless the request still waits; the test answers it.
struct fake_modem : floors_modem {
  bool modem = true, queued = false;
  std::string identity = "A1B2C3";
  std::vector<floors> writes;
  int reads = 0;
  bool main_is_modem() override { return modem; }
  std::string main_identity() override { return identity; }
  bool start_write(const floors& r) override {
    if (queued) return false;
    writes.push_back(r);
    return true;
  }
  bool start_read() override {
    if (queued) return false;
    ++reads;
    return true;
  }
};

class floors_test : public ::testing::Test {
 protected:
  floors_test() : list([this] { return day; }) {
    list.set_host(&host);
    list.set_modem(&modem);
  }
  void TearDown() override {
    list.free_floorplans();
    std::filesystem::remove_all(floorplans_folder());
  }
  // Steps the days clock and polls as the 100 ms beat does.
  void run_for(double seconds) {
    for (double t = 0; t < seconds; t += 0.1) {
      day += 0.1 * kSecond;
      list.poll_modem();
    }
  }
  tlstring_inifile ini(const std::string& text) { return tlstring_inifile::from_text("test.ini", text); }

  double day = 45000;
  testsupport::floors_host host;
  fake_modem modem;
  tfloors list;
};

TEST_F(floors_test, floors_start_as_bands_of_3500_mm_and_heights_are_shown_by_the_visible_floors) {
  EXPECT_EQ(list.count(), 16);
  EXPECT_EQ(list.floor(1)->base_level(), 0);
  EXPECT_EQ(list.floor(1)->height(), 3500);
  EXPECT_EQ(list.floor(16)->base_level(), 52500);
  EXPECT_EQ(list.floor(16)->base_level() + list.floor(16)->height(), 56000);
  EXPECT_EQ(list.floor(0), nullptr);
  EXPECT_EQ(list.floor(17), nullptr);
  EXPECT_EQ(list.floor(3)->hint(), "Floor height: 3.500 meters  (7.000..10.500)");

  struct row {
    std::vector<int> visible;
    bool show_all;
    int64_t z, h;
    bool z_shown, range_shown;
  };
  const row rows[] = {
      {{1}, false, 3500, 0, true, true},      // the shared boundary belongs to floor 1
      {{2}, false, 3500, 0, true, true},      // ... and to floor 2
      {{3}, false, 3500, 0, false, false},
      {{3}, false, 6500, 500, false, true},   // the range ends on floor 3's base
      {{3}, false, 6000, 6000, false, true},  // the range covers floor 3 whole
      {{3}, false, 11000, 100, false, false},
      {{}, false, 0, 0, false, false},
      {{}, true, -900000, 0, true, true},  // show-all shows every height
  };
  for (const row& r : rows) {
    SCOPED_TRACE("z " + std::to_string(r.z) + " h " + std::to_string(r.h));
    list.set_all_visible(false);
    for (int id : r.visible) list.floor(id)->set_visible(true);
    list.set_show_all(r.show_all);
    EXPECT_EQ(list.z_visible(r.z), r.z_shown);
    EXPECT_EQ(list.z_range_visible(r.z, r.h), r.range_shown);
  }
}

TEST_F(floors_test, the_check_box_toggles_selects_after_a_pause_and_deselects) {
  tfloor& f = *list.floor(4);
  f.check_click(day);
  EXPECT_FALSE(f.visible());
  f.check_dblclick(day);  // another floor was never deselected: it is selected and shown
  EXPECT_EQ(list.selected_floor(), &f);
  EXPECT_TRUE(f.visible());
  f.check_click(day + 1 * kSecond);  // a click on the selected floor deselects, keeps it shown
  EXPECT_EQ(list.selected_floor(), nullptr);
  EXPECT_TRUE(f.visible());
  f.check_dblclick(day + 1.3 * kSecond);  // within 0.6 s of that click: not selected again
  EXPECT_EQ(list.selected_floor(), nullptr);
  f.check_dblclick(day + 2 * kSecond);
  EXPECT_EQ(list.selected_floor(), &f);
  f.set_visible(false);  // hiding the selected floor ends the selection
  EXPECT_EQ(list.selected_floor(), nullptr);
}

TEST_F(floors_test, the_top_floor_plan_is_the_highest_visible_one_with_a_picture) {
  ASSERT_TRUE(list.floor(2)->plan().load_image(floor_picture("two.png")));
  ASSERT_TRUE(list.floor(5)->plan().load_image(floor_picture("five.png")));
  EXPECT_EQ(list.top_floorplan(), &list.floor(5)->plan());
  EXPECT_EQ(list.single_visible_floorplan(), nullptr);
  list.floor(5)->set_visible(false);
  EXPECT_EQ(list.top_floorplan(), &list.floor(2)->plan());
  EXPECT_EQ(list.current_floorplan(), &list.floor(2)->plan());
  list.select_floor(list.floor(7));  // the selected floor's plan, even without a picture
  EXPECT_EQ(list.current_floorplan(), &list.floor(7)->plan());
  EXPECT_FALSE(list.current_floorplan_loaded());
  list.floor(2)->plan().free_image();
  EXPECT_EQ(list.top_floorplan(), nullptr);
  EXPECT_TRUE(list.any_floorplan());  // floor 5's, hidden
  // Equal levels: the first in id order.
  list.floor(5)->set_visible(true);
  ASSERT_TRUE(list.floor(3)->plan().load_image(floor_picture("three.png")));
  list.floor(3)->set_base_level(list.floor(5)->base_level());
  EXPECT_EQ(list.top_floorplan(), &list.floor(3)->plan());
}

TEST_F(floors_test, a_floor_plan_file_keeps_placement_and_version_and_stays_in_its_folder) {
  tfloorplan_item& plan = list.floor(3)->plan();
  plan.set_current_version();
  ASSERT_TRUE(plan.load_image(floor_picture("hall.png")));
  plan.layer()->shift_x_m = -4.25;
  plan.layer()->shift_y_m = 12.5;
  plan.layer()->pixels_per_m = 37.125;
  ASSERT_TRUE(list.floor(3)->save_floorplan_file());
  const std::string saved = testsupport::read_file(list.floor(3)->last_file_path());
  EXPECT_EQ(saved.rfind("[floorplan]\r\nFloor3_FILE= " + floorplans_folder() + "hall.png\r\n", 0), 0u) << saved;

  plan.free_image();
  plan.version = 0;
  list.schedule_last_files();
  list.set_host(nullptr);  // no map view yet: the files wait for it
  list.load_pending_files();
  EXPECT_TRUE(list.files_pending());
  list.set_host(&host);
  list.load_pending_files();
  ASSERT_TRUE(plan.loaded());
  EXPECT_EQ(plan.version, 2);
  EXPECT_DOUBLE_EQ(plan.layer()->shift_x_m, -4.25);
  EXPECT_DOUBLE_EQ(plan.layer()->shift_y_m, 12.5);
  EXPECT_DOUBLE_EQ(plan.layer()->pixels_per_m, 37.125);
  EXPECT_FALSE(list.floor(4)->plan().loaded());  // its file holds only the header
  EXPECT_FALSE(list.files_pending());

  // Files of other programs: no version key reads as 0; a path outside the folder is
  // taken by its bare name inside it; a picture that is not there leaves no picture.
  testsupport::temp_folder elsewhere;
  struct row {
    const char* text;
    bool loaded;
    int version;
  };
  const row rows[] = {
      {"[floorplan]\nFloor3_FILE= hall.png\nshift_x_m= 1\n", true, 0},
      {"[floorplan]\nFloor3_FILE= ../../etc/hall.png\nfloorplan_version= 2\n", true, 2},
      {"[floorplan]\nFloor3_FILE= C:\\plans\\hall.png\n", true, 0},
      {"[floorplan]\nFloor3_FILE= missing.png\n", false, 0},
      {"[floorplan]\nFloor3_FILE= ..\n", false, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    const std::string dsf = elsewhere.file("plan.dsf");
    replace_file(dsf, r.text);
    plan.free_image();
    EXPECT_EQ(list.floor(3)->load_floorplan_file(dsf), "");
    EXPECT_EQ(plan.loaded(), r.loaded);
    if (r.loaded) {
      EXPECT_EQ(plan.file(), floorplans_folder() + "hall.png");
    }
    EXPECT_EQ(plan.version, r.version);
  }
  // A file that does not exist is skipped; a malformed one is refused with its reason.
  EXPECT_EQ(list.floor(3)->load_floorplan_file(elsewhere.file("none.dsf")), "");
  replace_file(elsewhere.file("bad.dsf"), "[floorplan]\nFloor3_FILE= hall.png\nshift_y_m= 1.2.3\n");
  plan.free_image();
  EXPECT_EQ(list.floor(3)->load_floorplan_file(elsewhere.file("bad.dsf")), "floorplan: shift_y_m \"1.2.3\" is no number");
  EXPECT_FALSE(plan.loaded());
}

TEST_F(floors_test, a_picture_picked_elsewhere_is_copied_into_the_folder_without_overwriting_another) {
  testsupport::temp_folder elsewhere;
  auto picture = [&](const std::string& name, int w) {
    QImage p(w, 10, QImage::Format_RGB32);
    p.fill(0xFF112233);
    p.save(QString::fromStdString(elsewhere.file(name)), "PNG");
    return elsewhere.file(name);
  };
  tfloor& f = *list.floor(2);
  f.plan().glued = true;
  f.plan().version = 0;
  ASSERT_TRUE(f.load_floorplan_picture(picture("plan.png", 30)));
  EXPECT_EQ(f.plan().file(), floorplans_folder() + "plan.png");
  EXPECT_EQ(f.plan().version, 2);
  EXPECT_FALSE(f.plan().glued);

  struct row {
    int width;  // the picked picture's width: the same file again, or another of that name
    const char* kept_as;
  };
  for (const row& r : {row{30, "plan.png"}, row{31, "plan_1.png"}, row{32, "plan_2.png"}, row{31, "plan_1.png"}}) {
    SCOPED_TRACE(r.kept_as);
    ASSERT_TRUE(f.load_floorplan_picture(picture("plan.png", r.width)));
    EXPECT_EQ(f.plan().file(), floorplans_folder() + r.kept_as);
    EXPECT_EQ(f.plan().layer()->picture_width(), r.width);
  }
  // A picture in the folder itself is used where it is; a missing one is reported.
  ASSERT_TRUE(f.load_floorplan_picture(floor_picture("inside.png")));
  EXPECT_EQ(f.plan().file(), floorplans_folder() + "inside.png");
  EXPECT_FALSE(f.load_floorplan_picture(elsewhere.file("gone.png")));
  ASSERT_FALSE(host.reports.empty());
  EXPECT_EQ(host.reports.back(), "File not found: " + elsewhere.file("gone.png"));
}

TEST_F(floors_test, the_map_file_sections_read_back_and_refuse_malformed_keys_whole) {
  list.set_show_all(true);
  list.floor(2)->set_base_level(-1200);
  list.floor(2)->set_height(2750);
  list.floor(9)->set_visible(false);
  ASSERT_TRUE(list.floor(2)->plan().load_image(floor_picture("a.png")));
  ASSERT_TRUE(list.floor(6)->plan().load_image(floor_picture("b.png", 80, 30)));
  list.floor(2)->plan().layer()->shift_x_m = 1.5, list.floor(2)->plan().layer()->pixels_per_m = 20;
  list.floor(6)->plan().layer()->shift_x_m = -7, list.floor(6)->plan().layer()->pixels_per_m = 55;
  map_file_lines out;
  out.write_section("floors");
  list.write_section(out);
  out.write_section("floorplan");
  list.write_floorplan_section(out);

  tfloors back([this] { return day; });
  back.set_host(&host);
  ASSERT_EQ(back.read_section(ini(out.text())), "");
  ASSERT_EQ(back.read_floorplan_section(ini(out.text())), "");
  EXPECT_TRUE(back.show_all());
  for (int id = 1; id <= 16; ++id) {
    SCOPED_TRACE(id);
    EXPECT_EQ(back.floor(id)->base_level(), list.floor(id)->base_level());
    EXPECT_EQ(back.floor(id)->height(), list.floor(id)->height());
    EXPECT_EQ(back.floor(id)->visible(), list.floor(id)->visible());
  }
  // Two floor plans in one section: each keeps its own placement.
  ASSERT_TRUE(back.floor(2)->plan().loaded() && back.floor(6)->plan().loaded());
  EXPECT_DOUBLE_EQ(back.floor(2)->plan().layer()->shift_x_m, 1.5);
  EXPECT_DOUBLE_EQ(back.floor(2)->plan().layer()->pixels_per_m, 20);
  EXPECT_DOUBLE_EQ(back.floor(6)->plan().layer()->shift_x_m, -7);
  EXPECT_DOUBLE_EQ(back.floor(6)->plan().layer()->pixels_per_m, 55);
  EXPECT_EQ(back.floor(6)->plan().layer()->picture_width(), 80);
  back.free_floorplans();

  // A floor without keys stays as it is; a malformed or out-of-range key refuses the
  // whole section before any of it is applied.
  struct row {
    const char* text;
    const char* error;
  };
  const row rows[] = {
      {"[floors]\nFloor1_Height= 4000\n", ""},
      {"[floors]\nFloor1_Height= 4100\nFloor2_BaseLevel= x\n", "floors: Floor2_BaseLevel \"x\" is no integer"},
      {"[floors]\nFloor1_Height= 4100\nFloor3_Height= 3000000000\n", "floors: Floor3_Height 3000000000 is out of range"},
      {"[floors]\nShowAll= 0\nFloor16_Selected= yes\n", "floors: Floor16_Selected \"yes\" is no integer"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    tfloors fresh;
    EXPECT_EQ(fresh.read_section(ini(r.text)), r.error);
    EXPECT_EQ(fresh.floor(1)->height(), *r.error ? 3500 : 4000);
    EXPECT_EQ(fresh.floor(2)->base_level(), 3500);
  }
}

TEST_F(floors_test, a_change_is_written_to_the_modem_two_seconds_later_and_its_answer_read_back) {
  run_for(0.5);  // a new main modem is read first
  EXPECT_EQ(modem.reads, 1);
  floors answer{};
  answer.bytes0[0] = 16;
  answer.bytes0[1] = 1;
  for (int i = 0; i < 16; ++i) answer.floor[i] = {i * 3000, 3000, uint8_t(i % 2), 0, {}};
  list.read_confirm(true, answer);
  EXPECT_TRUE(list.show_all());
  EXPECT_EQ(list.floor(3)->base_level(), 6000);
  EXPECT_FALSE(list.floor(3)->visible());
  EXPECT_TRUE(list.floor(4)->visible());
  run_for(5);
  EXPECT_TRUE(modem.writes.empty()) << "applying the modem's table schedules no write back";

  list.floor(4)->set_height(2500);
  run_for(1.9);
  EXPECT_TRUE(modem.writes.empty());
  list.floor(6)->set_visible(false);  // a later change moves the write
  run_for(1.9);
  EXPECT_TRUE(modem.writes.empty());
  run_for(0.3);
  ASSERT_EQ(modem.writes.size(), 1u);
  const floors& w = modem.writes[0];
  EXPECT_EQ(w.bytes0[0], 16);
  EXPECT_EQ(w.bytes0[1], 1);
  EXPECT_EQ(w.floor[3].value0, 9000);
  EXPECT_EQ(w.floor[3].value4, 2500);
  EXPECT_EQ(w.floor[3].byte8, 1);
  EXPECT_EQ(w.floor[5].byte8, 0);
  EXPECT_EQ(w.floor[15].value0, 45000);

  // A failed write is tried again at the next beat; a queued request is left alone; a unit
  // that is no modem is not written.
  list.write_confirm(false);
  modem.queued = true;
  run_for(0.3);
  EXPECT_EQ(modem.writes.size(), 1u);
  modem.queued = false;
  run_for(0.1);
  EXPECT_EQ(modem.writes.size(), 2u);
  list.write_confirm(true);
  modem.modem = false;
  list.floor(1)->set_visible(true);
  run_for(3);
  EXPECT_EQ(modem.writes.size(), 2u);
  modem.modem = true;
  run_for(0.1);
  EXPECT_EQ(modem.writes.size(), 3u);
  list.write_confirm(true);

  // A new main modem is read, but not while a change waits to be written, and no answer
  // overwrites that change.
  modem.identity = "D4E5F6";
  list.floor(2)->set_visible(false);
  list.read_confirm(true, answer);
  EXPECT_FALSE(list.floor(2)->visible());
  run_for(0.1);
  EXPECT_EQ(modem.reads, 1);
  run_for(2.1);
  EXPECT_EQ(modem.writes.size(), 4u);
  list.write_confirm(true);
  run_for(0.1);
  EXPECT_EQ(modem.reads, 2);
  list.read_confirm(false, answer);  // failed: asked again
  run_for(0.1);
  EXPECT_EQ(modem.reads, 3);
  list.read_confirm(true, answer);
  EXPECT_TRUE(list.floor(2)->visible());  // the modem's table
  EXPECT_FALSE(list.floor(1)->visible());

  // A modem without a table answers zeros: nothing is hidden, the program's table goes out.
  modem.identity = "F0F0F0";
  run_for(0.1);
  EXPECT_EQ(modem.reads, 4);
  list.read_confirm(true, floors{});
  EXPECT_TRUE(list.floor(2)->visible());
  EXPECT_EQ(list.floor(2)->height(), 3000);
  const size_t writes = modem.writes.size();
  run_for(2.1);
  ASSERT_EQ(modem.writes.size(), writes + 1);
  EXPECT_EQ(modem.writes.back().bytes0[0], 16);
  // A table of fewer floors sets only those.
  list.write_confirm(true);
  modem.identity = "0F0F0F";
  run_for(0.1);
  floors three = answer;
  three.bytes0[0] = 3;
  three.floor[3].value0 = -5;
  list.read_confirm(true, three);
  EXPECT_EQ(list.floor(3)->base_level(), 6000);
  EXPECT_EQ(list.floor(4)->base_level(), 9000) << "floor 4 is not in the modem's table";
}

}  // namespace
