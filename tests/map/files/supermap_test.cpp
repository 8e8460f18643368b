// The super-map model over a submap list of its own: a maps file read into maps, submaps
// and beacons and written back unchanged, a refused file that leaves everything as it
// was, the edits and what they write, the commands to the main modem, the status reports
// of member modems, and the tile strip's selection, menus and pages.
#include "map/files/supermap.h"

#include <gtest/gtest.h>

#include <cmath>

#include "map/data/submap_model.h"

using namespace vz;

namespace {

// Everything the super-map asks of the program, written down as text lines.
class recording_links : public supermap_links_stand_in {
 public:
  bool main_is_tarnex() override { return tarnex; }
  bool send_command(supermap_command c, const std::array<uint8_t, 4>& d) override {
    char t[64];
    std::snprintf(t, sizeof t, "command %d: %02X %02X %02X %02X", int(c), d[0], d[1], d[2], d[3]);
    calls.push_back(t);
    return true;
  }
  void write_file(uint16_t id) override { calls.push_back("write " + std::to_string(id)); }
  bool read_file(uint16_t id) override {
    calls.push_back("read " + std::to_string(id));
    return false;
  }
  void remove_all_device_items() override { calls.push_back("items removed"); }
  void place_beacon(uint8_t a, const tvector_3d& p) override {
    char t[64];
    std::snprintf(t, sizeof t, "place %d at %.3f %.3f %.3f", a, p.x, p.y, p.z);
    calls.push_back(t);
  }
  void update_freeze_icons() override { calls.push_back("freeze icons"); }
  void set_beacon_frequency(uint8_t a, int32_t hz) override {
    calls.push_back("frequency " + std::to_string(a) + " " + std::to_string(hz));
  }
  int32_t pseudo_device_count() override { return pseudo; }
  void add_pseudo_device(int32_t i, uint32_t id) override {
    calls.push_back("pseudo " + std::to_string(i) + " " + supermap_cpu_text(id));
    ++pseudo;
  }
  void set_pseudo_telemetry(int32_t i, double v, uint32_t t) override {
    char text[64];
    std::snprintf(text, sizeof text, "telemetry %d %.3f V %u", i, v, t);
    calls.push_back(text);
  }
  void layout_device_buttons() override { calls.push_back("layout"); }
  bool map_window_exists() override { return window; }
  void post_message(int32_t slot, const std::string& text, int s, uint32_t colour) override {
    char t[32];
    std::snprintf(t, sizeof t, " /%d %06X @%d", s, colour, slot);
    messages.push_back(text + t);
  }
  void refused(const std::string& reason) override { messages.push_back("refused: " + reason); }
  double now_seconds() override { return now; }
  void show_menu(const std::vector<supermap_menu_item>& items) override { menu = items; }
  void repaint() override { calls.push_back("repaint"); }

  std::vector<std::string> take() { return std::exchange(calls, {}); }

  bool tarnex = true, window = true;
  int32_t pseudo = 0;
  double now = 1000;
  std::vector<std::string> calls, messages;
  std::vector<supermap_menu_item> menu;
};

using lines = std::vector<std::string>;

tsupermap_submap submap_record(uint8_t number, uint8_t map) {
  tsupermap_submap s;
  s.number = number;
  s.map_number = map;
  s.members = {{10, 2500}, {11, -300}};
  s.starting_beacons = {10, 11, 0, 0};
  s.flags = 0x02;
  s.heights = {275, 1, 2, 3, 4, 5};
  s.points = {{0, 1000, 2000}, {0, -4000, 2000}, {0, 0, -500}};
  s.max_distance = 40;
  s.height_2d_mm = 1650;
  s.temperature_flags = 0x30;
  s.temperature_interval = 7;
  s.temperature_source_submap = 3;
  return s;
}

class supermap_test : public ::testing::Test {
 protected:
  void SetUp() override { sm.set_links(&links); }

