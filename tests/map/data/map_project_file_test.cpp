/*
 * Runs the map saver on in-memory devices, submaps, zones and floors, and checks the files it
 * writes and what it takes from them. The fixture plugs in a key-value device list, a recorder for
 * logs and dialog answers, and a fresh floors list. The saver, submaps and zones are reached
 * through global accessors and outlive a test, so they are emptied before and after it and the
 * plugged-in pointers are withdrawn. Tests either save and read back real files, or load text from
 * memory, altered or hand-written.
 */
#include "map/data/map_project_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "base/settings/settings_readers.h"
#include "base/util/data_folders.h"
#include "map/data/floors_model.h"
#include "map/data/limiting_zone_model.h"
#include "map/data/submap_model.h"
#include "map/layers/floor_plan_layer.h"
#include "tests/map/data/floors_fixture.h"
#include "tests/map/data/map_site.h"

namespace vz {
namespace {

// A device list held as key values, the way the wiring answers from the records' rows.
struct fake_devices : map_file_devices {
  struct device {
    map_file_device facts;
    // The std::less<> comparator lets find() take a string_view directly, without building a
    // string for the lookup.
    std::map<std::string, double, std::less<>> keys;
    std::map<std::string, std::string, std::less<>> texts;
    std::optional<tvector_3d> item;
    std::vector<uint8_t> no_service;
    // False stands for a device whose settings have not arrived. Just settings_known() reports it;
    // value() still answers from keys, so the saver has to ask settings_known() itself to leave
    // the blocks out.
    bool known = true;
  };
  // Ordered by address, so devices() lists them in ascending order whatever the order of adding.
  std::map<uint8_t, device> list;
  uint8_t device0 = 1;
  bool d0_beacon = false;

  // The returned reference stays valid while more devices are added, because a std::map does not
  // move its elements. Adding an address again renews its facts and keeps its keys.
  device& add(uint8_t a, bool beacon) {
    device& d = list[a];
    d.facts = {a, beacon, !beacon};
    return d;
  }
  std::vector<map_file_device> devices() override {
    std::vector<map_file_device> out;
    for (auto& [a, d] : list) out.push_back(d.facts);
    return out;
  }
  bool device0_is_beacon() override { return d0_beacon; }
  std::optional<uint8_t> device0_address() override { return device0; }
  bool device0_stream_virtual() override { return false; }
  // Gives the same answer for any block of keys; a device is known as a whole or not at all.
  bool settings_known(uint8_t a, map_key_block) override { return list.count(a) && list[a].known; }
  // An unknown device or key gives nullopt, which keeps a missing value apart from a stored 0.
  // text() has no such difference: there a missing entry reads as an empty string.
  std::optional<double> value(uint8_t a, std::string_view key) override {
    auto d = list.find(a);
    if (d == list.end()) return std::nullopt;
    auto k = d->second.keys.find(key);
    if (k == d->second.keys.end()) return std::nullopt;
    return k->second;
  }
  std::string text(uint8_t a, std::string_view key) override {
    auto d = list.find(a);
    if (d == list.end()) return {};
    auto k = d->second.texts.find(key);
    return k == d->second.texts.end() ? std::string() : k->second;
  }
  // Creates the key when it is new, so after a load the keys present show exactly what the file
  // delivered. An address outside the list is refused and not added.
  bool set_value(uint8_t a, std::string_view key, double v) override {
    auto d = list.find(a);
    if (d == list.end()) return false;
    d->second.keys[std::string(key)] = v;
    return true;
  }
  bool item_position(uint8_t a, tvector_3d& out) override {
    auto d = list.find(a);
    if (d == list.end()) return false;
    // Asking for a position creates one at the origin, and it stays: a device without an item has
    // one after the first query.
    if (!d->second.item) d->second.item = tvector_3d{};
    out = *d->second.item;
    return true;
  }
  void move_item(uint8_t a, const tvector_3d& to) override {
    if (auto d = list.find(a); d != list.end()) d->second.item = to;
  }
  std::vector<uint8_t> no_service_submaps(uint8_t a) override { return list[a].no_service; }
  void set_no_service_submaps(uint8_t a, const std::vector<uint8_t>& s) override { list[a].no_service = s; }
};

struct recording_links : map_saver_links_stand_in {
  std::vector<std::string> journal_lines, refusals, loads;
  std::vector<std::pair<std::string, bool>> states;
  int map_links = 0;
  std::vector<map_floorplan_link> floorplan_links;
  // By default the guard is off, the modem is confirmed, the file dialog is cancelled (no chosen
  // name) and overwriting is declined. A test must set a name before an operator's save can write
  // anything.
  bool guard = false, confirmed = true;
  std::optional<std::string> chosen;
  bool overwrite = false;
  std::optional<std::string> choose_save_file(const std::string&, const std::string&) override { return chosen; }
  bool confirm_overwrite(const std::string&) override { return overwrite; }
  bool main_modem_confirmed() override { return confirmed; }
  bool identity_guard_on() override { return guard; }
  void journal(const std::string& l) override { journal_lines.push_back(l); }
  void log_map_file_link() override { ++map_links; }
  void log_floorplan_link(const map_floorplan_link& l) override { floorplan_links.push_back(l); }
  void record_map_state(const std::string& f, bool r) override { states.emplace_back(f, r); }
  void record_map_load(const std::string& f) override { loads.push_back(f); }
  void report_refusal(const std::string& t) override { refusals.push_back(t); }
};

// Reads in binary mode so that the "\r\n" line ends reach the test unchanged on each platform.
std::string read_text(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class map_project_file_test : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_all();
    map_saver().set_devices(&devices_);
    map_saver().set_links(&links_);
    map_saver().set_map_folder(folder_);
    use_floors();
  }
  void TearDown() override {
    // The floor plans are released while the floors list still exists. The saver outlives the
    // fixture, so its pointers to the fixture's members are taken back before those members are
    // destroyed.
    reset_all();
    floors_->free_floorplans();
    map_saver().set_devices(nullptr);
    map_saver().set_links(nullptr);
    map_saver().set_floors(nullptr);
  }
  static void reset_all() {
    main_submaps().clear(true);
    // The frozen flag of the map is reset by its own call, so that no test starts from a map
    // another one froze.
    main_submaps().set_map_frozen_flag(false);
    zones_list().clear();
  }

