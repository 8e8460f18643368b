// The beacon and modem bench's model against the simulated network: which rows a device
// kind tests, the device under test kept while a unit is not identified, a whole run of
// stages one after another with the stage windows' reports, the oscilloscope's and RSSI
// pre-checks, "Start incomplete tests", the Wi-Fi stage through the modem's scan command
// and the interfaces test through the library, shown a second after its answer.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/device_helpers/device_type_helpers.h"
#include "base/state/global_state.h"
#include "base/strings/string_table.h"
#include "base/util/mono_clock.h"
#include "bench/multitest/devices_bench.h"
#include "devices/blocks/network_fixture.h"
#include "devices/links/device_events.h"
#include "devices/records/device_record.h"
#include "live/log/loggers.h"
#include "tools/devsim/command_registers.h"
#include "tools/devsim/sim_network.h"
#include "wire/registers.h"

using namespace vz;
namespace proto = tessaro::protocol;

namespace {

class fake_view : public devices_bench_view {
 public:
  bool shown() override { return visible; }
  void show_notice(const std::string& text, color_t colour) override {
    notice = text;
    notice_colour = colour;
  }
  void rows_changed() override {}
  void controls_changed() override {}
  void start_next_stage_timer() override { ++timer_starts; }
  int32_t right_edge() override { return 800; }

  bool visible = true;
  std::string notice;
  color_t notice_colour = 0;
  int timer_starts = 0;
};

// The stage windows as the bench opens them: each opening is one line.
class fake_windows : public devices_bench_windows {
 public:
  void open_self_calibration() override { opened.push_back("selfcal"); }
  void open_self_test() override { opened.push_back("selftest"); }
  selftest_reading self_test() override { return selftest; }
  void open_oscilloscope(int32_t kind, int32_t stage, int32_t direction, bool start) override {
    opened.push_back("oscilloscope kind " + std::to_string(kind) + " stage " + std::to_string(stage) + " direction " +
                     std::to_string(direction) + (start ? " test" : ""));
  }
  oscilloscope_reading oscilloscope() override { return osc; }
  void oscilloscope_setup_again() override {}

  std::vector<std::string> opened;
  selftest_reading selftest{"selftest.png", 31000, 5.0};
  oscilloscope_reading osc{"osc.png", -61, 7};
};

class fake_map : public devices_bench_map {
 public:
  void set_wifi_countdown(int32_t n) override { countdown = n; }
  int32_t countdown = 0;
};

// The device code's answers reach the bench as the wiring registers it.
class answers_to_bench {
 public:
  void listen(device_event_lists& events) {
    events.interfaces_test_result.add(
        "beacon bench", [this](int32_t test, uint8_t result, uint8_t ok, trobot_vodudoduz_parameters* d) {
          if (bench) bench->interfaces_test_answer(test, result, ok != 0, d);
        });
  }
  tdevices_bench* bench = nullptr;
};

class counting_results : public devices_bench_results_stand_in {
 public:
  void write_row(const tdevices_bench&) override { ++written; }
  int written = 0;
};

// The unit on the port answers the interfaces test with a result byte.
class interfaces_unit : public devsim::register_behaviour {
 public:
  std::optional<std::vector<uint8_t>> read(devsim::sim_device& dev, const devsim::request_info& rq) override {
    if (rq.reg != proto::kRegInterfacesTest || dev.address() != 255) return std::nullopt;
    std::vector<uint8_t> answer(16, 0);
    answer[0] = result;
    return answer;
  }
  uint8_t result = 0;
};

}  // namespace

