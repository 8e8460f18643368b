// The super-map against a simulated tarnex on the port, through the program's queue and
// the library: the two files written by device 0's network settings and read back give the
// same super-map; the state flags ask for the maps file; the commands reach the modem as
// misc command 44; a file the modem spoiled is refused and changes nothing.
#include "map/files/supermap.h"

#include <gtest/gtest.h>

#include "devices/blocks/network_fixture.h"
#include "devices/blocks/network_settings.h"
#include "devices/records/device_identity_texts.h"
#include "devices/requests/command_requests.h"
#include "live/live_links.h"
#include "map/data/submap_model.h"
#include "program/wiring/wiring.h"
#include "tools/devsim/command_registers.h"
#include "tools/devsim/firmware_target.h"
#include "wire/registers.h"

using namespace vz;

namespace {

constexpr uint8_t kTarnex = 54;
constexpr uint8_t kLumetorBeacon = 57;

// The misc command's end reaches the super-map as the program's map data passes it on.
struct supermap_command_ends : map_data_stand_in {
  void supermap_command_completed(bool) override { current_supermap().on_misc_command_done(); }
};

class supermap_on_tarnex : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    sim.net.modem().id().type_code = kTarnex;
    d0->type_code = kTarnex;
    main_submaps().clear(true);
    clear_supermap();
    wire_supermap();
    device_links().map_data = &command_ends;
  }
  void TearDown() override {
    current_supermap().set_links(nullptr);
    supermap_units_view() = nullptr;
    supermap_files() = &shared_stand_in<supermap_files_stand_in>();
    reset_live_links();
    clear_supermap();
    main_submaps().clear(true);
    network_test::TearDown();
  }
  static void clear_supermap() {
    tsupermap& s = current_supermap();
    s.maps.clear();
    s.modems.clear();
    s.beacons.clear();
    s.maps_stream.clear();
    s.modems_stream.clear();
    s.clear_selection();
  }
  // The polling tick's steps of device 0's network settings until nothing is left to move.
  void move_files() {
    for (int i = 0; i < 6 && d0->network_settings; ++i) {
      d0->network_settings->tick();
      drain();
    }
  }
  // A super-map of two maps, three submaps, two beacons and three member modems.
  static void fill(tsupermap& s) {
    s.get_or_add_map(0).tag = 1;
    s.get_or_add_map(4);
    for (auto [map, number] : {std::pair{0, 1}, std::pair{0, 2}, std::pair{4, 9}}) {
      tsupermap_submap& sm = s.get_or_add_submap(uint8_t(map), uint8_t(number));
      sm.members = {{10, 2100}, {11, 2200}, {12, 2300}};
      sm.starting_beacons = {10, 11, 12, 0};
      for (int p = 0; p < 30; ++p) sm.points.push_back({0, p * 100, -p * 200});
      sm.max_distance = 25;
      sm.height_2d_mm = 1700;
    }
    s.beacons.push_back({10, 1000, 2000, 2100, 0, 0, 74, {}});
    s.beacons.push_back({11, -1000, 500, 2200, 0, 1, 78, {}});
    for (auto [cpu, map] : {std::pair{0x0A1B2Cu, 4}, std::pair{0x000102u, 255}, std::pair{0xFFFFFEu, 0}}) {
      s.modems.push_back(std::make_unique<tsupermap_modem>());
      s.modems.back()->cpu_id = cpu;
      s.modems.back()->map = uint8_t(map);
    }
  }
  std::vector<std::vector<uint8_t>> misc_44() {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& c : sim.net.behaviour<devsim::command_registers>()->accepted(sim.net.modem().address()))
      if (c.reg == tessaro::protocol::kRegMisc && c.code == 44) out.emplace_back(c.args.begin(), c.args.begin() + 5);
    return out;
  }
  supermap_command_ends command_ends;
};

}  // namespace

TEST_F(supermap_on_tarnex, files_written_to_the_modem_and_read_back_give_the_same_supermap) {
  tsupermap& s = current_supermap();
  fill(s);
  ASSERT_TRUE(s.store_maps());
  s.store_modems();
  const tsupermap_filebytearray maps = s.maps_stream, modems = s.modems_stream;
  ASSERT_GT(maps.size(), 1000u);  // several parts of 100 bytes
  move_files();
  ASSERT_TRUE(d0->request<trobot_async_filet_write>().ok);
  EXPECT_FALSE(d0->network_settings->write_maps || d0->network_settings->write_modems);

  // Forget everything, then ask the modem: the state flags ask for the maps file, the
  // modems file is asked for as a removed modem asks for it.
  clear_supermap();
  ASSERT_EQ(main_submaps().count(), 0);
  s.links().read_file(kSupermapModemsFile);
  supermap_files()->state_flags(2);
  move_files();
  EXPECT_EQ(s.maps.size(), 2u);
  EXPECT_EQ(s.modems.size(), 3u);
  EXPECT_EQ(main_submaps().count(), 3);
  std::string error;
  ASSERT_TRUE(s.build_maps_stream(error)) << error;
  s.build_modems_stream();
  EXPECT_EQ(s.maps_stream, maps);
  EXPECT_EQ(s.modems_stream, modems);
  EXPECT_NE(std::find(slot.lines.begin(), slot.lines.end(), "hubrex: Super-map file read completed /5"),
            slot.lines.end());
}