  tsupermap_modem& modem(uint32_t cpu, uint8_t map, bool hidden = false) {
    sm.modems.push_back(std::make_unique<tsupermap_modem>());
    sm.modems.back()->cpu_id = cpu;
    sm.modems.back()->map = map;
    sm.modems.back()->hidden = hidden;
    return *sm.modems.back();
  }
  // The maps file of a tarnex with two maps, three submaps and two beacons.
  tsupermap_filebytearray maps_file() {
    tsupermap_filebytearray f;
    std::string error;
    append_map_record(f, {0, 9});
    append_map_record(f, {3, 0});
    append_submap_record(f, submap_record(1, 0), error);
    append_submap_record(f, submap_record(2, 0), error);
    append_submap_record(f, submap_record(5, 3), error);
    append_beacon_record(f, {10, 1500, -2000, 2500, 0, 0, 74, {1, 2, 3, 4}});
    append_beacon_record(f, {11, 0, 0, 0, 0, 1, 80, {}});
    return f;
  }

  tsubmaps_list list;
  recording_links links;
  tsupermap sm{list};
};

}  // namespace

TEST_F(supermap_test, a_maps_file_fills_the_maps_the_submaps_and_the_map_and_writes_back_unchanged) {
  const auto file = maps_file();
  ASSERT_TRUE(sm.read_maps_stream(file.data(), file.size()));
  ASSERT_EQ(sm.maps.size(), 2u);
  EXPECT_EQ(sm.maps[0]->tag, 9);
  EXPECT_EQ(sm.maps[0]->submaps.size(), 2u);
  EXPECT_TRUE(sm.maps[1]->has_submap(5));
  EXPECT_EQ(sm.find_map_of_submap(2), sm.maps[0].get());
  EXPECT_EQ(sm.find_map_of_submap(4), nullptr);
  // The system's submaps take the settings the record names.
  ASSERT_EQ(list.count(), 3);
  const tsubmap* s = list.find_submap(5);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->members().size(), 2u);
  EXPECT_DOUBLE_EQ(s->members()[0].position.z, 2.5);
  EXPECT_DOUBLE_EQ(s->members()[1].position.z, -0.3);
  EXPECT_EQ(s->members()[1].height_source, 1);
  EXPECT_EQ(s->starting_beacons, (std::array<uint8_t, 4>{10, 11, 0, 0}));
  ASSERT_EQ(s->service_area.size(), 3u);
  EXPECT_DOUBLE_EQ(s->service_area[1].x, -4.0);
  EXPECT_FLOAT_EQ(s->settings.zone_top, 2.75f);
  EXPECT_TRUE(s->mirror);
  EXPECT_EQ(s->settings.max_range, 40);
  EXPECT_FLOAT_EQ(s->settings.roviks_height, 1.65f);
  EXPECT_TRUE(s->measure_temperature);
  EXPECT_EQ(s->temperature_source, 1);
  EXPECT_EQ(s->settings.measure_interval, 7);
  EXPECT_EQ(s->settings.temperature_source_submap, 3);
  // Beacon 10 stands on the map at 19 kHz (74 * 256 / 1000 = 18.944); beacon 11 (flag bit 0)
  // is listed but not placed.
  EXPECT_EQ(links.take(), (lines{"items removed", "place 10 at 1.500 -2.000 2.500", "frequency 10 19000"}));
  EXPECT_EQ(sm.beacons.size(), 2u);
  // Written back: the same bytes.
  std::string error;
  ASSERT_TRUE(sm.build_maps_stream(error)) << error;
  EXPECT_EQ(sm.maps_stream, file);
}