class devices_bench_model : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    gparams().usound_freq_index = 2;  // 31000 Hz
    mono_clock_hook() = [this] { return clock; };
    reset_devices_bench_links();
    devices_bench_links().windows = &windows;
    devices_bench_links().map = &map;
    devices_bench_links().results = &results;
    bench = std::make_unique<tdevices_bench>(devices, view);
    answers.bench = bench.get();
    answers.listen(device_events());
  }
  void TearDown() override {
    bench.reset();
    reset_devices_bench_links();
    mono_clock_hook() = {};
    network_test::TearDown();
  }
  // An awake, identified unit of the network, selected as the device under test.
  trobot_vodudoduz_parameters* unit(uint8_t address, uint8_t type, uint8_t variant = 0) {
    trobot_vodudoduz_parameters* d = confirmed(address, type);
    d->variant = variant;
    for (size_t i = 0; i < d->cpu_id.size(); ++i) d->cpu_id[i] = uint8_t(address * 16 + i);
    return d;
  }
  void select(trobot_vodudoduz_parameters* d) {
    list.set_selected_device(d);
    bench->refresh_device_row(false);
  }
  std::set<int32_t> not_applicable() const {
    std::set<int32_t> out;
    for (int32_t r = 0; r < kBenchRows; ++r)
      if (bench->rows[size_t(r)].state == kRowNotApplicable) out.insert(r);
    return out;
  }
  std::set<int32_t> pending() const {
    std::set<int32_t> out;
    for (int32_t s = 0; s < kBenchStages; ++s)
      if (bench->pending[size_t(s)]) out.insert(s);
    return out;
  }
  const bench_row_value& row(int32_t r) const { return bench->rows[size_t(r)]; }

  double clock = 1000;
  bench_list_devices devices{&list};
  fake_view view;
  fake_windows windows;
  fake_map map;
  counting_results results;
  answers_to_bench answers;
  std::unique_ptr<tdevices_bench> bench;
};

TEST(devices_bench_kind, type_and_sub_type_give_the_kind_first_match_wins) {
  struct kind_case {
    uint32_t type, sub_type;
    int32_t kind;
  };
  const kind_case cases[] = {{24, 0, 1},  {48, 0, 2},  {46, 0, 3},  {22, 0, 4},  {31, 0, 5},  {32, 0, 6},  {47, 3, 6},
                             {41, 0, 7},  {37, 0, 8},  {36, 0, 9},  {43, 0, 10}, {57, 0, 10}, {44, 0, 11},
                             {59, 0, 11}, {32, 6, 12}, {47, 2, 13}, {32, 1, 14}, {10, 0, 0},  {0, 0, 0}};
  for (const kind_case& c : cases)
    EXPECT_EQ(bench_device_kind(c.type, c.sub_type), c.kind) << "type " << c.type << " sub-type " << c.sub_type;
}

// Each kind tests its own rows: the others read "not applicable" and stay white.
TEST_F(devices_bench_model, a_kind_marks_the_rows_it_does_not_test) {
  struct rows_case {
    uint8_t type, variant;
    uint16_t hardware_code;
    std::set<int32_t> not_applicable;
    const char* caption;
  };
  const rows_case cases[] = {
      {24, 0, 0, {6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18}, "Modem HW v2.7"},
      {30, 0, 0, {13, 14, 15, 16}, "Beacon HW v2.7"},
      {22, 0, 0, {7, 13, 14, 15, 16}, "Beacon HW v2.3"},
      {41, 0, 0, {6, 8, 9, 11, 13, 14, 15, 16}, "Beacon Gravik-RX"},
      {37, 0, 0, {6, 8, 9, 11, 13, 14, 15, 16}, "Beacon Gravik-TX"},  // row 6 quietly
      {42, 0, 0, {6, 8, 13, 14, 15, 16}, "lumetor"},
      {56, 0, 0, {6, 8, 13, 14, 15}, "lumetor-4"},                  // the -4 generation has a quartz row
      {44, 2, 0x40, {6, 8, 9, 11, 13, 16}, "Gravik-RX-O"},           // RX-only, O variant
      {44, 0, 0, {6, 8, 13, 16}, "Gravik.Lumetor"},
      {32, 6, 0, {6, 8, 9, 11, 13, 14, 15, 16}, "Lenvu"},
  };
  for (const rows_case& c : cases) {
    SCOPED_TRACE(c.caption);
    trobot_vodudoduz_parameters* d = unit(uint8_t(10 + (&c - cases)), c.type, c.variant);
    d->hardware_code = c.hardware_code;
    select(d);
    EXPECT_EQ(not_applicable(), c.not_applicable);
    EXPECT_EQ(row(row_type).text, c.caption);
    EXPECT_EQ(row(row_type).colour, kBenchGreen);
    EXPECT_EQ(row(row_id).text, uid_short_hex(d->cpu_id.data()));
    EXPECT_EQ(row(row_address).text.size(), 3u);
    if (!c.not_applicable.count(row_modem)) EXPECT_EQ(row(row_modem).text, uid_short_hex(d0->cpu_id.data()));
    for (int32_t r : c.not_applicable) {
      if (r == row_frequency) continue;  // a quiet mark keeps the text until a result is set
      EXPECT_EQ(row(r).text, "not applicable") << "row " << r;
      EXPECT_EQ(row(r).colour, kBenchWhite);
    }
  }
}

