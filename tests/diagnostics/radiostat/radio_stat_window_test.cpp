// The radio statistics window off screen, its rows and counters coming from the device
// list as it polls devsim: the modem's routed list makes devices present, the short
// telemetry brings the modem's copy of each device's counters while the window is shown.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QPushButton>

#include <filesystem>
#include <fstream>

#include "base/util/data_folders.h"
#include "base/util/file_stamps.h"
#include "devices/blocks/network_blocks.h"
#include "diagnostics/links/traffic_log_control_on_library_log.h"
#include "diagnostics/radiostat/traffic_log_switch.h"
#include "radiostat_fixture.h"
#include "support/doc_picture.h"
#include "tessaro/transport/traffic_log.h"
#include "tools/devsim/radio_tuning.h"
#include "tools/devsim/router_registers.h"

namespace testsupport {
namespace {

using rows = std::vector<std::vector<std::string>>;
const std::vector<std::string> kHeader = {"Device N", "Radio request", "Radio fails", "PERR, %", "RSSI from modem"};

// Cached reads of the routed-device block (the modem's copy) since a request count.
size_t modem_copy_reads(const devsim::sim_network& net, size_t since) {
  size_t n = 0;
  for (const auto& rq : net.requests_since(since))
    if (rq.reg == 0x5002 && rq.mode == 2) ++n;
  return n;
}

TEST_F(radiostat_devsim, the_polled_devices_fill_the_rows_and_their_counters_count_from_the_baseline) {
  vz::Tradio_stat_form form;
  stats_window_link link(form);
  plugged<vz::radio_stats_link> window(vz::radio_stats(), link);
  fake_clock clock;
  vz::item_poll_requests requests;
  polling_everything host;
  vz::tpolling_scheduler polling(list, requests, host);
  auto poll_once = [&] {
    clock.advance(1.5);  // every state answer is old again
    polling.polling_tick();
    drain();
  };

  on_network(5, 42);
  on_network(9, 42);
  modem_counters(5, 100, 4);
  modem_counters(9, 7, 0);
  read_modem_list();
  ASSERT_TRUE(list.device(5)->active);
  ASSERT_TRUE(list.device(5)->short_telemetry);
  EXPECT_EQ(grid(*form.devices_stat_grid), (rows{kHeader, {"5", "0", "0", "", ""}, {"9", "0", "0", "", ""}}))
      << "device 0 is never listed";

  // Hidden: the telemetry does not ask the modem for the counters.
  size_t before = sim.net.request_count();
  poll_once();
  EXPECT_EQ(modem_copy_reads(sim.net, before), 0u);

  form.open_window();
  before = sim.net.request_count();
  poll_once();
  EXPECT_EQ(modem_copy_reads(sim.net, before), 2u);
  EXPECT_EQ(list.device(5)->routed_requests, 100u) << "the record keeps what the window shows";
  EXPECT_EQ(grid(*form.devices_stat_grid)[1][1], "0") << "the first report is the baseline";

  modem_counters(5, 140, 14);
  modem_counters(9, 27, 1);
  poll_once();
  const rows counted = grid(*form.devices_stat_grid);
  EXPECT_EQ(std::vector<std::string>(counted[1].begin(), counted[1].begin() + 4),
            (std::vector<std::string>{"5", "40", "10", "25.0"}));
  // Device 5's first report set every baseline, device 9's too while it had none yet.
  EXPECT_EQ(std::vector<std::string>(counted[2].begin(), counted[2].begin() + 4),
            (std::vector<std::string>{"9", "27", "1", "3.7"}));

  // Clear: the next report counts from here.
  form.clear_button->click();
  poll_once();
  EXPECT_EQ(grid(*form.devices_stat_grid)[1][1], "0");
  EXPECT_EQ(grid(*form.devices_stat_grid)[1][3], "");

  // Frozen, the reports are dropped; the button says how to leave it.
  form.freeze_button->click();
  EXPECT_EQ(form.freeze_button->text().toStdString(), "Unfreeze");
  modem_counters(5, 150, 14);
  poll_once();
  EXPECT_EQ(grid(*form.devices_stat_grid)[1][1], "0");
  form.freeze_button->click();
  EXPECT_EQ(form.freeze_button->text().toStdString(), "Freeze");
  poll_once();
  EXPECT_EQ(grid(*form.devices_stat_grid)[1][1], "10");

  // A read of the routed block itself brings the counters too while the window is shown;
  // the record keeps only those that come with the telemetry.
  modem_counters(5, 170, 15);
  ASSERT_TRUE(vz::read_routed_device_params(*list.device(5)));
  drain();
  EXPECT_EQ(grid(*form.devices_stat_grid)[1][1], "30");
  EXPECT_EQ(list.device(5)->routed_requests, 150u);
  modem_counters(5, 160, 14);
  poll_once();

  testsupport::save_doc_picture(form, "radio_statistics.png");

  // A device the modem reports asleep leaves; one that stays keeps its counters. Awake
  // again, the device starts from zero.
  using entry = devsim::router_registers::list_entry;
  auto* modem_list = sim.net.behaviour<devsim::router_registers>();
  modem_list->set_routed_devices({entry{5, 8, 47, 42, 0, 0, 0x01}, entry{9, 8, 47, 42 | 0x80, 0, 0, 0x01}});
  read_modem_list();
  ASSERT_TRUE(list.device(9)->sleeping);
  rows after = grid(*form.devices_stat_grid);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[1][0], "5");
  EXPECT_EQ(after[1][1], "20");
  modem_list->set_routed_devices({entry{5, 8, 47, 42, 0, 0, 0x01}, entry{9, 8, 47, 42, 0, 0, 0x01}});
  read_modem_list();
  after = grid(*form.devices_stat_grid);
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[2], (std::vector<std::string>{"9", "0", "0", "", ""}));