TEST_F(supermap_test, a_submap_the_list_holds_already_changes_only_the_supermap_entry) {
  list.add_submap(7, false);  // not in the file: the read empties the list first
  // The file names submap 2 twice: the second record finds the number in the list.
  tsupermap_filebytearray f;
  std::string error;
  tsupermap_submap second = submap_record(2, 3);
  second.max_distance = 99;
  append_submap_record(f, submap_record(2, 0), error);
  append_submap_record(f, second, error);
  ASSERT_TRUE(sm.read_maps_stream(f.data(), f.size()));
  EXPECT_EQ(list.count(), 1);
  EXPECT_EQ(list.find_submap(7), nullptr);
  EXPECT_EQ(list.find_submap(2)->settings.max_range, 40);  // the first record made it
  ASSERT_EQ(sm.maps.size(), 2u);
  EXPECT_EQ(sm.maps[1]->submaps[0].max_distance, 99);  // the second only its entry
}

TEST_F(supermap_test, a_refused_file_leaves_maps_submaps_and_modems_as_they_were) {
  const auto file = maps_file();
  ASSERT_TRUE(sm.read_maps_stream(file.data(), file.size()));
  modem(0x0A1B2C, 3);
  sm.select_map(sm.maps[1].get(), false);
  links.take();
  auto spoiled = file;
  spoiled[spoiled.size() - 5] ^= 1;  // inside the last beacon record
  EXPECT_FALSE(sm.read_maps_stream(spoiled.data(), spoiled.size()));
  EXPECT_FALSE(sm.read_maps_stream(file.data(), file.size() - 1));
  EXPECT_EQ(sm.maps.size(), 2u);
  EXPECT_EQ(sm.selected_map, sm.maps[1].get());
  EXPECT_EQ(list.count(), 3);
  EXPECT_TRUE(links.take().empty());  // no item removed, no beacon placed
  ASSERT_EQ(links.messages.size(), 2u);
  EXPECT_NE(links.messages[0].find("refused: Super-map maps file refused: record CRC does not match"),
            std::string::npos);
  tsupermap_filebytearray bad_modems{17, 0, 14, 0, 1};
  EXPECT_FALSE(sm.read_modems_stream(bad_modems.data(), bad_modems.size()));
  EXPECT_EQ(sm.modems.size(), 1u);
}

TEST_F(supermap_test, a_modems_file_makes_pseudo_devices_once) {
  tsupermap_filebytearray f;
  append_modem_record(f, {3, 0x0A1B2C, 10000, false});
  append_modem_record(f, {255, 0x00FF01, 5, true});
  ASSERT_TRUE(sm.read_modems_stream(f.data(), f.size()));
  EXPECT_EQ(links.take(), (lines{"pseudo 0 0A1B2C", "pseudo 1 00FF01", "layout"}));
  EXPECT_EQ(sm.selected_modem_index, 0);
  ASSERT_TRUE(sm.read_modems_stream(f.data(), f.size()));
  EXPECT_EQ(links.take(), (lines{"layout"}));
  sm.build_modems_stream();
  EXPECT_EQ(sm.modems_stream, f);
  // No modem: the stream is the one empty record and no modem is highlighted.
  tsupermap_filebytearray empty;
  append_empty_modems_record(empty);
  ASSERT_TRUE(sm.read_modems_stream(empty.data(), empty.size()));
  EXPECT_EQ(sm.selected_modem_index, -1);
  sm.build_modems_stream();
  EXPECT_EQ(sm.modems_stream, empty);
}

TEST_F(supermap_test, deleting_a_map_frees_its_modems_and_submaps_and_writes_both_files) {
  const auto file = maps_file();
  ASSERT_TRUE(sm.read_maps_stream(file.data(), file.size()));
  modem(1, 3);
  modem(2, 0);
  modem(3, 3);
  sm.popup_map = sm.maps[1].get();
  links.take();
  EXPECT_TRUE(sm.delete_map(sm.maps[1].get()));
  EXPECT_EQ(sm.maps.size(), 1u);
  EXPECT_EQ(sm.modems[0]->map, 255);
  EXPECT_EQ(sm.modems[1]->map, 0);
  EXPECT_EQ(sm.modems[2]->map, 255);
  EXPECT_EQ(list.find_submap(5), nullptr);
  EXPECT_NE(list.find_submap(1), nullptr);
  EXPECT_EQ(sm.popup_map, nullptr);
  EXPECT_EQ(links.take(), (lines{"layout", "write 4", "write 5"}));
  EXPECT_FALSE(sm.delete_map(nullptr));
  EXPECT_TRUE(links.take().empty());
}