// A unit not yet identified does not take the grid of the device before it.
TEST_F(devices_bench_model, an_unidentified_unit_leaves_the_previous_grid) {
  trobot_vodudoduz_parameters* first = unit(3, 30);
  select(first);
  bench->set_row(row_factory, "kept", kBenchGreen);
  trobot_vodudoduz_parameters* fresh = unit(4, 30);
  fresh->cpu_id.fill(0);
  select(fresh);
  EXPECT_EQ(row(row_factory).text, "kept");
  EXPECT_EQ(row(row_address).text, "003");
  // Identified, it is a new identity: the rows start again.
  for (size_t i = 0; i < fresh->cpu_id.size(); ++i) fresh->cpu_id[i] = uint8_t(0x40 + i);
  bench->refresh_device_row(false);
  EXPECT_EQ(row(row_address).text, "004");
  EXPECT_NE(row(row_factory).text, "kept");
}

// A stationary beacon from "Start all tests" to the end: each stage opens its window, its
// report fills the rows and the next-stage timer takes the next one.
TEST_F(devices_bench_model, start_all_runs_the_stages_in_turn_with_the_windows_reports) {
  trobot_vodudoduz_parameters* dut = unit(3, 30);
  trobot_vodudoduz_parameters* reference = unit(7, 30);
  select(dut);
  bench->start_all();
  EXPECT_EQ(bench->test_mode, kBenchRunning);
  EXPECT_EQ(windows.opened, (std::vector<std::string>{"selfcal"}));
  EXPECT_EQ(pending(), (std::set<int32_t>{0, 1, 2, 3}));

  bench->stage_result(0, true, true);
  EXPECT_EQ(row(row_selfcal).text, "OK");
  EXPECT_EQ(row(row_selfcal).state, kRowPassed);
  EXPECT_EQ(view.timer_starts, 1);
  EXPECT_EQ(results.written, 1);
  bench->timer_next_stage();
  EXPECT_EQ(windows.opened.back(), "selftest");

  bench->stage_result(1, true, true);
  EXPECT_EQ(row(row_selftest).text, "selftest.png");
  EXPECT_EQ(row(row_frequency).text, "31000 Hz");
  EXPECT_EQ(row(row_frequency).colour, kBenchGreen);
  bench->timer_next_stage();
  EXPECT_EQ(windows.opened.back(), "oscilloscope kind 0 stage 2 direction 1");

  // A report while the next stage is being started is not taken.
  bench->busy = true;
  bench->stage_result(2, false, true);
  bench->busy = false;
  EXPECT_EQ(row(row_oscilloscope).text, "not tested");

  bench->mark_test_done(2);
  EXPECT_EQ(row(row_oscilloscope).text, "Test done");
  EXPECT_EQ(row(row_oscilloscope).colour, kBenchYellow);
  bench->stage_result(2, true, true);
  EXPECT_EQ(row(row_oscilloscope).text, "osc.png");
  EXPECT_EQ(row(row_rssi).text, "-61 dBm");
  EXPECT_EQ(row(row_rssi).state, kRowNotPassed);  // the oscilloscope's RSSI leaves its state
  EXPECT_EQ(row(row_reference).text, uid_short_hex(reference->cpu_id.data()));
  EXPECT_EQ(row(row_reference).state, kRowPassed);
  bench->timer_next_stage();
  EXPECT_EQ(windows.opened.back(), "oscilloscope kind 1 stage 3 direction 0 test");

  bench->stage_result(3, false, true);
  EXPECT_EQ(row(row_nchannel).text, "failed");
  EXPECT_EQ(row(row_nchannel).colour, kBenchRed);
  bench->timer_next_stage();
  EXPECT_EQ(bench->test_mode, kBenchFinished);
  EXPECT_TRUE(pending().empty());

  // Results after the run are not taken.
  bench->stage_result(3, true, true);
  EXPECT_EQ(row(row_nchannel).text, "failed");

  // "Start incomplete tests" takes the rows still at state 0: the n-channel oscilloscope
  // and the RSSI row, which only the oscilloscope stage fills (its state never changes).
  bench->start_tests(1, 0);
  EXPECT_EQ(pending(), (std::set<int32_t>{2, 3}));
}

