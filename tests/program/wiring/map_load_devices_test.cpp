// A map file loaded onto the simulated network through the program's queue and the
// library: the modem and the beacons take the file's settings (read back from the simulated
// units), beacons that are missing are woken and retried, one that never answers is named
// when the waiting ends, the submaps go to the modem only after every beacon write, and a
// file that does not hold together (or the wrong unit on the port) touches no device.
#include "map/links/map_load_devices_on_device_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "base/device_helpers/device_type_helpers.h"
#include "devices/blocks/control_block.h"
#include "devices/blocks/network_fixture.h"
#include "devices/blocks/ultrasound_block.h"
#include "devices/params/choice_rows.h"
#include "devices/params/number_rows.h"
#include "map/data/limiting_zone_model.h"
#include "map/data/map_project_file.h"
#include "map/files/load_map_items.h"
#include "map/links/map_file_devices_on_device_list.h"
#include "tests/map/data/map_site.h"
#include "tests/program/wiring/main_submaps_for_modem.h"
#include "wire/registers.h"

using namespace vz;

namespace {

trobots_list* the_list = nullptr;
trobots_list* list_of_test() { return the_list; }

constexpr uint8_t kBeaconType = 30;
constexpr uint8_t kModemAddress = 1;

// The saver's submaps go to the modem as the program sends them.
struct saver_links : map_saver_links_stand_in {
  void upload_submaps(bool from_history) override {
    trobot_vodudoduz_parameters* d0 = the_list->device0();
    write_submap_params(*d0, from_history ? 1 : 3, false, 0);
    write_devices_submaps_mask(*d0);
  }
  void report_refusal(const std::string& text) override { refusals.push_back(text); }
  std::vector<std::string> refusals;
};

struct load_links : map_load_links_stand_in {
  void error_dialog(const std::string& text) override { errors.push_back(text); }
  void journal(const std::string& line) override { journal_lines.push_back(line); }
  std::vector<std::string> errors, journal_lines;
};

// The request layer's reports of the load's writes reach the load.
struct progress_to_load : map_data_stand_in {
  void map_load_progress_text(trobot_vodudoduz_parameters&, const std::string& step) override {
    map_load().load_progress_text(step);
  }
  void map_load_progress_step(trobot_vodudoduz_parameters&, const std::string& step) override {
    map_load().load_progress_step(step);
  }
};

class map_load_onto_devices : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    network_submaps_link() = &model;
    the_list = &list;
    d0->rows.device_address->set_value(kModemAddress);
    submap_writes_ready();
    for (uint8_t a = 2; a <= 7; ++a) beacon(a, true);
    saved_map_data_ = device_links().map_data;
    device_links().map_data = &progress;
    map_saver().set_devices(&file_devices);
    map_saver().set_links(&saver);
    saved_map_folder_ = map_saver().map_folder();
    map_saver().set_map_folder(folder_.path() + "/");
    map_load().set_devices(&load_devices);
    map_load().set_links(&links);
    map_load().set_wizard(nullptr);
    reset_map();
  }
  void TearDown() override {
    map_load().close_pending_load();
    reset_map();
    map_load().set_devices(nullptr);
    map_load().set_links(nullptr);
    map_saver().set_devices(nullptr);
    map_saver().set_links(nullptr);
    // The folder goes with this test's temporary folder: later saves go where they went before.
    map_saver().set_map_folder(saved_map_folder_);
    device_links().map_data = saved_map_data_;
    the_list = nullptr;
    network_test::TearDown();
  }
  static void reset_map() {
    main_submaps().clear(true);
    main_submaps().set_map_frozen_flag(false);
    zones_list().clear();
  }
  // The queue runs empty, and device 0's beat sends the next submap of a list write.
  void settle() {
    for (int i = 0; i < 300; ++i) {
      drain();
      if (!submap_write_pump(*d0) && d0->submap_write_state == 0) break;
    }
    drain();
  }
  // A stationary beacon of the list whose identification is done; in the simulated network
  // only when it is on (with the ultrasound block of the size the program sends it).
  trobot_vodudoduz_parameters* beacon(uint8_t a, bool on_network) {
    trobot_vodudoduz_parameters* d = on_network ? confirmed(a, kBeaconType) : list.device(a);
    if (on_network) sim.net.device(a)->registers().set_ultrasound_version(0);
    if (!on_network) {
      d->active = true;
      d->type_code = kBeaconType;
      d->firmware_major = 8;
      d->firmware_minor = 47;
      d->set_init_confirmed(true);
    }
    d->ultrasound_read = d->control_read = d->routed_read = d->routed_ext2_read = d->imu_read = true;
    d->radio_block.answered = d->radio_tx_block.answered = true;
    return d;
  }
  // The site written to a file with each beacon's settings of its own, then every setting
  // and the map changed in the program, so that only a load brings them back.
  std::string site_file() {
    for (uint8_t a = 2; a <= 9; ++a) {
      trobot_vodudoduz_parameters* d = list.device(a);
      if (!d->active) continue;
      d->rows.duty->set_value(20 + a);
      d->rows.number_of_periods->set_value(10 + a);
      d->rows.streaming_output->set_value(1);
    }
    d0->rows.max_deviation_for_case->set_value(27);
    build_site_submaps_and_zones();
    const std::string path = map_saver().save_map(false, "site", 0);
    EXPECT_FALSE(path.empty());
    for (uint8_t a = 2; a <= 9; ++a) {
      trobot_vodudoduz_parameters* d = list.device(a);
      d->rows.duty->set_value(1);
      d->rows.number_of_periods->set_value(1);
      d->rows.streaming_output->set_value(0);
    }
    d0->rows.max_deviation_for_case->set_value(3);
    reset_map();
    return path;
  }
  // What the simulated unit holds, read back into the record's rows.
  void read_back(trobot_vodudoduz_parameters& d) {
    d.rows.duty->set_value(0);
    d.rows.number_of_periods->set_value(0);
    d.rows.streaming_output->set_value(0);
    ASSERT_TRUE(read_ultrasound_params(d));
    ASSERT_TRUE(read_control_params(d));
    drain();
  }
  void expect_site_settings(uint8_t a) {
    SCOPED_TRACE("beacon " + std::to_string(a));
    trobot_vodudoduz_parameters& d = *list.device(a);
    read_back(d);
    EXPECT_EQ(d.rows.duty->value(), 20 + a);
    EXPECT_EQ(d.rows.number_of_periods->value(), 10 + a);
    EXPECT_EQ(d.rows.streaming_output->value(), 1);
  }
  static bool submap_register(uint16_t reg) {
    return reg >= tessaro::protocol::kRegSubmapBase && reg < tessaro::protocol::kRegSubmapBase + 256;
  }
  static bool beacon_settings_register(uint16_t reg) {
    return reg == tessaro::protocol::kRegUltrasoundSettings || reg == tessaro::protocol::kRegControl ||
           reg == tessaro::protocol::kRegRoutedDevice;
  }
  // The submap blocks follow every settings write of the load.
  void expect_submaps_last(size_t since) {
    const std::vector<devsim::request_info> seen = sim.net.requests_since(since);
    const auto first_submap =
        std::find_if(seen.begin(), seen.end(), [](const auto& r) { return submap_register(r.reg); });
    ASSERT_NE(first_submap, seen.end()) << "the submaps were written";
    EXPECT_TRUE(std::none_of(first_submap, seen.end(), [](const auto& r) { return beacon_settings_register(r.reg); }));
  }
  std::vector<uint8_t> requests_to(uint8_t address, size_t since) const {
    std::vector<uint8_t> out;
    for (const auto& r : sim.net.requests_since(since))
      if (r.address == address) out.push_back(address);
    return out;
  }
  size_t submap_writes(size_t since) const {
    const auto seen = sim.net.requests_since(since);
    return size_t(std::count_if(seen.begin(), seen.end(), [](const auto& r) { return submap_register(r.reg); }));
  }

  testsupport::main_submaps_for_modem model;
  progress_to_load progress;
  map_file_devices_on_device_list file_devices{&list_of_test};
  map_load_devices_on_device_list load_devices{&list_of_test};
  saver_links saver;
  load_links links;
  testsupport::temp_folder folder_;
  map_data_link* saved_map_data_ = nullptr;
  std::string saved_map_folder_;
};

}  // namespace

