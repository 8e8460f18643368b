// Combining map files written by the program's own saver: the combined file's lists and
// sections as the reader takes them back, the renumbering and map assignment, the rows the
// editor shows, and the choices that are refused before anything is written.
#include "map/files/maps_combine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "base/settings/settings_readers.h"
#include "map/data/limiting_zone_model.h"
#include "map/data/map_project_file.h"
#include "map/data/submap_model.h"
#include "map/files/load_map_items.h"
#include "support/temp_folder.h"
#include "tests/map/data/map_site.h"

namespace vz {
namespace {

// Devices as the saver asks for them: a modem at 1, stationary beacons, one mobile beacon.
struct site_devices : map_file_devices {
  std::map<uint8_t, map_file_device> list;
  std::map<uint8_t, double> threshold;
  std::vector<map_file_device> devices() override {
    std::vector<map_file_device> out;
    for (auto& [a, d] : list) out.push_back(d);
    return out;
  }
  bool device0_is_beacon() override { return false; }
  std::optional<uint8_t> device0_address() override { return 1; }
  bool device0_stream_virtual() override { return false; }
  bool settings_known(uint8_t, map_key_block) override { return true; }
  std::optional<double> value(uint8_t a, std::string_view key) override {
    if (key == "Rovik_mode") return a == 9 ? 1 : 0;
    if (key == "Minimum_threshold" && threshold.count(a)) return threshold[a];
    return std::nullopt;
  }
  std::string text(uint8_t, std::string_view) override { return {}; }
  bool set_value(uint8_t a, std::string_view key, double v) override {
    if (key == "Minimum_threshold") threshold[a] = v;
    return list.count(a) != 0;
  }
  bool item_position(uint8_t, tvector_3d& out) override {
    out = {1, 2, 3};
    return true;
  }
  void move_item(uint8_t, const tvector_3d&) override {}
  std::vector<uint8_t> no_service_submaps(uint8_t) override { return {}; }
  void set_no_service_submaps(uint8_t, const std::vector<uint8_t>&) override {}
};

class maps_combine_test : public ::testing::Test {
 protected:
  void SetUp() override {
    reset();
    map_saver().set_devices(&devices);
  }
  void TearDown() override {
    reset();
    map_saver().set_devices(nullptr);
  }
  static void reset() {
    main_submaps().clear(true);
    main_submaps().set_map_frozen_flag(false);
    zones_list().clear();
  }
  std::string save(const std::string& name) {
    const std::string path = folder.file(name);
    std::ofstream(path, std::ios::binary) << map_saver().map_text(false);
    return path;
  }
  // The shared site: submaps 0, 2 and 4 over beacons 2 to 7, the mobile beacon 9.
  std::string site_file() {
    devices.list.clear();
    devices.list[1] = {1, false, true};
    for (uint8_t a = 2; a <= 7; ++a) devices.list[a] = {a, true, false}, devices.threshold[a] = 40 + a;
    devices.list[9] = {9, true, false};
    build_site_submaps_and_zones();
    const std::string path = save("site.ini");
    reset();
    return path;
  }
  // A second building: submaps 0 and 1 over beacons 20 to 23.
  std::string annex_file() {
    devices.list.clear();
    devices.list[1] = {1, false, true};
    for (uint8_t a = 20; a <= 23; ++a) devices.list[a] = {a, true, false}, devices.threshold[a] = a;
    for (int k = 0; k < 2; ++k) {
      tsubmap* s = main_submaps().add_submap(k, false);
      s->add_beacon(uint8_t(20 + 2 * k));
      s->add_beacon(uint8_t(21 + 2 * k));
      s->settings.x_shift = float(100 + k);
    }
    const std::string path = save("annex.ini");
    reset();
    return path;
  }