TEST_F(devices_bench_model, the_frequency_outside_the_tolerance_fails_its_row) {
  select(unit(3, 30));
  bench->run_row(row_selftest);
  windows.selftest.frequency = 33000;  // 31000 +- 5 %: 29450 .. 32550
  bench->stage_result(1, true, true);
  EXPECT_EQ(row(row_selftest).colour, kBenchGreen);
  EXPECT_EQ(row(row_frequency).text, "33000 Hz");
  EXPECT_EQ(row(row_frequency).colour, kBenchRed);
  EXPECT_EQ(row(row_frequency).state, kRowNotPassed);
  // The selector on 34000 Hz takes the same measurement.
  bench->selector.set_index(8);
  EXPECT_TRUE(bench->frequency_passes(33000));
}

// The label waits for the oscilloscope rows and a frequency that is not red.
TEST_F(devices_bench_model, the_label_may_be_printed_once_the_oscilloscope_rows_passed) {
  select(unit(3, 30));
  EXPECT_FALSE(bench->print_allowed());
  for (int32_t r : {row_selftest, row_oscilloscope}) bench->rows[size_t(r)].state = kRowPassed;
  EXPECT_FALSE(bench->print_allowed());
  bench->rows[row_nchannel].state = kRowPassed;
  EXPECT_TRUE(bench->print_allowed());
  bench->set_row(row_frequency, "40000 Hz", kBenchRed);
  EXPECT_FALSE(bench->print_allowed());
  set_interface_mode_value(2);  // the administrator prints an unfinished label
  EXPECT_TRUE(bench->print_allowed());
  set_interface_mode_value(0);
}

// The label's lines: a modem names its band in MHz, other units the band, the selected
// ultrasonic frequency (known only from a green frequency row) and an IMU from a green IMU
// row; in interface mode 2 the administrator's marks decide and an unfinished unit's serial
// ends in " A".
TEST_F(devices_bench_model, the_label_names_band_frequency_and_imu_as_the_rows_say) {
  struct label_case {
    const char* name;
    uint8_t type;
    int32_t band_index;
    color_t frequency_colour, imu_colour;
    int32_t mode;
    bool manual_frequency, manual_imu;
    const char* band_line;
  };
  const label_case cases[] = {
      {"modem at 915", 48, 1, kBenchWhite, kBenchWhite, 0, false, false, "915/868 MHz"},
      {"modem at 433", 48, 0, kBenchWhite, kBenchWhite, 0, false, false, "433 MHz"},
      {"hubrex at 915", 46, 1, kBenchGreen, kBenchGreen, 0, false, false, "915/868 MHz"},
      {"beacon measured, with IMU", 30, 1, kBenchGreen, kBenchGreen, 0, false, false, "915-25k-IMU"},
      {"beacon frequency red", 30, 1, kBenchRed, kBenchWhite, 0, false, false, "915-N/A"},
      {"beacon at 433 without IMU", 30, 0, kBenchGreen, kBenchRed, 0, false, false, "433-25k"},
      {"administrator marks both", 30, 1, kBenchRed, kBenchRed, 2, true, true, "915-25k-IMU"},
      {"administrator marks neither", 30, 1, kBenchGreen, kBenchGreen, 2, false, false, "915-N/A"},
  };
  gparams().usound_freq_index = 1;  // 25000 Hz
  for (const label_case& c : cases) {
    SCOPED_TRACE(c.name);
    bench = std::make_unique<tdevices_bench>(devices, view);
    select(unit(uint8_t(20 + (&c - cases)), c.type));
    bench->band_changed(c.band_index);
    bench->set_row(row_frequency, "25000 Hz", c.frequency_colour);
    bench->set_row(row_imu, "OK", c.imu_colour);
    bench->options.manual_us_freq = c.manual_frequency;
    bench->options.manual_imu = c.manual_imu;
    set_interface_mode_value(c.mode);
    const label_content label = bench->label();
    EXPECT_EQ(label.lines[1], c.band_line);
    EXPECT_EQ(label.qr_text, bench->identity_text);
    EXPECT_EQ(label.lines[0], bench->rows[row_type].text);
    set_interface_mode_value(0);
  }
}