  // A fresh floors list (as the program starts with) for the file to write or read.
  void use_floors() {
    // The list is null on the first call and after a test has moved it away, so there may be
    // nothing to release.
    if (floors_) floors_->free_floorplans();
    floors_ = std::make_unique<tfloors>();
    floors_->set_host(&floors_host_);
    // The link is bound to this floors object, so a new list needs a new link, and the saver must
    // be given it before its next use.
    floors_link_ = std::make_unique<floors_file_link>(*floors_);
    map_saver().set_floors(floors_link_.get());
  }

  // A modem, six stationary beacons and a mobile beacon; the site's submaps and zones; two
  // floors with floor plans, floors moved and hidden.
  void build_site() {
    auto& modem = devices_.add(1, false);
    modem.keys = {{"FW_Version_major", 7}, {"FW_Version_minor", 12}, {"Channel", 3}, {"Radio_base_frequency", 868.35},
                  {"Max_deviation_for_case", 25}, {"Long_time_sleep", 1}, {"Spot_filter_max_distance", 2.5},
                  {"Measurement_mode", 2}, {"COMM_UART_speed", 4}, {"Axis_beacon1", 2}};
    modem.texts = {{"Unique_device_ID", "A1B2C3"}};
    const double xs[] = {0, 10, 10, 0, 20, 20};
    const double ys[] = {0, 0, 8, 8, 0, 8};
    for (uint8_t i = 0; i < 6; ++i) {
      auto& b = devices_.add(uint8_t(2 + i), true);
      b.item = tvector_3d{xs[i], ys[i], 2.5};
      // The thresholds run from 40 for beacon 2 to 45 for beacon 7, so settings mixed up between
      // beacons would show.
      b.keys = {{"Rovik_mode", 0}, {"Minimum_threshold", 40 + i}, {"US_Frequency", 31}, {"US_Min_speed_of_raise", 0.2},
                {"Pair_Base_of_the_pair", 124}, {"COMM_Streaming_dest", 1}, {"Approach_control_beacon", 1}};
    }
    // The mobile beacon gets no position, a height of its own and two submaps without service.
    auto& rovik = devices_.add(9, true);
    rovik.keys = {{"Rovik_mode", 1}, {"Rovik_Height", 1.85}};
    rovik.no_service = {3, 17};
    devices_.list[4].known = false;  // identification still pending: no settings blocks

    build_site_submaps_and_zones();

    floors_->set_show_all(true);
    floors_->floor(1)->set_base_level(-2500);
    floors_->floor(1)->set_height(2400);
    floors_->floor(12)->set_visible(false);
    const double placements[2][3] = {{-3.5, 7.25, 42.5}, {10, -1.125, 18}};
    for (int k = 0; k < 2; ++k) {
      // The plans go to floors 2 + 3 * 0 = 2 and 2 + 3 * 1 = 5, leaving floors without a plan
      // between and around them.
      tfloorplan_item& plan = floors_->floor(2 + 3 * k)->plan();
      ASSERT_TRUE(plan.load_image(testsupport::floor_picture("site" + std::to_string(k) + ".png", 60 + 10 * k, 30)));
      // The shifts and scales need at most three decimals, as many as the file writes, so they
      // lose nothing in the text.
      plan.layer()->shift_x_m = placements[k][0];
      plan.layer()->shift_y_m = placements[k][1];
      plan.layer()->pixels_per_m = placements[k][2];
    }
  }