TEST_F(supermap_test, added_maps_take_the_next_number_up_to_254) {
  struct add_case {
    std::vector<uint8_t> have;
    int expect;  // -1: refused
  } cases[] = {{{}, 0}, {{0, 1, 253}, 254}, {{7, 254}, -1}, {{2, 0}, 3}};
  for (const add_case& c : cases) {
    sm.maps.clear();
    for (uint8_t n : c.have) sm.get_or_add_map(n);
    const tsupermap_map* m = sm.add_map();
    EXPECT_EQ(m ? int(m->number) : -1, c.expect);
    EXPECT_EQ(sm.maps.size(), c.have.size() + (c.expect >= 0 ? 1 : 0));
  }
  sm.maps.clear();
  for (int n = 0; n < 255; ++n) sm.get_or_add_map(uint8_t(n == 0 ? 254 : n - 1));
  EXPECT_EQ(sm.add_map(), nullptr);  // 255 maps
}

TEST_F(supermap_test, assign_and_unassign_write_the_modems_file) {
  tsupermap_map& m = sm.get_or_add_map(4);
  modem(0xA, 255);
  sm.assign_modem(&m, 0);
  EXPECT_EQ(sm.modems[0]->map, 4);
  sm.assign_modem(&m, 1);  // outside the list
  sm.unassign_map(&m);
  EXPECT_EQ(sm.modems[0]->map, 255);
  EXPECT_EQ(links.take(), (lines{"write 5", "write 5"}));
}

TEST_F(supermap_test, commands_carry_the_cpu_id_low_byte_first) {
  tsupermap_modem& m = modem(0x0A1B2C, 3);
  tsupermap_map& map = sm.get_or_add_map(6);
  sm.upload_to_modem(&m);
  sm.download_map_from_modem(&m, &map);
  sm.download_map_from_modem(&m, nullptr);
  sm.relay_through_modem(0);
  sm.relay_through_modem(1);
  sm.relay_through_modem(-1);
  sm.on_misc_command_done();  // nothing pending: no read
  sm.remove_modem(&m);
  EXPECT_TRUE(sm.remove_pending);
  sm.on_misc_command_done();
  EXPECT_FALSE(sm.remove_pending);
  EXPECT_EQ(links.take(), (lines{"command 2: 2C 1B 0A 00", "command 3: 2C 1B 0A 06", "command 5: 2C 1B 0A 00",
                                 "command 4: 2C 1B 0A 00", "read 5"}));
}

TEST_F(supermap_test, state_flags_follow_the_frozen_bit_and_ask_for_the_maps_file) {
  sm.apply_state_flags(0);
  sm.apply_state_flags(1);
  sm.apply_state_flags(1);
  EXPECT_TRUE(sm.frozen);
  sm.apply_state_flags(2);
  EXPECT_FALSE(sm.frozen);
  EXPECT_EQ(links.take(), (lines{"freeze icons", "freeze icons", "read 4"}));
}