// A hubrex whose RSSI test failed is no finished unit: no label, except in interface mode
// 2, where the label marks it unfinished.
TEST_F(devices_bench_model, an_unfinished_hubrex_gets_its_label_only_from_the_administrator) {
  trobot_vodudoduz_parameters* dut = unit(4, 46);
  select(dut);
  for (int32_t r : {row_uart, row_rs485}) {
    bench->rows[size_t(r)].state = kRowPassed;
    bench->set_row(r, "OK", kBenchGreen);
  }
  bench->set_row(row_rssi, "-80 dBm", kBenchRed);
  const std::string id = uid_short_hex(dut->cpu_id.data());
  EXPECT_FALSE(bench->print_allowed());
  bench->set_row(row_rssi, "-60 dBm", kBenchGreen);
  EXPECT_TRUE(bench->print_allowed());
  EXPECT_EQ(bench->label().lines[2], "S/N: " + id);
  bench->set_row(row_rssi, "-80 dBm", kBenchRed);
  set_interface_mode_value(2);
  EXPECT_TRUE(bench->print_allowed());
  EXPECT_EQ(bench->label().lines[2], "S/N: " + id + " A");
  set_interface_mode_value(0);
}

TEST_F(devices_bench_model, the_oscilloscope_stage_checks_its_set_up_first) {
  trobot_vodudoduz_parameters* dut = unit(3, 30);
  struct check_case {
    const char* name;
    std::vector<uint8_t> awake_others;
    bool selfcal_passed;
    tmystrings_index notice;
  };
  const check_case cases[] = {
      {"self calibration first", {7}, false, s_dmt_selfcal_first},
      {"only the device under test", {}, true, s_dmt_wake_reference},
      {"three besides the modem", {7, 8}, true, s_dmt_one_reference},
  };
  for (const check_case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint8_t a : {uint8_t(7), uint8_t(8)}) unit(a, 30)->active = false;
    for (uint8_t a : c.awake_others) list.device(a)->active = true;
    select(dut);
    bench->reset_rows();
    bench->fill_grid();
    if (c.selfcal_passed) bench->rows[row_selfcal].state = kRowPassed;
    bench->rows[row_selftest].state = kRowPassed;
    windows.opened.clear();
    bench->run_row(row_oscilloscope);
    EXPECT_TRUE(windows.opened.empty());
    EXPECT_EQ(view.notice, ml_string(c.notice));
    EXPECT_EQ(view.notice_colour, kBenchRed);
    EXPECT_EQ(bench->test_mode, kBenchIdle);
  }
  // The notice goes after five seconds.
  clock += 5.1;
  bench->timer1();
  EXPECT_EQ(view.notice, "");
}

