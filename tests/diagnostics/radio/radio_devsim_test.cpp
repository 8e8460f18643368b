// The radio test emission and the spectrum scan through the device records, the
// program's queue and the library against devsim on a pseudo-terminal: the command bytes
// a unit receives, and a sweep paced by device 0's state-data answers whose RSSI is the
// level devsim's modem hears at the frequency the unit was told.
#include <gtest/gtest.h>

#include <algorithm>

#include "devices/blocks/network_fixture.h"
#include "devices/links/device_events.h"
#include "devices/records/device_record.h"
#include "devices/requests/block_requests.h"
#include "diagnostics/radio/device_list_radio.h"
#include "diagnostics/radio/spectrum_scan.h"
#include "diagnostics/radio/test_emission.h"
#include "tools/devsim/command_registers.h"
#include "tools/devsim/radio_spectrum.h"
#include "wire/misc_commands.h"
#include "wire/registers.h"

using namespace vz;

namespace {

// The scan window's share of the device events as the wiring registers it.
class scan_diagnostics {
 public:
  explicit scan_diagnostics(spectrum_scan& s) : scan(s) {}
  void listen(device_event_lists& events) {
    events.radio_scan_started.add("scan", [this](bool ok) { radio_scan_started(ok); });
    events.radio_scan_sample.add("scan", [this](int32_t rssi_dbm) { radio_scan_sample(rssi_dbm); });
  }
  void radio_scan_started(bool ok) {
    ++answers;
    if (ok) {
      scan.acknowledged();
    } else {
      scan.failed();
    }
  }
  void radio_scan_sample(int32_t rssi_dbm) {
    samples.push_back(rssi_dbm);
    scan.sample(rssi_dbm);
  }
  spectrum_scan& scan;
  int answers = 0;
  std::vector<int32_t> samples;
};

class radio_devsim : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    beacon = confirmed(3, 30);
    list.set_selected_device(beacon);
    // The modem's state data before any tuning: nothing heard.
    sim.net.modem().set_register(tessaro::protocol::kRegState, std::vector<uint8_t>(36));
    spectrum = sim.net.behaviour<devsim::radio_spectrum>();
    ASSERT_NE(spectrum, nullptr);
    spectrum->set_chip(d0->radio_chip_kind);
  }
  std::vector<devsim::command_registers::command> commands_to(uint8_t address) const {
    return sim.net.behaviour<devsim::command_registers>()->accepted(address);
  }
  std::vector<uint16_t> tunings_of(uint8_t address) const {
    std::vector<uint16_t> out;
    for (const auto& t : spectrum->tunings())
      if (t.address == address) out.push_back(t.tenths_mhz);
    return out;
  }
  // Queue steps until the condition holds (the sweep never empties the queue by itself).
  // With polling, device 0's state data is asked for every few steps, as the polling tick
  // asks for it whatever the scan is waiting for.
  template <typename F>
  void step_until(F done, bool polling = false) {
    for (int i = 0; i < 4000 && !done(); ++i) {
      if (polling && i % 3 == 0) d0->request<trobot_async_read_state_data>().start_mode(2);
      get_async_queue()->dispatch();
      run_posted();
    }
    ASSERT_TRUE(done());
  }

  trobot_vodudoduz_parameters* beacon = nullptr;
  devsim::radio_spectrum* spectrum = nullptr;
  device_list_radio devices;
};

}  // namespace

TEST_F(radio_devsim, test_emissions_reach_the_selected_unit_as_their_command_bytes) {
  struct row {
    const char* name;
    emission_controls controls;
    bool modulated;
    std::vector<uint8_t> bytes;  // the first eight argument bytes
  };
  emission_controls ctx_with_options;
  ctx_with_options.carrier_sense = true;
  ctx_with_options.carrier_sense_dbm = -90;
  ctx_with_options.hopping_index = 1;
  emission_controls narrow;
  narrow.frequency_mhz = 433.92f;
  narrow.rate_choice = 0;
  narrow.tx_power_dbm = -16;
  emission_controls wide;
  wide.frequency_mhz = 920.5f;
  wide.rate_choice = 2;
  wide.tx_power_dbm = 14;
  wide.carrier_sense = true;
  wide.carrier_sense_dbm = -127;
  wide.hopping_index = 2;
  wide.separation_mhz = 6.0;
  wide.tx_time_ms = 100;
  const std::vector<row> rows{
      // 921.300 MHz = 921300 kHz = 0x0E0ED4; 200 Kbps is profile 4.
      {"continuous carrier", ctx_with_options, false, {0xD4, 0x0E, 0x0E, 8, 10, 0, 0, 0}},
      {"defaults", emission_controls{}, true, {0xD4, 0x0E, 0x0E, 9, 10, 0, 7 << 2, 20}},
      // 433920 kHz = 0x069F00; 38 Kbps is profile 0; -16 dBm is 0xF0.
      {"38 Kbps at the lowest power", narrow, true, {0x00, 0x9F, 0x06, 1, 0xF0, 0, 7 << 2, 20}},
      // 920500 kHz = 0x0E0BB4; 400 Kbps is profile 3; -127 dBm is 0x81; 6.0 MHz dwell test.
      {"400 Kbps dwell test", wide, true, {0xB4, 0x0B, 0x0E, 7, 14, 0x81, 60 * 4 + 2, 100}},
  };
  for (const row& r : rows) {
    ASSERT_TRUE(devices.send_test_emission(emission_of(r.controls, r.modulated))) << r.name;
    drain();
  }
  const auto got = commands_to(3);
  ASSERT_EQ(got.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(got[i].code, tessaro::protocol::misc::kTestEmission);
    ASSERT_EQ(got[i].args.size(), kTestEmissionBytes);
    EXPECT_EQ(std::vector<uint8_t>(got[i].args.begin(), got[i].args.begin() + 8), rows[i].bytes);
    EXPECT_TRUE(std::all_of(got[i].args.begin() + 8, got[i].args.end(), [](uint8_t b) { return b == 0; }));
  }
  EXPECT_TRUE(commands_to(255).empty());  // the modem was not told anything
}

