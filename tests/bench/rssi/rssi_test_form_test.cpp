// The RSSI window as the bench's stage 4, off screen over the simulated network: the
// bench's RSSI button opens it beside the bench for the reference beacon, its ticks follow
// the beacon's answers and the modem's RSSI row, and its close brings the verdict into the
// bench's "RSSI test" row; a close before the end fails without forcing. And the picture.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <chrono>
#include <memory>
#include <thread>

#include "bench/links/devices_bench_rssi_window_on_rssi_test_form.h"
#include "bench/multitest/window/devices_db_form.h"
#include "bench/rssi/window/rssi_test_form.h"
#include "devices/blocks/network_fixture.h"
#include "devices/polling/poll_request_items.h"
#include "devices/records/device_record.h"
#include "devices/requests/block_requests.h"
#include "support/doc_picture.h"
#include "support/qt_app.h"
#include "tools/devsim/live_state.h"

using namespace vz;

class rssi_form_test : public testsupport::network_test {
 protected:
  void SetUp() override {
    testsupport::qt_app();
    network_test::SetUp();
    reset_devices_bench_links();
    bench_form = std::make_unique<Tdevices_db_form>(bench_devices);
    rssi_form = std::make_unique<Trssi_test_form>(rssi_devices, [this](bool passed, bool ran_to_end) {
      bench_form->bench().stage_result(4, passed, ran_to_end);
    });
    devices_bench_links().rssi_window = &rssi_link;
    dut = confirmed(10, 48);  // a modem on the bench, reached through the port's modem
    for (size_t i = 0; i < dut->cpu_id.size(); ++i) dut->cpu_id[i] = uint8_t(0xB0 + i);
    beacon = confirmed(5, 30);
    list.set_selected_device(dut);
    bench_form->show_bench();
  }
  void TearDown() override {
    rssi_form.reset();
    bench_form.reset();
    reset_devices_bench_links();
    network_test::TearDown();
  }
  // Ticks of the window: the beacon answers (its uptime grows) and the modem reports `dbm`.
  void ticks(int n, int32_t dbm, bool answers = true) {
    for (int i = 0; i < n && rssi_form->isVisible(); ++i) {
      if (answers) beacon->rows.time_from_reset->device_seconds += 1;
      d0->rows.rssi->set_value(dbm);
      rssi_form->Timer1Timer();
    }
  }
  const bench_row_value& rssi_row() { return bench_form->bench().rows[row_rssi]; }

  bench_list_devices bench_devices{&list};
  rssi_list_devices rssi_devices{&list};
  devices_bench_rssi_window_on_rssi_test_form rssi_link{[this] { return rssi_form.get(); }};
  std::unique_ptr<Tdevices_db_form> bench_form;
  std::unique_ptr<Trssi_test_form> rssi_form;
  trobot_vodudoduz_parameters* dut = nullptr;
  trobot_vodudoduz_parameters* beacon = nullptr;
};

TEST_F(rssi_form_test, the_bench_opens_it_and_takes_its_verdict) {
  ASSERT_TRUE(bench_form->rssi_test_button->isEnabled());
  bench_form->rssi_test_button->click();
  ASSERT_TRUE(rssi_form->isVisible());
  EXPECT_EQ(rssi_form->windowTitle(), "RSSI test");
  EXPECT_EQ(rssi_devices.test_device(), beacon);
  EXPECT_EQ(rssi_form->x(), bench_form->right_edge());
  ticks(30, -70);
  EXPECT_EQ(rssi_form->rssi_label->text(), "-70 dBm");
  EXPECT_EQ(rssi_form->ProgressBar1->value(), 30);
  testsupport::save_doc_picture(*rssi_form, "rssi_test_window.png");
  ticks(30, -74);
  EXPECT_FALSE(rssi_form->isVisible());  // closed itself on the tick past 50
  EXPECT_EQ(rssi_row().text, "-74 dBm");
  EXPECT_EQ(rssi_row().colour, kBenchGreen);
  EXPECT_EQ(rssi_row().state, kRowPassed);

  bench_form->rssi_test_button->click();
  ticks(20, -70);
  ticks(40, -76);
  EXPECT_EQ(rssi_row().text, "-76 dBm");
  EXPECT_EQ(rssi_row().colour, kBenchRed);
}