  // Gone from the modem's list: the row goes too.
  sim.net.behaviour<devsim::radio_tuning>()->hide_except_offset(9, 99);
  modem_list->set_routed_devices({entry{5, 8, 47, 42, 0, 0, 0x01}});
  read_modem_list();
  ASSERT_FALSE(list.device(9)->active);
  EXPECT_EQ(grid(*form.devices_stat_grid).size(), 2u);
}

TEST(radio_counters, counters_that_move_without_new_failures_restart_the_back_off) {
  struct case_ {
    const char* name;
    uint32_t requests, fails;
    bool restarted;
  };
  const case_ cases[] = {
      {"asked again, nothing failed", 110, 5, true},
      {"asked again, one more failure", 120, 6, false},
      {"not asked since", 100, 5, false},
  };
  for (const case_& c : cases) {
    SCOPED_TRACE(c.name);
    vz::trobot_vodudoduz_parameters d;
    d.note_routed_counters(100, 5);
    d.failed_exchanges = 3;
    d.note_routed_counters(c.requests, c.fails);
    EXPECT_EQ(d.failed_exchanges == 0, c.restarted);
    EXPECT_EQ(d.routed_requests, c.requests);
    EXPECT_EQ(d.routed_fails, c.fails);
  }
}

class recorded_traffic : public vz::traffic_log_control {
 public:
  bool map_box_checked() override { return map_box; }
  void set_library_log(bool on) override { calls.push_back(on); }
  bool map_box = false;
  std::vector<bool> calls;
};

TEST_F(radiostat_devsim, the_traffic_log_runs_while_either_box_holds_it) {
  struct box_case {
    bool stats, map, runs;
  };
  const box_case cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
  vz::Tradio_stat_form form;
  for (const box_case& c : cases) {
    SCOPED_TRACE(std::string("stats ") + (c.stats ? "on" : "off") + ", map " + (c.map ? "on" : "off"));
    recorded_traffic traffic;
    traffic.map_box = c.map;
    vz::radiostat_links().traffic = &traffic;
    form.log_obmen_insert_check->setChecked(!c.stats);
    traffic.calls.clear();
    form.log_obmen_insert_check->setChecked(c.stats);
    EXPECT_EQ(traffic.calls, std::vector<bool>{c.runs});
  }
  // Through the library: the box starts its log, clearing it stops it.
  vz::traffic_log_control_on_library_log library_log([] { return false; });  // the map window's box clear
  vz::radiostat_links().traffic = &library_log;
  form.log_obmen_insert_check->setChecked(false);
  form.log_obmen_insert_check->setChecked(true);
  EXPECT_TRUE(tessaro::traffic_log::instance().is_open());
  form.log_obmen_insert_check->setChecked(false);
  EXPECT_FALSE(tessaro::traffic_log::instance().is_open());
  EXPECT_FALSE(form.pages->isTabVisible(1)) << "the stream page is not offered";
}

TEST_F(radiostat_devsim, pictures_are_numbered_and_never_written_over) {
  vz::Tradio_stat_form form;
  form.resize(400, 300);
  form.open_window();
  const std::string stem = vz::radio_debug_folder() + "radio_stat_" + vz::file_stamp_date() + "_";
  std::ofstream(stem + "000.png") << "an earlier run's picture";
  const std::string first = form.saveg_buttonClick();
  EXPECT_EQ(first, stem + "001.png");
  QImage picture(QString::fromStdString(first));
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.size(), QSize(form.width() - 1, form.height() - 1));
  EXPECT_FALSE(picture.hasAlphaChannel());
  std::ifstream earlier(stem + "000.png");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(earlier), {}), "an earlier run's picture");
  form.save_and_close_button->click();
  EXPECT_TRUE(std::filesystem::exists(stem + "002.png"));
  EXPECT_FALSE(form.isVisible());
}

}  // namespace
}  // namespace testsupport