TEST_F(radio_devsim, a_unit_without_confirmed_initialisation_gets_no_emission) {
  auto* fresh = add(4, 30);
  list.set_selected_device(fresh);
  EXPECT_FALSE(devices.send_test_emission(emission_of({}, true)));
  drain();
  EXPECT_TRUE(commands_to(4).empty());
}

TEST_F(radio_devsim, the_sweep_charts_the_levels_the_modem_hears_and_stops_once) {
  spectrum->set_floor(-100);
  spectrum->set_level(4120, -50);
  spectrum->set_level(4130, -61);
  spectrum->set_level(4140, -88);
  spectrum_scan scan(devices);
  scan_diagnostics diagnostics(scan);
  diagnostics.listen(device_events());
  scan.rebuild(412.0f, 415.0f, 1.0f);
  ASSERT_EQ(scan.points().size(), 4u);
  scan.set_running(true, true);
  // Device 0's state-data polling paces the sweep; one read starts it.
  d0->request<trobot_async_read_state_data>().start_mode(2);
  // Twice round the band and onto the first point again.
  step_until([&] { return tunings_of(3).size() >= 9; });
  std::vector<float> rssi;
  for (const scan_point& p : scan.points()) rssi.push_back(p.rssi_dbm);
  EXPECT_EQ(rssi, (std::vector<float>{-50, -61, -88, -100}));
  // One command per point: an answer is never taken for a later point.
  EXPECT_EQ(tunings_of(3), (std::vector<uint16_t>{4120, 4130, 4140, 4150, 4120, 4130, 4140, 4150, 4120}));

  scan.set_running(false, true);
  drain();
  const auto all = tunings_of(3);
  EXPECT_EQ(std::count(all.begin(), all.end(), uint16_t(0)), 1);
  EXPECT_EQ(all.back(), 0);
}

TEST_F(radio_devsim, a_sweep_left_running_by_a_closed_window_is_stopped_by_the_next_answer) {
  spectrum_scan scan(devices);
  scan_diagnostics diagnostics(scan);
  diagnostics.listen(device_events());
  scan.rebuild(868.0f, 869.0f, 0.5f);
  scan.set_running(true, true);
  d0->request<trobot_async_read_state_data>().start_mode(2);
  step_until([&] { return tunings_of(3).size() >= 2; });
  scan.set_running(false, false);  // as the window's close does: nothing sent now
  drain();
  const auto all = tunings_of(3);
  EXPECT_EQ(std::count(all.begin(), all.end(), uint16_t(0)), 1);
  EXPECT_EQ(all.back(), 0);
}

TEST_F(radio_devsim, with_device_0_polled_all_along_each_point_still_gets_its_own_level) {
  spectrum->set_floor(-100);
  spectrum->set_level(4120, -50);
  spectrum->set_level(4130, -61);
  spectrum->set_level(4140, -88);
  spectrum_scan scan(devices);
  scan_diagnostics diagnostics(scan);
  diagnostics.listen(device_events());
  scan.rebuild(412.0f, 415.0f, 1.0f);
  scan.set_running(true, true);
  step_until([&] { return tunings_of(3).size() >= 9; }, true);
  std::vector<float> rssi;
  for (const scan_point& p : scan.points()) rssi.push_back(p.rssi_dbm);
  EXPECT_EQ(rssi, (std::vector<float>{-50, -61, -88, -100}));
  // More samples than points: the samples between a command and its answer sent nothing.
  EXPECT_GT(diagnostics.samples.size(), tunings_of(3).size());
  scan.set_running(false, true);
  drain();
}