// A beacon that answers only after 3 s still passes on the values shown from then on.
TEST_F(rssi_form_test, a_late_first_answer_still_passes) {
  d0->rows.rssi->set_value(-88);
  bench_form->rssi_test_button->click();
  ticks(30, -90, false);
  EXPECT_EQ(rssi_form->rssi_label->text(), "-88 dBm");  // the value at the start, not counted
  ticks(30, -72);
  EXPECT_EQ(rssi_row().text, "-72 dBm");
  EXPECT_EQ(rssi_row().colour, kBenchGreen);
}

// Closed after 2 s: a failure, but the row that had passed keeps its green; a first run
// closed early turns it red.
TEST_F(rssi_form_test, a_close_before_the_end_fails_without_forcing) {
  bench_form->rssi_test_button->click();
  ticks(20, -60);
  rssi_form->close_button->click();
  EXPECT_EQ(rssi_row().colour, kBenchRed);

  bench_form->rssi_test_button->click();
  ticks(60, -60);
  EXPECT_EQ(rssi_row().colour, kBenchGreen);
  bench_form->rssi_test_button->click();
  ticks(20, -60);
  rssi_form->close_button->click();
  EXPECT_EQ(rssi_row().colour, kBenchGreen);
}

TEST_F(rssi_form_test, without_a_beacon_to_follow_the_window_closes_and_the_stage_fails) {
  beacon->active = false;
  // The pre-check wants one awake reference and so refuses the stage here: the window
  // is started as the running stage would start it.
  bench_form->bench().test_mode = kBenchRunning;
  rssi_link.open_beside(bench_form->right_edge());
  EXPECT_FALSE(rssi_form->isVisible());
  EXPECT_EQ(rssi_row().colour, kBenchRed);
}

// A beacon that never answers during the run gave no value: the row says so instead of
// storing a level of 0 dBm that nothing measured.
TEST_F(rssi_form_test, a_device_that_never_answers_stores_no_level) {
  bench_form->rssi_test_button->click();
  ticks(60, -60, false);
  EXPECT_FALSE(rssi_form->isVisible());
  EXPECT_EQ(rssi_row().text, "No reply");
  EXPECT_EQ(rssi_row().colour, kBenchRed);
}

// The modem on the port under test, the network as devsim runs it: the beacon's short
// telemetry and the modem's state come through the program's own reads, the beacon's time
// since reset counts and the modem reports the link to the unit it reached. A good unit
// passes with the level the modem heard, where a network whose units' clocks stood still
// stored "0 dBm" in red.
TEST_F(rssi_form_test, a_good_unit_passes_on_the_answers_of_the_running_network) {
  devsim::add_live_state(sim.net);
  list.set_selected_device(d0);
  bench_form->bench().refresh_device_row(true);
  ASSERT_EQ(bench_form->bench().kind, 2);
  const auto read_both = [&] {
    beacon->request<trobot_async_read_short_telemetry>().start_short();
    d0->request<trobot_async_read_state_data>().start_mode(0);
    drain();
  };
  read_both();
  bench_form->rssi_test_button->click();
  ASSERT_TRUE(rssi_form->isVisible());
  EXPECT_EQ(rssi_devices.test_device(), beacon);
  rssi_form->Timer1Timer();
  // The units' clocks count whole seconds.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  for (int i = 0; i < 60 && rssi_form->isVisible(); ++i) {
    read_both();
    rssi_form->Timer1Timer();
  }
  EXPECT_FALSE(rssi_form->isVisible());
  EXPECT_EQ(rssi_row().text, std::to_string(devsim::live_state::link_dbm(5)) + " dBm");
  EXPECT_EQ(rssi_row().colour, kBenchGreen);
}