TEST_F(supermap_test, status_reports_become_messages_and_telemetry) {
  modem(0x0A1B2C, 255);
  modem(0x000102, 3);
  sm.get_or_add_map(3);
  struct status_case {
    uint32_t cpu;
    uint8_t status, map;
    std::string message;  // "" for none
  } cases[] = {
      {0x0A1B2C, 1, 0, ""},  // its map is 255: no mismatch to report
      {0x0A1B2C, 3, 0, "Uploading super-map to the modem 07 (CPU ID 0A1B2C) /2 FF0000 @7"},
      {0x0A1B2C, 4, 0, "Downloading map from the modem 07 (CPU ID 0A1B2C) /2 FF0000 @7"},
      {0x000102, 1, 3, "Modem 07 (CPU ID 000102) super-map mismatch. /5 1158B8 @7"},
      {0x000102, 2, 3, "Modem 07 (CPU ID 000102) map 03 mismatch to super-map /5 1158B8 @7"},
      {0x000102, 0, 3, ""},
  };
  links.pseudo = 2;
  for (const status_case& c : cases) {
    links.messages.clear();
    const uint8_t p[10] = {7, uint8_t(c.cpu), uint8_t(c.cpu >> 8), uint8_t(c.cpu >> 16), c.status, c.map};
    sm.on_modem_status(p, sizeof p);
    EXPECT_EQ(links.messages, c.message.empty() ? lines{} : lines{c.message}) << int(c.status);
  }
  EXPECT_TRUE(links.take().empty());
  // Telemetry goes to the modem's pseudo device, only from a report long enough to hold it.
  const uint8_t t[18] = {7, 2, 1, 0, 0, 3, 0, 0, 0, 0, 1, 0xB8, 0x0B, 0, 0x40, 0xE2, 0x01, 0};
  sm.on_modem_status(t, sizeof t);
  sm.on_modem_status(t, 17);
  EXPECT_EQ(links.take(), (lines{"telemetry 1 3.000 V 123456"}));
  // Too short, or no map window: nothing at all.
  sm.on_modem_status(t, 9);
  links.window = false;
  sm.on_modem_status(t, sizeof t);
  EXPECT_TRUE(links.take().empty());
}

TEST_F(supermap_test, reports_of_an_unknown_modem_ask_for_the_list_once_in_ten_seconds) {
  const uint8_t p[10] = {9, 0x55, 0x44, 0x33, 0, 0};
  const double times[] = {1000, 1005, 1010, 1010.5, 1021};
  for (double t : times) {
    links.now = t;
    sm.on_modem_status(p, sizeof p);
  }
  EXPECT_EQ(links.take(), (lines{"read 5", "read 0", "read 5", "read 0", "read 5", "read 0"}));
  // A known modem without its pseudo device asks as well.
  modem(0x334455, 255);
  links.now = 2000;
  sm.on_modem_status(p, sizeof p);
  EXPECT_EQ(links.take(), (lines{"read 5", "read 0"}));
}

TEST_F(supermap_test, a_submap_too_large_for_a_record_refuses_the_write_with_its_reason) {
  tsupermap_submap& s = sm.get_or_add_submap(1, 8);
  s.members = {{1, 0}, {2, 0}, {3, 0}, {4, 0}};
  s.points.resize(105);
  sm.maps_stream = {1, 2};
  EXPECT_FALSE(sm.store_maps());
  EXPECT_EQ(sm.maps_stream, (tsupermap_filebytearray{1, 2}));
  EXPECT_TRUE(links.take().empty());  // no file marked for writing
  ASSERT_EQ(links.messages.size(), 1u);
  EXPECT_EQ(links.messages[0], "refused: Super-map not written: submap 8 has 105 service points, a record holds 104");
  s.points.resize(104);
  EXPECT_TRUE(sm.store_maps());
  EXPECT_EQ(links.take(), (lines{"write 4"}));
}

// ---- the tile strip ----