  fake_devices devices_;
  recording_links links_;
  std::string folder_ = maps_folder();
  testsupport::floors_host floors_host_;
  std::unique_ptr<tfloors> floors_;
  // Declared after floors_, so it is destroyed before the list it refers to.
  std::unique_ptr<floors_file_link> floors_link_;
};

TEST_F(map_project_file_test, a_realistic_map_reads_back_as_it_was_written) {
  build_site();
  const std::string path = map_saver().save_map(false, "site", 0);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(map_saver().last_map_file(), path);
  EXPECT_EQ(links_.map_links, 1);

  // Keep what was written, then empty everything the read fills.
  fake_devices before = devices_;
  // A plain copy of a submap's content. It has to hold values and not pointers, since the submaps
  // are cleared before the comparison.
  struct submap_view {
    int32_t id;
    std::vector<uint8_t> members, nearby, start;
    std::vector<std::vector<std::pair<uint8_t, int32_t>>> distances;
    std::vector<double> heights;
    tsubmap_settings st;
    bool mirror, sleeping, owner;
    tvector_3d_array area;
  };
  // Used once before the reset and once after the load, so both sides are collected and sorted in
  // the same way.
  auto views = [] {
    std::vector<submap_view> out;
    for (int32_t i = 0; i < main_submaps().count(); ++i) {
      const tsubmap& s = *main_submaps().at(i);
      submap_view v{s.id(), {}, s.nearby(), {s.starting_beacons.begin(), s.starting_beacons.end()}, {}, {},
                    s.settings, s.mirror, s.sleeping, s.service_area_owner_user, s.service_area};
      // The file lists members by address.
      std::vector<tsubmap_member> members = s.members();
      std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.address < b.address; });
      for (const tsubmap_member& m : members) {
        v.members.push_back(m.address);
        v.heights.push_back(m.position.z);
        std::vector<std::pair<uint8_t, int32_t>> d;
        // An entry of a beacon for itself is skipped and the rest are sorted, so the comparison
        // does not depend on the order in which the distances are held.
        for (const tsubmap_distance& f : m.frozen_distances)
          if (f.other != m.address) d.emplace_back(f.other, f.distance_mm);
        std::sort(d.begin(), d.end());
        v.distances.push_back(d);
      }
      out.push_back(v);
    }
    return out;
  };
  const std::vector<submap_view> written = views();
  std::vector<std::tuple<int32_t, uint8_t, tvector_3d_array>> zones_before;
  for (int32_t i = 0; i < zones_list().count(); ++i)
    zones_before.emplace_back(zones_list().zone_at(i)->id, zones_list().zone_at(i)->get_flags(),
                              zones_list().zone_at(i)->polygon);

  reset_all();
  for (auto& [a, d] : devices_.list) {
    // All keys but a non-zero Rovik_mode are wiped. Whatever else is found after the load must
    // therefore have come from the file.
    const bool rovik = d.keys.count("Rovik_mode") && d.keys["Rovik_mode"] != 0;
    d.keys.clear();
    if (rovik) d.keys["Rovik_mode"] = 1;
    d.item.reset();
    d.no_service.clear();
  }

  // The CSV log links each floor plan of the saved map (its line 2).
  ASSERT_EQ(links_.floorplan_links.size(), 2u);
  EXPECT_EQ(links_.floorplan_links[1].floor, 5);
  EXPECT_EQ(links_.floorplan_links[1].file, floorplans_folder() + "site1.png");
  EXPECT_FLOAT_EQ(links_.floorplan_links[1].shift_y, -1.125f);
  EXPECT_FLOAT_EQ(links_.floorplan_links[1].scale, 18);
  // Keeps the saved floors for comparison. The move leaves floors_ null, so use_floors() builds a
  // new list without releasing these plans.
  std::unique_ptr<tfloors> floors_before = std::move(floors_);
  use_floors();

  ASSERT_TRUE(map_saver().load_map_file(path, false));
  EXPECT_TRUE(map_saver().refusals().empty());
  // reset_all() cleared this flag, so the load must have set it.
  EXPECT_TRUE(main_submaps().map_frozen());

  EXPECT_TRUE(floors_->show_all());
  for (int id = 1; id <= 16; ++id) {
    SCOPED_TRACE("floor " + std::to_string(id));
    const tfloor& was = *floors_before->floor(id);
    const tfloor& now = *floors_->floor(id);
    EXPECT_EQ(now.base_level(), was.base_level());
    EXPECT_EQ(now.height(), was.height());
    EXPECT_EQ(now.visible(), was.visible());
    ASSERT_EQ(now.plan().loaded(), was.plan().loaded());
    // A floor without a plan has been compared in full by now; what follows needs a loaded plan
    // and its layer.
    if (!was.plan().loaded()) continue;
    EXPECT_EQ(now.plan().file(), was.plan().file());
    EXPECT_EQ(now.plan().version, was.plan().version);
    EXPECT_EQ(now.plan().layer()->picture_width(), was.plan().layer()->picture_width());
    // The tolerance is half a unit of the third decimal, the last one written to the file.
    EXPECT_NEAR(now.plan().layer()->shift_x_m, was.plan().layer()->shift_x_m, 5e-4);
    EXPECT_NEAR(now.plan().layer()->shift_y_m, was.plan().layer()->shift_y_m, 5e-4);
    EXPECT_NEAR(now.plan().layer()->pixels_per_m, was.plan().layer()->pixels_per_m, 5e-4);
  }
  // Each floor's last floor-plan file now holds what the map brought.
  tfloors restarted;
  // A second list plays the next program start. It first schedules the remembered files and then
  // loads them; floor 5 must come back with the shift of 10 m that the map brought.
  restarted.set_host(&floors_host_);
  restarted.schedule_last_files();
  restarted.load_pending_files();
  ASSERT_TRUE(restarted.floor(5)->plan().loaded());
  EXPECT_DOUBLE_EQ(restarted.floor(5)->plan().layer()->shift_x_m, 10);
  restarted.free_floorplans();
  floors_before->free_floorplans();
  // One load is recorded, and under the path of the file itself.
  EXPECT_EQ(links_.loads, std::vector<std::string>{path});

  const std::vector<submap_view> read = views();
  // This has to be fatal: the loop indexes both lists by the same number.
  ASSERT_EQ(read.size(), written.size());
  for (size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE("submap " + std::to_string(written[i].id));
    EXPECT_EQ(read[i].id, written[i].id);
    EXPECT_EQ(read[i].members, written[i].members);
    EXPECT_EQ(read[i].nearby, written[i].nearby);
    EXPECT_EQ(read[i].start, written[i].start);
    EXPECT_EQ(read[i].distances, written[i].distances);
    EXPECT_EQ(read[i].heights, written[i].heights);
    EXPECT_FLOAT_EQ(read[i].st.x_shift, written[i].st.x_shift);
    EXPECT_FLOAT_EQ(read[i].st.y_shift, written[i].st.y_shift);
    EXPECT_EQ(read[i].st.rotation_centideg, written[i].st.rotation_centideg);
    EXPECT_EQ(read[i].st.max_range, written[i].st.max_range);
    EXPECT_FLOAT_EQ(read[i].st.zone_top, written[i].st.zone_top);
    EXPECT_FLOAT_EQ(read[i].st.zone_bottom, written[i].st.zone_bottom);
    EXPECT_EQ(read[i].mirror, written[i].mirror);
    EXPECT_EQ(read[i].sleeping, written[i].sleeping);
    EXPECT_EQ(read[i].owner, written[i].owner);
    ASSERT_EQ(read[i].area.size(), written[i].area.size());
    for (size_t j = 0; j < read[i].area.size(); ++j) {
      EXPECT_DOUBLE_EQ(read[i].area[j].x, written[i].area[j].x);
      EXPECT_DOUBLE_EQ(read[i].area[j].y, written[i].area[j].y);
    }
    EXPECT_TRUE(main_submaps().at(int32_t(i))->frozen());
  }

  // Compared in list order, so the zones must return in the sequence in which they were written,
  // not merely as the same set.
  ASSERT_EQ(zones_list().count(), int32_t(zones_before.size()));
  for (int32_t i = 0; i < zones_list().count(); ++i) {
    const tlimiting_zone& z = *zones_list().zone_at(i);
    EXPECT_EQ(z.id, std::get<0>(zones_before[size_t(i)]));
    EXPECT_EQ(z.get_flags(), std::get<1>(zones_before[size_t(i)]));
    ASSERT_EQ(z.polygon.size(), std::get<2>(zones_before[size_t(i)]).size());
    for (size_t j = 0; j < z.polygon.size(); ++j) {
      EXPECT_DOUBLE_EQ(z.polygon[j].x, std::get<2>(zones_before[size_t(i)])[j].x);
      EXPECT_DOUBLE_EQ(z.polygon[j].y, std::get<2>(zones_before[size_t(i)])[j].y);
    }
    EXPECT_NE(z.upload_time, 0) << "a read zone goes to the modem";
  }

  for (auto& [a, d] : before.list) {
    SCOPED_TRACE("device " + std::to_string(a));
    auto& now = devices_.list[a];
    for (const auto& [key, v] : d.keys) {
      if (key.rfind("FW_", 0) == 0) continue;  // identity is the device's own, never read back
      // The settings of beacon 4 were unknown at the save, so its blocks were left out. Its
      // Rovik_mode and Minimum_threshold are stored outside those blocks and must still come back.
      if (a == 4 && key != "Rovik_mode" && key != "Minimum_threshold") {
        EXPECT_EQ(now.keys.count(key), 0u) << key << ": unknown settings stay untouched";
        continue;
      }
      ASSERT_TRUE(now.keys.count(key)) << key;
      // The values went through decimal text, so a small difference is allowed.
      EXPECT_NEAR(now.keys[key], v, 1e-4) << key;
    }
    // The position of the mobile beacon 9 is left out of the comparison.
    if (d.item && a != 9) {
      ASSERT_TRUE(now.item);
      EXPECT_DOUBLE_EQ(now.item->x, d.item->x);
      EXPECT_DOUBLE_EQ(now.item->y, d.item->y);
      EXPECT_DOUBLE_EQ(now.item->z, d.item->z);
    }
    EXPECT_EQ(now.no_service, d.no_service);
  }
}