TEST_F(supermap_on_tarnex, a_spoiled_file_from_the_modem_changes_nothing) {
  tsupermap& s = current_supermap();
  fill(s);
  ASSERT_TRUE(s.store_maps());
  move_files();
  // One byte of the second part goes bad in the modem's memory.
  auto* files = sim.net.behaviour<devsim::firmware_target>();
  const uint16_t reg = 0xF000 + kSupermapMapsFile;
  std::vector<uint8_t> part = files->file_part(sim.net.modem().address(), reg, 1);
  ASSERT_FALSE(part.empty());
  part[8 + 50] ^= 0x01;
  files->set_file_part(sim.net.modem().address(), reg, 1, part);
  const int submaps_before = main_submaps().count();
  slot.lines.clear();
  s.links().read_file(kSupermapMapsFile);
  move_files();
  // The file came whole from the modem, and its content was refused.
  EXPECT_EQ(slot.lines, (std::vector<std::string>{"hubrex: Super-map file read completed /5"}));
  EXPECT_EQ(s.maps.size(), 2u);
  EXPECT_EQ(main_submaps().count(), submaps_before);
}

TEST_F(supermap_on_tarnex, commands_reach_the_modem_as_misc_44) {
  tsupermap& s = current_supermap();
  fill(s);
  s.upload_to_modem(s.modems[0].get());
  drain();
  s.download_map_from_modem(s.modems[0].get(), s.find_map(4));
  drain();
  s.remove_modem(s.modems[2].get());
  drain();
  EXPECT_EQ(misc_44(), (std::vector<std::vector<uint8_t>>{
                           {2, 0x2C, 0x1B, 0x0A, 0}, {3, 0x2C, 0x1B, 0x0A, 4}, {4, 0xFE, 0xFF, 0xFF, 0}}));
  // The removal's end asks for the modems file.
  EXPECT_FALSE(s.remove_pending);
  ASSERT_TRUE(d0->network_settings);
  EXPECT_TRUE(d0->network_settings->read_modems);
  // File 0, which a modem unknown to the super-map asks for besides the modems file, is
  // the main modem's first network file.
  d0->network_settings->read_modems = d0->network_settings->read_wifi = false;
  s.links().read_file(kNetworkSettingsFile);
  EXPECT_TRUE(d0->network_settings->read_wifi);
  EXPECT_FALSE(d0->network_settings->read_modems);
}

// Over a plain modem the files are never written: the flags just drop.
TEST_F(supermap_on_tarnex, files_are_written_only_over_a_hubrex_or_tarnex) {
  d0->type_code = kModemType;
  tsupermap& s = current_supermap();
  fill(s);
  ASSERT_TRUE(s.store_maps());
  move_files();
  EXPECT_FALSE(d0->network_settings->write_maps);
  EXPECT_TRUE(sim.net.behaviour<devsim::firmware_target>()
                  ->file_part(sim.net.modem().address(), 0xF000 + kSupermapMapsFile, 0)
                  .empty());
}

// A member modem's pseudo device (radio address index + 1) is named by the modem's CPU id.
TEST_F(supermap_on_tarnex, member_modems_name_their_pseudo_devices) {
  fill(current_supermap());
  const tsupermap_units_view* units = supermap_units_view();
  ASSERT_TRUE(units);
  const std::pair<int32_t, std::optional<uint32_t>> cases[] = {
      {0, std::nullopt}, {1, 0x0A1B2C}, {3, 0xFFFFFE}, {4, std::nullopt}, {-1, std::nullopt}};
  for (const auto& [address, id] : cases) EXPECT_EQ(units->unit_identifier(address), id) << address;
}

// A beacon read from the maps file takes its ultrasound frequency and the '*' mark on its
// device record; a beacon flagged as not placed and an address without a record get neither.
TEST_F(supermap_on_tarnex, beacons_read_from_the_maps_file_mark_their_device_records) {
  trobot_vodudoduz_parameters* placed = confirmed(10, kLumetorBeacon);
  trobot_vodudoduz_parameters* unplaced = confirmed(11, kLumetorBeacon);
  ASSERT_TRUE(placed->rows.ultrasound_frequency && unplaced->rows.ultrasound_frequency);
  const int32_t unplaced_hz = unplaced->rows.ultrasound_frequency->value();
  tsupermap& s = current_supermap();
  fill(s);
  s.beacons.push_back({12, 0, 0, 2000, 0, 0, 74, {}});  // no record at 12
  ASSERT_TRUE(s.store_maps());
  move_files();
  clear_supermap();
  supermap_files()->state_flags(2);
  move_files();
  ASSERT_EQ(s.beacons.size(), 3u);
  EXPECT_EQ(placed->marker_char, '*');
  // Code 74: 74 · 256 / 1000 = 18.9, taken to 19 kHz.
  EXPECT_EQ(placed->rows.ultrasound_frequency->value(), 19000);
  EXPECT_EQ(unplaced->marker_char, 0);
  EXPECT_EQ(unplaced->rows.ultrasound_frequency->value(), unplaced_hz);
}