// A hubrex's Wi-Fi stage: the scan command goes to the modem on the port, the map counts down, and
// the scan result the stream leaves on device 0 decides against the minimum RSSI.
TEST_F(devices_bench_model, the_wifi_stage_sends_the_scan_and_judges_the_modems_answer) {
  trobot_vodudoduz_parameters* hubrex = unit(5, 46);  // the one kind with a Wi-Fi row
  select(hubrex);
  EXPECT_EQ(not_applicable().count(row_wifi), 0u);
  bench->run_row(row_wifi);
  drain();
  EXPECT_EQ(map.countdown, tdevices_bench::kWifiHalfSeconds);
  EXPECT_EQ(row(row_wifi).text, "Testing...");
  std::vector<std::vector<uint8_t>> scans;
  for (const auto& c : sim.net.behaviour<devsim::command_registers>()->accepted(255))
    if (c.reg == proto::kRegMisc && c.code == 45) scans.push_back(c.args);
  ASSERT_EQ(scans.size(), 1u);
  for (uint8_t b : scans[0]) EXPECT_EQ(b, 0);

  // The stream's scan result: RSSI -48 dBm, found, "office".
  std::vector<uint8_t> payload(24, 0);
  const int16_t rssi = -48;
  std::memcpy(payload.data(), &rssi, 2);
  payload[2] = 1;
  std::memcpy(payload.data() + 3, "office", 6);
  log_network_status2(0, payload.data(), int(payload.size()));
  bench->options.min_wifi_rssi = -50;
  bench->wifi_countdown_over();
  EXPECT_EQ(row(row_wifi).text, "-48 dBm: office");
  EXPECT_EQ(row(row_wifi).colour, kBenchGreen);

  // Below the minimum the row fails with the same text; without an answer it says so.
  bench->run_row(row_wifi);
  drain();
  log_network_status2(0, payload.data(), int(payload.size()));
  bench->options.min_wifi_rssi = -40;
  bench->wifi_countdown_over();
  EXPECT_EQ(row(row_wifi).text, "-48 dBm: office");
  EXPECT_EQ(row(row_wifi).colour, kBenchRed);
  bench->run_row(row_wifi);
  drain();
  bench->wifi_countdown_over();  // no answer came for this scan
  EXPECT_EQ(row(row_wifi).text, "no Wi-Fi networks");
  EXPECT_EQ(row(row_wifi).colour, kBenchRed);
}

// The interfaces tests need the unit on the port: through the library, the answer shows a
// second after it came, and the failure bits of the test's own interface decide.
TEST_F(devices_bench_model, the_interfaces_test_runs_on_the_port_unit_and_shows_a_second_later) {
  trobot_vodudoduz_parameters* radio_unit = unit(3, 44);
  select(radio_unit);
  bench->run_row(row_uart);
  EXPECT_EQ(view.notice, "Connect beacon via USB to execute UART test");
  EXPECT_EQ(bench->test_mode, kBenchIdle);

  auto port_unit = std::make_shared<interfaces_unit>();
  sim.net.add_behaviour(port_unit);
  d0->type_code = 44;
  list.set_selected_device(d0);
  bench->refresh_device_row(true);
  struct answer_case {
    int32_t row;
    bool refused;
    uint8_t result;
    const char* text;
    color_t colour;
  };
  const answer_case cases[] = {{row_uart, false, 0x00, "OK", kBenchGreen},
                               {row_uart, false, 0x10, "UART failed", kBenchRed},
                               {row_rs485, false, 0x04, "RS485 failed", kBenchRed},
                               {row_rs485, false, 0x08, "OK", kBenchGreen},  // a UART bit in an RS485 test
                               {row_uart, true, 0x00, "No reply", kBenchRed}};
  for (const answer_case& c : cases) {
    SCOPED_TRACE(c.text);
    port_unit->result = c.result;
    if (c.refused) sim.net.inject(devsim::fault::exception, 3);
    bench->run_row(c.row);
    EXPECT_EQ(row(c.row).text, "Test in progress...");
    drain();
    ASSERT_TRUE(bench->interfaces.due);
    clock += 0.6;
    bench->timer1();
    EXPECT_EQ(row(c.row).text, "Test in progress...");
    clock += 0.5;
    bench->timer1();
    EXPECT_EQ(row(c.row).text, c.text);
    EXPECT_EQ(row(c.row).colour, c.colour);
  }
  EXPECT_EQ(bench->test_mode, kBenchRunning);  // the next-stage timer finishes it
  bench->timer_next_stage();
  EXPECT_EQ(bench->test_mode, kBenchFinished);
}