TEST_F(supermap_test, selecting_a_pseudo_device_selects_its_map_or_its_own_tile) {
  tsupermap_map& four = sm.get_or_add_map(4);
  modem(0x10, 4);
  modem(0x11, 255);
  modem(0x12, 9);  // a map the super-map does not have
  sm.select_by_modem_index(0);
  EXPECT_EQ(sm.selected_map, &four);
  EXPECT_EQ(sm.selected_modem, nullptr);
  sm.select_by_modem_index(1);
  EXPECT_EQ(sm.selected_modem, sm.modems[1].get());
  EXPECT_EQ(sm.selected_map, nullptr);
  sm.select_by_modem_index(2);
  sm.select_by_modem_index(3);
  EXPECT_EQ(sm.selected_modem, sm.modems[1].get());
  EXPECT_FALSE(sm.selecting);
  EXPECT_TRUE(links.take().empty());  // no relayout from the device list's side
  // From the strip: the selection relayouts and the modem running the map is highlighted.
  list.add_submap(1, false);
  list.select_submap(list.find_submap(1));
  sm.select_map(&four, true);
  EXPECT_EQ(sm.selected_modem_index, 0);
  EXPECT_EQ(list.selected(), nullptr);
  sm.select_modem(sm.modems[2].get(), true);
  EXPECT_EQ(sm.selected_modem_index, 2);
  EXPECT_EQ(links.take(), (lines{"layout", "layout"}));
}

// A pressed submap tab over a tarnex brings the map holding it: always when no map is
// selected, on a left press when the selected map lacks it, never on a right press over a
// selected map, and nothing at all over another modem.
TEST_F(supermap_test, a_pressed_submap_brings_the_map_that_holds_it_over_a_tarnex) {
  const auto file = maps_file();
  ASSERT_TRUE(sm.read_maps_stream(file.data(), file.size()));
  tsupermap_map* first = sm.maps[0].get();   // submaps 1 and 2
  tsupermap_map* second = sm.maps[1].get();  // submap 5
  struct {
    const char* name;
    bool tarnex;
    tsupermap_map* selected;
    uint8_t submap;
    int button;
    tsupermap_map* after;
  } const cases[] = {{"none selected", true, nullptr, 5, 1, second},
                     {"left, selected lacks it", true, first, 5, 0, second},
                     {"right, selected lacks it", true, first, 5, 1, first},
                     {"left, selected holds it", true, first, 2, 0, first},
                     {"a submap no map holds", true, nullptr, 4, 0, nullptr},
                     {"not a tarnex", false, nullptr, 5, 0, nullptr}};
  for (const auto& c : cases) {
    links.tarnex = c.tarnex;
    sm.clear_selection();
    if (c.selected) sm.select_map(c.selected, false);
    sm.follow_pressed_submap(c.submap, c.button);
    EXPECT_EQ(sm.selected_map, c.after) << c.name;
  }
}

TEST_F(supermap_test, presses_hit_tiles_strictly_inside) {
  tsupermap_map& m = sm.get_or_add_map(2);
  m.tile_rect = {90, 170, 500, 524};
  sm.add_tile_rect = {174, 254, 500, 524};
  modem(0x0A1B2C, 255).tile_rect = {258, 338, 500, 524};
  struct press_case {
    int x, y, button;
    bool taken;
    const char* effect;
  } cases[] = {
      {90, 510, 0, false, ""},   // the left border
      {130, 524, 0, false, ""},  // the bottom border
      {130, 510, 0, true, "map"},
      {300, 510, 0, true, "modem"},
      {200, 510, 1, true, ""},      // a right press on "+" adds nothing
      {200, 510, 0, true, "added"},
      {172, 510, 0, false, ""},  // between two tiles
  };
  for (const press_case& c : cases) {
    const size_t maps_before = sm.maps.size();
    sm.clear_selection();
    EXPECT_EQ(sm.mouse_down(c.x, c.y, c.button), c.taken) << c.x << "," << c.y;
    const std::string effect = sm.maps.size() > maps_before ? "added"
                               : sm.selected_map           ? "map"
                               : sm.selected_modem         ? "modem"
                                                           : "";
    EXPECT_EQ(effect, c.effect) << c.x << "," << c.y;
  }
  EXPECT_EQ(sm.maps.back()->number, 3);
  // Without a tarnex on the port the strip is not there.
  links.tarnex = false;
  EXPECT_FALSE(sm.mouse_down(130, 510, 0));
  sm.clear_hit_rects();
  links.tarnex = true;
  EXPECT_FALSE(sm.mouse_down(130, 510, 0));
}