  testsupport::temp_folder folder;
  site_devices devices;
};

TEST_F(maps_combine_test, two_saved_maps_combine_into_one_the_reader_takes_back) {
  tmap_edit_file_items items;
  std::string error;
  ASSERT_TRUE(items.add_file(site_file(), &error)) << error;
  ASSERT_TRUE(items.add_file(annex_file(), &error)) << error;
  items.assign_to_map(0, 0);
  items.assign_to_map(1, 1);
  items.renumber_submaps(1, 5);
  items.files[0].maps[0].channel = 7;
  // Submap 2 of the site is left out: beacons 2 and 5 belong to no other chosen submap.
  items.files[0].submaps[1].selected = false;
  const std::string out = folder.file("combined.ini");
  ASSERT_TRUE(items.save_combined_file(out, false, &error)) << error;

  const tlstring_inifile ini(out);
  EXPECT_EQ(map_saver().check_load_sections(ini), "");
  tload_map_items summary;
  read_map_summary(out, summary, true);
  std::vector<std::pair<int, int>> maps;
  for (const auto& m : summary.maps) maps.emplace_back(m.number, m.channel);
  EXPECT_EQ(maps, (std::vector<std::pair<int, int>>{{0, 7}, {1, 0}}));
  struct seen {
    int number, map;
    std::array<uint8_t, 4> members;
    bool operator==(const seen&) const = default;
  };
  std::vector<seen> submaps;
  for (const auto& s : summary.submaps) submaps.push_back({s.number, s.map_id, s.members});
  const std::vector<seen> expected = {{0, 0, {2, 3, 4, 5}}, {4, 0, {6, 7, 0, 0}}, {5, 1, {20, 21, 0, 0}},
                                      {6, 1, {22, 23, 0, 0}}};
  EXPECT_EQ(submaps, expected);
  std::vector<int> beacons;
  for (const auto& b : summary.beacons) beacons.push_back(b.address);
  EXPECT_EQ(beacons, (std::vector<int>{2, 3, 4, 5, 6, 7, 20, 21, 22, 23}));

  // The program's own load takes the sections copied from both files.
  devices.list.clear();
  for (uint8_t a : {1, 2, 3, 4, 5, 6, 7, 20, 21, 22, 23}) devices.list[a] = {a, a != 1, a == 1};
  devices.threshold.clear();
  ASSERT_TRUE(map_saver().load_map_file(out, false));
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < main_submaps().count(); ++i) ids.push_back(main_submaps().at(i)->id());
  EXPECT_EQ(ids, (std::vector<int32_t>{0, 4, 5, 6}));
  EXPECT_FLOAT_EQ(main_submaps().find_submap(6)->settings.x_shift, 101);
  EXPECT_FLOAT_EQ(main_submaps().find_submap(0)->settings.x_shift, 3.25);
  EXPECT_EQ(devices.threshold[21], 21);
  EXPECT_EQ(devices.threshold[7], 47);
  EXPECT_EQ(zones_list().count(), 3) << "the first file's zones come with its header";
}

// A beacon of a left-out submap only is dropped; one in no submap of the listed files (a
// mobile beacon) is copied only while "Copy roviks" is ticked.
TEST_F(maps_combine_test, beacons_follow_the_chosen_submaps_and_the_roviks_choice) {
  tmap_edit_file_items items;
  ASSERT_TRUE(items.add_file(site_file(), nullptr));
  items.files[0].submaps[2].selected = false;  // submap 4: beacons 6, 7 (also in submap 2)
  items.files[0].submaps[1].selected = false;  // submap 2: 3, 6, 7, 4
  const struct {
    bool copy_roviks;
    std::vector<std::string> present, absent;
  } cases[] = {
      {true, {"[beacon 2]", "[beacon 5]", "[beacon 9]"}, {"[beacon 6]", "[beacon 7]", "beacon6= 1"}},
      {false, {"[beacon 2]", "[beacon 3]"}, {"[beacon 9]", "[beacon 6]"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.copy_roviks);
    std::string text;
    ASSERT_TRUE(items.combined_text(c.copy_roviks, text, nullptr));
    for (const auto& s : c.present) EXPECT_NE(text.find(s), std::string::npos) << s;
    for (const auto& s : c.absent) EXPECT_EQ(text.find(s), std::string::npos) << s;
  }
}

TEST_F(maps_combine_test, renumbering_assigning_and_the_rows_shown) {
  tmap_edit_file_items items;
  ASSERT_TRUE(items.add_file(annex_file(), nullptr));
  items.assign_to_map(0, 1);
  items.renumber_submaps(0, 3);
  ASSERT_EQ(items.submap_rows.size(), 2u);
  EXPECT_EQ(items.submap_row_text(items.submap_rows[0]), "Submap 03, map 01  , n20, n21");
  ASSERT_EQ(items.map_rows.size(), 1u);
  EXPECT_EQ(items.map_row_text(items.map_rows[0]), "Map 01, radio 0");

  // A map entry that exists keeps its channel and choice when the file is assigned to it.
  items.files[0].maps[0].channel = 12;
  items.files[0].maps[0].selected = false;
  items.assign_to_map(0, 1);
  EXPECT_EQ(items.files[0].maps.size(), 1u);
  EXPECT_EQ(items.files[0].maps[0].channel, 12);
  EXPECT_FALSE(items.files[0].maps[0].selected);

  const struct {
    int32_t start;
    std::vector<int32_t> numbers;
  } cases[] = {{0, {0, 1}}, {250, {250, 251}}, {253, {253, 254}}};
  for (const auto& c : cases) {
    items.renumber_submaps(0, c.start);
    std::vector<int32_t> got;
    for (const auto& s : items.files[0].submaps) got.push_back(s.new_number);
    EXPECT_EQ(got, c.numbers) << c.start;
  }
  // A submap without a map shows no map part.
  tmap_edit_file_items plain;
  ASSERT_TRUE(plain.add_file(folder.file("annex.ini"), nullptr));
  EXPECT_EQ(plain.submap_row_text(plain.submap_rows[1]), "Submap 01  , n22, n23");
}

// Choices that would lose submaps, and inputs that are gone or malformed, are refused with
// their reason and the target is left as it was.
TEST_F(maps_combine_test, refused_choices_write_nothing) {
  const std::string site = site_file(), annex = annex_file();
  const std::string target = folder.file("out.ini");
  const struct {
    const char* name;
    void (*arrange)(tmap_edit_file_items&, const std::string&);
    const char* reason;
  } cases[] = {
      {"numbers above 254", [](tmap_edit_file_items& i, const std::string&) { i.renumber_submaps(1, 254); },
       "Submap number 255 is outside 0 to 254 (annex.ini)"},
      {"two submaps numbered alike", [](tmap_edit_file_items&, const std::string&) {}, "Submap number 0 is chosen twice"},
      {"no file chosen",
       [](tmap_edit_file_items& i, const std::string&) {
         for (auto& f : i.files) f.selected = false;
         i.rebuild_rows();
       },
       "No map file is chosen"},
      {"an input file gone",
       [](tmap_edit_file_items& i, const std::string& annex) {
         i.renumber_submaps(1, 10);
         std::filesystem::rename(annex, annex + ".gone");
       },
       "Cannot read "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(target, std::ios::binary) << "old";
    if (std::filesystem::exists(annex + ".gone")) std::filesystem::rename(annex + ".gone", annex);
    tmap_edit_file_items items;
    ASSERT_TRUE(items.add_file(site, nullptr));
    ASSERT_TRUE(items.add_file(annex, nullptr));
    c.arrange(items, annex);
    std::string error;
    EXPECT_FALSE(items.save_combined_file(target, true, &error));
    EXPECT_EQ(error.substr(0, std::string(c.reason).size()), c.reason);
    EXPECT_EQ(testsupport::read_file(target), "old");
  }

  // A file whose sections are malformed, or that is missing, is not added.
  const std::string bad = folder.file("bad.ini");
  std::ofstream(bad, std::ios::binary) << "[devices]\r\nbeacon5= five\r\n[submaps]\r\nsubmap0= 1\r\n";
  tmap_edit_file_items items;
  std::string error;
  EXPECT_FALSE(items.add_file(bad, &error));
  EXPECT_NE(error.find("beacon5"), std::string::npos) << error;
  EXPECT_FALSE(items.add_file(folder.file("none.ini"), &error));
  EXPECT_EQ(error, "File not found: " + folder.file("none.ini"));
  EXPECT_TRUE(items.files.empty());
}

// The combined file is read as its inputs were: lines the readers place in no section, or
// in the section before a heading that lacks its bracket, stay out of or in that section.
TEST_F(maps_combine_test, lines_outside_sections_keep_their_place_in_the_combined_file) {
  const std::string site = testsupport::read_file(site_file());
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = site;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"a key before the first section", "beacon200= 1\r\nbeacon201= two\r\n" + site},
      {"a submap heading without its bracket", replaced("[submap 0]", "[submap 0x")},
      {"a beacon heading without its bracket", replaced("[beacon 6]", "[beacon 6")},
      {"a heading of another section after the submap's", replaced("[submap 0]", "[submap 0[devices]")},
      {"a submap number written with a leading zero", replaced("[submap 0]", "[submap 00]")},
      {"a line end of CR alone", replaced("[submap 4]\r\n", "[submap 4]\r")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = folder.file("odd.ini"), target = folder.file("out.ini");
    std::ofstream(source, std::ios::binary) << c.text;
    tmap_edit_file_items items;
    std::string error;
    if (!items.add_file(source, &error) || !items.save_combined_file(target, true, &error)) {
      ADD_FAILURE() << error;
      continue;
    }
    tload_map_items before, after;
    read_map_summary(source, before, true);
    read_map_summary(target, after, true);
    EXPECT_EQ(after.submaps.size(), before.submaps.size());
    for (size_t i = 0; i < std::min(before.submaps.size(), after.submaps.size()); ++i) {
      EXPECT_EQ(after.submaps[i].number, before.submaps[i].number);
      EXPECT_EQ(after.submaps[i].members, before.submaps[i].members) << "submap " << int(before.submaps[i].number);
    }
    for (const auto& b : after.beacons) EXPECT_LT(b.address, 200) << "a key from outside any section";
  }
}

}  // namespace
}  // namespace vz