TEST_F(map_project_file_test, the_file_keeps_its_layout_rules) {
  build_site();
  // Index 2 in the list is the submap with id 4. Beacon 6 gets the distances 0 and -1000 to beacon
  // 7, and beacon 7 loses its own, so no usable value is left in either direction.
  main_submaps().at(2)->find_beacon(6)->frozen_distances = {{7, 0, 0, false}, {7, -1000, 0, false}};
  main_submaps().at(2)->find_beacon(7)->frozen_distances.clear();
  devices_.list[1].keys["Spot_filter_max_distance"] = 12.3456789;
  const std::string text = map_saver().map_text(false);

  const std::string submap4 = text.substr(text.find("[submap 4]"));
  EXPECT_EQ(submap4.find("Dist_beacon6_7"), std::string::npos) << "no distance of 0 or less";
  EXPECT_NE(submap4.find("Heights of the beacons in submap\r\nHeight_beacon6= 2.500\r\nHeight_beacon7= 2.500\r\n"
                         "Nearby_submaps_num= 0\r\n"),
            std::string::npos)
      << "no blank line before a count of 0";
  // The value 12.3456789 set above is written with one decimal.
  EXPECT_NE(text.find("Spot_filter_max_distance= 12.3\r\n"), std::string::npos);
  EXPECT_NE(text.find("Service_area_num_points= 3\r\nService_area_owner_user= 1\r\n"), std::string::npos);
  EXPECT_NE(text.find("[beacon 4]"), std::string::npos);
  // The search is limited to 2000 characters from the section's start, so that a match far down
  // the file does not count for beacon 4.
  const std::string beacon4 = text.substr(text.find("[beacon 4]"), 2000);
  EXPECT_NE(beacon4.find("Radio_settings_available= 0\r\n"), std::string::npos);
  EXPECT_NE(beacon4.find("US_settings_available= 0\r\n"), std::string::npos);
  EXPECT_NE(beacon4.find("COMM_settings_available= 0\r\n"), std::string::npos);
  const std::string rovik = text.substr(text.find("[beacon 9]"), 1200);
  // One key is written for each submap in the list, 3 and 17, with the number in the key's name.
  EXPECT_NE(rovik.find("Rovik_No_Service_Submap3= 1\r\nRovik_No_Service_Submap17= 1\r\n"), std::string::npos);
  // Searching from the modem's section and from beacon 2's section finds the same first place, so
  // the key does not occur between the two.
  EXPECT_EQ(text.find("Approach_control_beacon", text.find("[modem 1]")), text.find("Approach_control_beacon", text.find("[beacon 2]")))
      << "the modem has no approach-control beacon key";
  // Visits each line feed and requires a carriage return just before it.
  for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; ++at) ASSERT_EQ(text[at - 1], '\r');

  // With a beacon on the main port the file ends after its own section.
  devices_.d0_beacon = true;
  devices_.device0 = 3;
  const std::string alone = map_saver().map_text(false);
  EXPECT_NE(alone.find("[beacon 3]"), std::string::npos);
  // The floors are still written in this case; it is the modem, the submaps and the other beacons
  // that are absent.
  EXPECT_NE(alone.find("[floors]"), std::string::npos);
  for (const char* absent : {"[modem", "[submaps]", "[submap ", "[beacon 2]"})
    EXPECT_EQ(alone.find(absent), std::string::npos) << absent;
}

