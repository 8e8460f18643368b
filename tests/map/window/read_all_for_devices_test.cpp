// The panel's Read all and Write modified as they meet the map window and the live data,
// through the device list and devsim: Read all reads the routed parameters of the submap the
// map has selected and ends the come-back re-read the device waited for; Write modified on
// the modem tells a refusal of the main-modem guard on the map's panel and autosaves the map.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/util/data_folders.h"
#include "devices/blocks/block_operations.h"
#include "devices/blocks/main_modem_guard.h"
#include "devices/blocks/network_fixture.h"
#include "devices/blocks/submap_map_state.h"
#include "live/live_service.h"
#include "live/trackers/comeback.h"
#include "map/data/map_project_file.h"
#include "map/data/submap_model.h"
#include "map/links/map_saver_links_on_program.h"
#include "map/window/map_window_answers.h"
#include "tests/devices/link_fakes.h"
#include "wire/registers.h"

using namespace vz;

namespace {

constexpr uint8_t kRovikType = 31;

Tvodudoduz_graph_form* no_form() { return nullptr; }
trobot_map_view* no_view() { return nullptr; }

class read_all_for_devices : public testsupport::network_test {
 protected:
  void TearDown() override {
    main_submaps().clear(true);
    comeback().reset();
    network_test::TearDown();
    // Later tests look for a save of their own in the same minute's name.
    if (map_saver().last_map_file() != last_map_) {
      std::error_code ec;
      std::filesystem::remove(map_saver().last_map_file(), ec);
    }
    map_saver().note_map_file(last_map_);
    map_saver().set_map_folder(map_folder_);  // this test's folder goes with it
  }
  const std::string last_map_ = map_saver().last_map_file();
  const std::string map_folder_ = map_saver().map_folder();
};

// The number of map files the autosave left in the maps folder.
int autosaved_maps() {
  int n = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(maps_folder(), ec))
    n += e.path().filename().string().ends_with("_autosave.ini");
  return n;
}

}  // namespace

TEST_F(read_all_for_devices, read_all_asks_the_selected_submap_and_covers_a_waiting_come_back) {
  map_view_link_on_map_window window(&no_form, &no_view);
  testsupport::plugged<map_view_link> plug_map(device_links().map_view, window);
  live_service live;
  testsupport::plugged<live_link> plug_live(device_links().live, live);
  tsubmaps_list& submaps = main_submaps();
  submaps.clear(true);
  submaps.add_command_time = 0;
  submaps.select_submap(submaps.add_submap(3, false));
  trobot_vodudoduz_parameters* rovik = confirmed(12, kRovikType);

  // The modem reported the mobile beacon found again while a stream is live: its re-read waits.
  comeback().reset();
  comeback().configure(1, 5);
  comeback().note_stream_frame(datetime_now_ms());
  comeback().on_found_again(12, datetime_now_ms(), nullptr, nullptr);
  ASSERT_EQ(comeback().deferred(), std::vector<int32_t>{12});

  const size_t before = sim.net.request_count();
  ASSERT_TRUE(read_all_blocks(*rovik));
  drain();
  std::vector<int> submaps_asked;
  for (const auto& rq : seen(tessaro::protocol::kRegRoutedLocation, before))
    if ((rq.function & ~0x20) == 0x03 && rq.address == 12) submaps_asked.push_back(rq.sub);
  EXPECT_EQ(submaps_asked, std::vector<int>{3});
  EXPECT_TRUE(comeback().deferred().empty()) << "the explicit read covers the re-read";
}

TEST_F(read_all_for_devices, write_modified_on_the_modem_tells_the_guards_refusal_and_autosaves_the_map) {
  testsupport::left_panel_capture panel;
  testsupport::plugged<map_view_link> plug_map(device_links().map_view, panel);
  submap_map_state_on_map_saver map_state;
  submap_map_state* saved_state = submap_map_state_link();
  submap_map_state_link() = &map_state;
  submap_writes_ready();
  reset_main_modem_guard();
  main_modem_guard().main_modem_cpu = "ABCDEF";  // another modem was accepted as the main one
  const int saved_maps = autosaved_maps();

  // A router row that is no rate row: the refusal is told all the same.
  tvodudoduz_parameter_int* row = d0->rows.samples_number;
  ASSERT_NE(row, nullptr);
  row->user_edit = true;
  row->set_value(row->value() + 1);
  row->user_edit = false;
  row->mark_for_write();
  write_changed_blocks(*d0);
  drain();
  ASSERT_EQ(panel.lines.size(), 1u);
  EXPECT_EQ(panel.lines[0], "Not written to the modem: " + main_modem_guard().last_refusal + " /30 255");
  EXPECT_EQ(autosaved_maps(), saved_maps + 1);

  submap_map_state_link() = saved_state;
  reset_main_modem_guard();
}