TEST_F(map_load_onto_devices, the_site_reaches_the_modem_and_the_beacons_and_the_submaps_go_last) {
  const std::string path = site_file();
  const size_t since = sim.net.request_count();
  ASSERT_TRUE(map_load().load_map_and_upload(path, false, false, false));
  EXPECT_FALSE(map_load().pending());
  settle();
  EXPECT_TRUE(links.errors.empty());
  EXPECT_TRUE(saver.refusals.empty());

  ASSERT_EQ(main_submaps().count(), 3);
  EXPECT_TRUE(main_submaps().map_frozen());
  EXPECT_EQ(zones_list().count(), 3);
  expect_submaps_last(since);
  EXPECT_EQ(submap_writes(since), 3u);
  // Every write the load queued reported back: the progress is whole.
  EXPECT_GT(map_load().expected_total, 3 + 6);
  EXPECT_EQ(map_load().finished_count, map_load().expected_total);
  EXPECT_FALSE(load_devices.load_marks_left());

  for (uint8_t a = 2; a <= 7; ++a) expect_site_settings(a);
  d0->rows.max_deviation_for_case->set_value(0);
  ASSERT_TRUE(read_router_params(*d0));
  drain();
  EXPECT_EQ(d0->rows.max_deviation_for_case->value(), 27);
}