TEST_F(map_project_file_test, saves_name_their_files_and_guard_automatic_ones) {
  build_site();
  // Two automatic saves within a minute write one file, the second time over the first.
  const std::string a = map_saver().save_map(false, "", 0);
  const std::string b = map_saver().save_map(false, "", 0);
  ASSERT_FALSE(a.empty());
  // The minute may change between the two saves, so the names are not required to match. When they
  // do, the file name must end in "_autosave.ini", which is 13 characters long.
  if (a == b) {
    EXPECT_EQ(std::filesystem::path(a).filename().string().find("_autosave.ini") + 13, std::filesystem::path(a).filename().string().size());
  }

  struct case_t {
    const char* name;
    bool written;
  } cases[] = {{"virtual_pen_backup", true}, {"../outside", false}, {"a/b", false}, {"..", false}, {"tab\there", false}};
  // A plain name is accepted. One with a path separator, a name of two dots and one with a control
  // character are refused, and a refused save returns an empty path.
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string p = map_saver().save_map(false, c.name, 0);
    EXPECT_EQ(!p.empty(), c.written);
    if (!p.empty()) {
      // The folder ends in a separator, so its parent_path() is the folder without it, the same
      // form as the parent of a file inside.
      EXPECT_EQ(std::filesystem::path(p).parent_path(), std::filesystem::path(folder_).parent_path());
    }
  }

  // The guard skips automatic saves only, with its journal line.
  links_.guard = true;
  // The guard acts here because both hold: it is switched on and the modem is not confirmed.
  links_.confirmed = false;
  EXPECT_TRUE(map_saver().save_map(false, "", 0).empty());
  ASSERT_FALSE(links_.journal_lines.empty());
  EXPECT_EQ(links_.journal_lines.back(),
            "AUTOSAVE skipped: the bound unit is not the confirmed main modem (identity guard)");
  // The guard is still on, but a save that is given a name is no automatic one and goes through.
  EXPECT_FALSE(map_saver().save_map(false, "virtual_pen_backup", 0).empty());

  // The operator's save: a name without a dot gets ".ini"; an existing file is kept on No.
  links_.chosen = folder_ + "mine";
  const std::string mine = map_saver().save_map(true, "", 0);
  EXPECT_EQ(mine, folder_ + "mine.ini");
  const int links_before = links_.map_links;
  links_.chosen = mine;
  // The file exists from the save before and the overwrite answer is still No, so nothing is
  // written and the path is empty.
  EXPECT_TRUE(map_saver().save_map(true, "", 0).empty());
  links_.overwrite = true;
  EXPECT_EQ(map_saver().save_map(true, "", kSaveNoLogLinks), mine);
  EXPECT_EQ(links_.map_links, links_before) << "flag 8 writes no log links";
  // No chosen name means the operator cancelled the dialog; that also returns an empty path.
  links_.chosen.reset();
  EXPECT_TRUE(map_saver().save_map(true, "", 0).empty());
}