TEST_F(supermap_test, a_map_tiles_menu_offers_its_modem_or_the_free_ones) {
  tsupermap_map& assigned = sm.get_or_add_map(1);
  tsupermap_map& bare = sm.get_or_add_map(2);
  modem(0x000001, 1);
  for (uint32_t i = 0; i < 20; ++i) modem(0x100 + i, 255, i == 3);  // modem 0x103 is hidden
  auto visible = [](const std::vector<supermap_menu_item>& items) {
    lines out;
    for (const auto& i : items)
      if (i.visible) out.push_back(i.caption.empty() ? "-" : i.caption);
    return out;
  };
  const auto with_modem = sm.popup_map_menu(&assigned);
  EXPECT_EQ(visible(with_modem), (lines{"Delete map", "-", "Upload super-map to the modem",
                                        "Download map from the modem", "Unassign modem"}));
  const auto without = sm.popup_map_menu(&bare);
  const lines shown = visible(without);
  ASSERT_EQ(shown.size(), 2u + 16u);  // "Delete map", separator, sixteen assign items
  EXPECT_EQ(shown[2], "Assign modem 000100");
  EXPECT_EQ(shown[5], "Assign modem 000104");
  EXPECT_EQ(without[5 + 3].tag, 5);  // the modem's index, past the hidden one
  EXPECT_EQ(sm.popup_map, &bare);
  // The item acts on the popup's map.
  sm.menu_action(supermap_menu_action::assign, 5);
  EXPECT_EQ(sm.modems[5]->map, 2);
  // No free modem: no separator.
  for (auto& m : sm.modems) m->map = 1;
  EXPECT_EQ(visible(sm.popup_map_menu(&bare)), (lines{"Delete map"}));
}

TEST_F(supermap_test, a_modem_tiles_menu_offers_a_download_into_each_map) {
  for (uint8_t n : {0, 12, 3}) sm.get_or_add_map(n);
  tsupermap_modem& m = modem(0x0A1B2C, 255);
  const auto items = sm.popup_modem_menu(&m);
  ASSERT_EQ(items.size(), 2u + 16u);
  EXPECT_EQ(items[3].caption, "Download map from modem to map 12");
  EXPECT_EQ(items[4].tag, 3);
  EXPECT_FALSE(items[5].visible);
  sm.menu_action(supermap_menu_action::download_to_map, 12);
  sm.menu_action(supermap_menu_action::upload, 0);
  sm.menu_action(supermap_menu_action::remove_modem, 0);
  EXPECT_EQ(links.take(), (lines{"command 3: 2C 1B 0A 0C", "command 2: 2C 1B 0A 00", "command 4: 2C 1B 0A 00"}));
  // A menu whose tile went away acts on nothing.
  sm.modems.clear();
  sm.menu_action(supermap_menu_action::remove_modem, 0);
  EXPECT_TRUE(links.take().empty());
}

TEST_F(supermap_test, pages_of_the_strip) {
  for (uint8_t n = 0; n < 8; ++n) sm.get_or_add_map(n);
  modem(0xA, 255);  // one free modem: 10 tiles with "+"
  sm.per_page = 4;
  EXPECT_EQ(sm.page_count(), 3);
  sm.first_tile = 0, sm.last_tile = 8;
  sm.turn_page(1);
  EXPECT_EQ(sm.first_tile, 4);
  EXPECT_EQ(sm.last_tile, 12);
  sm.last_tile = 8;  // the next paint
  sm.turn_page(1);   // the overflow of 1 is below 3
  EXPECT_EQ(sm.first_tile, 4);
  sm.turn_page(-1);
  EXPECT_EQ(sm.last_tile, 7);
  EXPECT_EQ(sm.first_tile, 1);
  sm.turn_page(-1);  // past the start: held at 0
  EXPECT_EQ(sm.first_tile, 0);
  sm.turn_page(-1);
  EXPECT_EQ(links.take(), (lines{"repaint", "repaint", "repaint"}));
}