TEST_F(map_load_onto_devices, a_missing_beacon_is_woken_and_retried_and_one_that_never_answers_is_named) {
  beacon(8, false);
  beacon(9, false);
  const std::string path = site_file();
  // Both are gone from the network.
  list.device(8)->set_active(false);
  list.device(9)->set_active(false);
  const size_t since = sim.net.request_count();
  ASSERT_TRUE(map_load().load_map_and_upload(path, false, false, false));
  EXPECT_TRUE(map_load().pending());
  EXPECT_EQ(map_load().pending_beacons(), (std::vector<uint8_t>{8, 9}));
  settle();
  EXPECT_EQ(submap_writes(since), 0u) << "the submaps wait for the beacons";
  EXPECT_FALSE(requests_to(8, since).empty()) << "woken";
  EXPECT_FALSE(requests_to(9, since).empty()) << "woken";
  for (uint8_t a = 2; a <= 7; ++a) expect_site_settings(a);

  // Beacon 8 comes back and is identified; the periodic pass writes it.
  const size_t retried = sim.net.request_count();
  beacon(8, true);
  map_load().retry_pending_beacons();
  settle();
  EXPECT_TRUE(map_load().pending());
  EXPECT_EQ(submap_writes(retried), 0u);
  expect_site_settings(8);

  // Beacon 9 never answers: the waiting ends, the submaps go last, 9 is named.
  const size_t finished = sim.net.request_count();
  map_load().finish_pending_load();
  settle();
  EXPECT_FALSE(map_load().pending());
  EXPECT_EQ(submap_writes(finished), 3u);
  EXPECT_EQ(map_load().not_loaded(), std::vector<uint8_t>{9});
  EXPECT_NE(std::find(links.journal_lines.begin(), links.journal_lines.end(),
                      "LOADMAP: beacon 9 did not answer - its settings were not written"),
            links.journal_lines.end());
}

TEST_F(map_load_onto_devices, a_file_that_does_not_hold_together_or_the_wrong_unit_touches_no_device) {
  const std::string good = [&] {
    std::ifstream in(site_file(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }();
  // The file with one key of one section given another value.
  auto replaced = [&](const std::string& section, const std::string& key, const std::string& value) {
    std::string text = good;
    const size_t at = text.find(key + "= ", text.find("[" + section + "]\r\n"));
    EXPECT_NE(at, std::string::npos) << section << " " << key;
    if (at == std::string::npos) return text;
    const size_t from = at + key.size() + 2;
    return text.replace(from, text.find("\r\n", from) - from, value);
  };
  struct refusal {
    const char* name;
    std::string text;  // the file ("" for none at all)
    uint8_t device0_type;
    std::string error;
  };
  const refusal cases[] = {
      {"no such file", "", kModemType, "File not found: nowhere.ini"},
      {"a beacon's threshold", replaced("beacon 2", "Minimum_threshold", "4x"), kModemType,
       "Map file refused: beacon 2: Minimum_threshold \"4x\" is no integer"},
      {"a modem key", replaced("modem 1", "Max_deviation_for_case", "lots"), kModemType,
       "Map file refused: modem 1: Max_deviation_for_case \"lots\" is no integer"},
      {"a submap key", replaced("submap 2", "Submap_rotation", "12x"), kModemType,
       "Map file refused: submap 2: Submap_rotation \"12x\" is no integer"},
      {"a beacon on the port", good, kBeaconType, "Modem must be connected to USB"},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    links.errors.clear();
    d0->type_code = c.device0_type;
    std::string path = folder_.path() + "/nowhere.ini";
    if (!c.text.empty()) {
      path = folder_.path() + "/bad.ini";
      std::ofstream(path, std::ios::binary) << c.text;
    }
    const size_t since = sim.net.request_count();
    EXPECT_FALSE(map_load().load_map_and_upload(path, false, false, false));
    drain();
    EXPECT_EQ(links.errors, std::vector<std::string>{c.error});
    EXPECT_EQ(sim.net.request_count(), since) << "no device was asked anything";
    EXPECT_EQ(main_submaps().count(), 0);
    EXPECT_FALSE(map_load().running());
  }
}