TEST_F(map_project_file_test, a_snapshot_takes_the_table_distances_and_a_switch_keeps_the_file_frozen_flags) {
  build_site();
  // Index 1 is submap 2. It is unfrozen before the snapshot so that the file records a state an
  // ordinary load would not keep.
  main_submaps().at(1)->set_frozen(false);
  const std::string snap = map_saver().save_state_snapshot(true);
  ASSERT_FALSE(snap.empty());
  ASSERT_EQ(links_.states.size(), 1u);
  EXPECT_EQ(links_.states[0], std::make_pair(snap, true));
  EXPECT_NE(snap.find("map_state_"), std::string::npos);
  const std::string text = read_text(snap);
  // The distance table holds nothing: every distance is -1 m and none is written.
  EXPECT_EQ(text.find("Dist_beacon"), std::string::npos);
  EXPECT_EQ(text.find("Submaps settings"), std::string::npos);

  // Both values are now changed away from the snapshot, frozen to true and the shift to 99, so
  // finding false and 3.25 afterwards proves that they were read from the file.
  main_submaps().at(1)->set_frozen(true);
  main_submaps().at(0)->settings.x_shift = 99;
  ASSERT_TRUE(map_saver().switch_to_map_state(snap, false));
  EXPECT_FALSE(main_submaps().find_submap(2)->frozen()) << "a recorded state keeps the file's frozen flag";
  EXPECT_FLOAT_EQ(main_submaps().find_submap(0)->settings.x_shift, 3.25f);
  EXPECT_TRUE(links_.loads.empty()) << "a state switch is no load";
  // A file that is not there gives false.
  EXPECT_FALSE(map_saver().switch_to_map_state(snap + ".missing", false));
}

TEST_F(map_project_file_test, malformed_sections_are_refused_and_leave_the_rest) {
  build_site();
  const std::string good = map_saver().map_text(false);
  struct case_t {
    const char* what;
    std::string from, to;
    const char* reason;
  } cases[] = {
      {"zone point", "zone1_point0_x= -2.500", "zone1_point0_x= abc", "zone1_point0_x \"abc\" is no number"},
      {"repeated zone id", "zone2_id= 8", "zone2_id= 0", "id 0 repeats an earlier zone"},
      {"submap shift", "Submap_X_shift= 4.25", "Submap_X_shift= 1.2.3", "submap 2: Submap_X_shift"},
      {"submap member", "[submap 4]\r\n; List of beacons in the submap\r\nbeacon6= 1", "[submap 4]\r\n; List of beacons in the submap\r\nbeacon6= x",
       "submap 4: beacon6"},
      {"beacon position", "Position_X= 10.000", "Position_X= ten", "beacon 3: Position_X"},
      {"modem key", "Max_deviation_for_case= 25", "Max_deviation_for_case= 2 5", "modem 1: Max_deviation_for_case"},
      {"beacon setting", "COMM_Streaming_dest= 1", "COMM_Streaming_dest= 1x", "beacon 2: COMM_Streaming_dest"},
      {"floor level", "Floor1_BaseLevel= -2500", "Floor1_BaseLevel= low", "floors: Floor1_BaseLevel"},
      {"floor plan", "Floor5_shift_x_m= 10.000", "Floor5_shift_x_m= x1", "floorplan: Floor5_shift_x_m"},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = good;
    // The first match is the one replaced: "Position_X= 10.000" first occurs in beacon 3 and
    // "COMM_Streaming_dest= 1" in beacon 2, which is where the expected reasons point.
    const size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, c.from.size(), c.to);
    // What the map holds before the read.
    reset_all();
    // The values set here occur nowhere in the file: zone 42, positions of -7 and a deviation of
    // 3. One that survives the load shows that its section was refused.
    zones_list().add_zone_with_id(42);
    for (auto& [a, d] : devices_.list) d.item = tvector_3d{-7, -7, 0};
    devices_.list[1].keys["Max_deviation_for_case"] = 3;
    use_floors();

    // The load as a whole still succeeds; a bad section costs that section and produces one
    // refusal.
    ASSERT_TRUE(map_saver().load_map_from(tlstring_inifile::from_text("bad.ini", text), "bad.ini", false));
    ASSERT_EQ(map_saver().refusals().size(), 1u);
    EXPECT_NE(map_saver().refusals()[0].find(c.reason), std::string::npos) << map_saver().refusals()[0];
    EXPECT_EQ(links_.refusals.back().rfind("Map file section refused: ", 0), 0u);

    const std::string w = c.what;
    // The zones are taken together or not at all. One bad point or a repeated id leaves zone 42
    // alone, while a good section replaces it with the three from the file.
    EXPECT_EQ(zones_list().count(), w.find("zone") == 0 || w.find("repeated") == 0 ? 1 : 3);
    // Submaps are refused one by one, so a fault in one still leaves the other two.
    EXPECT_EQ(main_submaps().count(), w.find("submap") == 0 ? 2 : 3);
    EXPECT_DOUBLE_EQ(devices_.list[3].item->x, w == "beacon position" ? -7 : 10);
    // A refused beacon takes nothing of its section, not even what came before the fault.
    EXPECT_DOUBLE_EQ(devices_.list[2].item->x, w == "beacon setting" ? -7 : 0);
    EXPECT_EQ(devices_.list[1].keys["Max_deviation_for_case"], w == "modem key" ? 3 : 25);
    // A fresh list starts at level 0, which remains when the floors section is refused.
    EXPECT_EQ(floors_->floor(1)->base_level(), w == "floor level" ? 0 : -2500);
    // The fault is in the plan of floor 5, yet floor 2 gets no plan either: the floor plans are
    // refused as a whole. A bad floor level, by contrast, does not stop them.
    EXPECT_EQ(floors_->floor(2)->plan().loaded(), w != "floor plan");
  }
  EXPECT_FALSE(map_saver().load_map_file(folder_ + "no_such_map.ini", false));
}

TEST_F(map_project_file_test, reading_follows_the_older_keys_and_the_limits) {
  devices_.add(1, false);
  for (uint8_t a : {2, 3, 4}) devices_.add(a, true);
  // The text has no zones, floors or floor plans, and many keys are missing as well. None of that
  // counts as a fault, so the load must report no refusal.
  const std::string text =
      "[devices]\r\nmodem1= 1\r\nbeacon2= 1\r\nbeacon3= 1\r\nbeacon4= 1\r\n"
      "[beacon 2]\r\nPosition_X= 0.05\r\nPosition_Y= 0\r\nPosition_Z= 1.2\r\nRovik_mode= 0\r\n"
      "[beacon 3]\r\nPosition_X= 4\r\nPosition_Y= 0\r\nPosition_Z= 2.0\r\n"
      "[beacon 4]\r\nPosition_X= 8\r\nPosition_Y= 0\r\nPosition_Z= 1.0\r\n"
      "[submaps]\r\nsubmap5= 1\r\nsubmap6= 1\r\n"
      "[submap 5]\r\nbeacon2= 1\r\nbeacon3= 1\r\nStarting_beacon_0= 3\r\nStarting_beacon_1= 2\r\nMirror= 0\r\n"
      "Submap_X_shift= 0\r\nSubmap_Y_shift= 0\r\nSubmap_is_frozen= 0\r\nService_area_thickness= 2.5\r\n"
      "Height_beacon2= 2.0\r\nHeight_beacon3= 2.0\r\nDist_beacon2_3= 4.0\r\n"
      "Nearby_submaps_num= 9\r\nNearby_submap0= 6\r\nNearby_submap2= 7\r\n"
      "Service_area_num_points= 12\r\n"
      "[submap 6]\r\nbeacon4= 1\r\nSubmap_plane_ex= 0.5\r\nHeight_beacon4= 3.0\r\n";
  ASSERT_TRUE(map_saver().load_map_from(tlstring_inifile::from_text("old.ini", text), "old.ini", false));
  EXPECT_TRUE(map_saver().refusals().empty());
  tsubmap* s5 = main_submaps().find_submap(5);
  ASSERT_TRUE(s5);
  EXPECT_TRUE(s5->frozen()) << "a load freezes every submap";
  // The text has just the older Service_area_thickness of 2.5, which is read as a zone from 0 up
  // to 2.5.
  EXPECT_FLOAT_EQ(s5->settings.zone_top, 2.5f);
  EXPECT_FLOAT_EQ(s5->settings.zone_bottom, 0);
  // The count says 9, but only the entries 0 and 2 are given. They close up to 6 and 7, with no
  // gap for the missing entry between them.
  EXPECT_EQ(s5->nearby(), (std::vector<uint8_t>{6, 7})) << "seven entries at most; missing ones stay empty";
  // A declared count of 12 points is cut to 8.
  EXPECT_EQ(s5->service_area.size(), 8u);
  // Beacon 2 stands at the shift point: it becomes the first start beacon and Mirror flips.
  EXPECT_EQ(s5->starting_beacons[0], 2);
  EXPECT_EQ(s5->starting_beacons[1], 3);
  EXPECT_TRUE(s5->mirror);
  // Heights settle to the highest in a flat submap, never in a tilted one.
  EXPECT_DOUBLE_EQ(s5->find_beacon(2)->position.z, 2.0);
  // The file places beacon 2 at 1.2 m and beacon 3 at 2.0 m; the item of beacon 2 is raised to the
  // higher value.
  EXPECT_DOUBLE_EQ(devices_.list[2].item->z, 2.0);
  EXPECT_EQ(s5->find_beacon(2)->height_source, 1);
  EXPECT_DOUBLE_EQ(main_submaps().find_submap(6)->find_beacon(4)->position.z, 3.0);
  // Submap_plane_ex is 0.5, so the submap is tilted: the member takes its height of 3.0 from the
  // file, but the device stays at 1.0.
  EXPECT_DOUBLE_EQ(devices_.list[4].item->z, 1.0);
  const auto& d2 = s5->find_beacon(2)->frozen_distances;
  ASSERT_EQ(d2.size(), 2u);
  EXPECT_EQ(d2[0].distance_mm, -1000) << "a missing distance";
  // Dist_beacon2_3 is given in metres and held in millimetres, so 4.0 becomes 4000.
  EXPECT_EQ(d2[1].distance_mm, 4000);
}

TEST_F(map_project_file_test, a_map_name_resolves_beside_the_program_then_in_the_maps_folder) {
  std::string shown;
  const std::string missing = "/nowhere/at/all/map_x.ini";
  // Nothing exists at the given path, so its folders are dropped and the bare name is looked for
  // among the maps; the name to show is shortened likewise.
  EXPECT_EQ(map_saver().resolve_map_file(missing, &shown), maps_folder() + "map_x.ini");
  EXPECT_EQ(shown, "map_x.ini");
  // The temporary stream closes at the end of this statement, so the file exists for the next
  // call, which must return the path unchanged.
  std::ofstream(maps_folder() + "here.ini") << "[devices]\r\n";
  EXPECT_EQ(map_saver().resolve_map_file(maps_folder() + "here.ini", &shown), maps_folder() + "here.ini");
  EXPECT_EQ(shown, maps_folder() + "here.ini");
  // Backslashes count as separators here, so only the last part of the path remains and it cannot
  // lead out of the folder.
  EXPECT_EQ(floorplan_path_in_folder("C:\\plans\\..\\..\\secret.png"), floorplans_folder() + "secret.png");
  // Nothing is left after the last separator, so there is no file name and the result is empty. A
  // name with a line break gives the same.
  EXPECT_EQ(floorplan_path_in_folder("../"), "");
  EXPECT_EQ(floorplan_path_in_folder("a\nb.png"), "");
}

}  // namespace
}  // namespace vz

namespace vz {
namespace {

// A save started while another runs (the dialog's message loop) writes nothing; a folder
// that cannot take the file fails the save without leaving it locked.
struct reentering_links : recording_links {
  std::string inner;
  std::optional<std::string> choose_save_file(const std::string&, const std::string&) override {
    // The outer save has already begun when it asks for the name, so this call arrives in the
    // middle of it.
    inner = map_saver().save_map(false, "inner", 0);
    return chosen;
  }
};

TEST_F(map_project_file_test, a_save_within_a_save_and_an_unwritable_folder_write_nothing) {
  reentering_links re;
  re.chosen = folder_ + "outer.ini";
  map_saver().set_links(&re);
  // The outer save still finishes with its own file although another one was tried inside it.
  EXPECT_EQ(map_saver().save_map(true, "", 0), folder_ + "outer.ini");
  EXPECT_TRUE(re.inner.empty());

  // The second half checks the refusals of the fixture's own recorder, so that one is plugged in
  // again.
  map_saver().set_links(&links_);
  map_saver().set_map_folder(folder_ + "outer.ini/below");  // a file where a folder should be
  EXPECT_TRUE(map_saver().save_map(false, "", 0).empty());
  ASSERT_FALSE(links_.refusals.empty());
  // The mark of a running save must be cleared on failure too, or each later save would be turned
  // away like the inner one above.
  EXPECT_FALSE(map_saver().writing());
  map_saver().set_map_folder(folder_);
  EXPECT_FALSE(map_saver().save_map(false, "", 0).empty()) << "later saves still work";
}

}  // namespace
}  // namespace vz
