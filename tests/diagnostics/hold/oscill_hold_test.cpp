// The oscilloscope hold against a simulated network on a pseudo-terminal: what opening and
// closing an oscilloscope on a beacon borrows of the beacon (its IMU fusion stream switch,
// written to the unit and read back from it), the journal lines, the status text, and what
// the live data holds back meanwhile (an RHU's fused records, the modem stream state).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings/global_params.h"
#include "devices/blocks/imu_block.h"
#include "devices/records/device_record.h"
#include "devices/sim_request_fixture.h"
#include "diagnostics/hold/oscill_hold.h"
#include "live/live_fixture.h"
#include "live/stream/stream_processor.h"
#include "live/stream/stream_state.h"
#include "support/fake_clock.h"
#include "support/qt_core_app.h"

using namespace vz;

namespace {

constexpr uint8_t kRovik = 6;
constexpr uint8_t kSecondRovik = 7;
constexpr uint8_t kBeacon = 9;
constexpr uint8_t kRovikType = 57;
constexpr uint8_t kBeaconType = 56;

const std::string kOn6 = "OSCILL-HAT on: RHU fused records not drawn while the oscilloscope is open (emitter 6)";
const std::string kLent6 = "OSCILL-HAT: rovik 6 IMU fusion stream -> OFF for the oscilloscope (loan)";
const std::string kReturned6 = "OSCILL-HAT: rovik 6 IMU fusion stream -> ON again (loan returned)";
const std::string kOff12s = "OSCILL-HAT off: RHU fused records drawn again (was on for 12 s)";

class oscill_hold_test : public testsupport::sim_request_test {
 protected:
  void SetUp() override {
    sim_request_test::SetUp();
    oscill_hold() = toscill_hold{};
    modem_version_success();
    trobot_vodudoduz_parameters& modem = *list.device(0);
    modem.type_code = 48, modem.firmware_major = 84, modem.firmware_minor = 20, modem.active = true;
    modem.version_known = true;
  }
  void TearDown() override {
    oscill_hold() = toscill_hold{};
    sim_request_test::TearDown();
  }
  // A unit of the network with its record and its fusion stream running; its IMU block
  // read from the unit when asked.
  trobot_vodudoduz_parameters* unit(uint8_t address, uint8_t type, bool imu_read) {
    trobot_vodudoduz_parameters* d = add(address, type, 84, 20);
    d->set_init_confirmed(true);
    d->cpu_id = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    if (imu_read) set_unit_stream(*d, true);
    return d;
  }
  // What the unit holds now, through a read of its IMU block.
  void read_imu(trobot_vodudoduz_parameters& d) {
    EXPECT_TRUE(read_imu_params(d));
    drain();
    EXPECT_TRUE(d.imu_read);
  }
  static bool stream_on(trobot_vodudoduz_parameters& d) { return d.rows.imu_sensor_fusion_master->is_enabled(); }
  // Switches the unit's own stream and reads it back, so that the record starts from it.
  void set_unit_stream(trobot_vodudoduz_parameters& d, bool on) {
    d.rows.imu_sensor_fusion_master->set_enabled(on);
    ASSERT_TRUE(write_imu_params(d, 0));
    drain();
    read_imu(d);
    ASSERT_EQ(stream_on(d), on);
  }
  void settle() { drain(); }

  testsupport::fake_clock clock;
};

}  // namespace

// One oscilloscope session (open on a beacon, close 12 s later) for each kind of beacon and
// each setting: what is journalled, what is lent, and what the unit holds at the end.
TEST_F(oscill_hold_test, a_session_lends_only_a_read_mobile_beacons_running_stream_and_returns_it) {
  struct row {
    const char* name;
    bool hat, fusion_off;
    uint8_t type;
    bool imu_read, stream_on;
    bool held;                               // the hold is in force while open
    bool lent;                               // the loan while open
    bool unit_stream_open, unit_stream_end;  // what the unit holds while open and after
    std::vector<std::string> lines;
  } rows[] = {
      {"running rovik", true, true, kRovikType, true, true, true, true, false, true, {kOn6, kLent6, kReturned6, kOff12s}},
      {"lending switched off", true, false, kRovikType, true, true, true, false, true, true, {kOn6, kOff12s}},
      {"hold switched off", false, true, kRovikType, true, true, false, false, true, true, {}},
      {"stationary beacon", true, true, kBeaconType, true, true, true, false, true, true, {kOn6, kOff12s}},
      {"stream already off", true, true, kRovikType, true, false, true, false, false, false, {kOn6, kOff12s}},
      {"IMU block not read",
       true,
       true,
       kRovikType,
       false,
       true,
       true,
       false,
       true,
       true,
       {kOn6, "OSCILL-HAT: rovik 6 IMU block not read yet - its fusion stream is left as is", kOff12s}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    gparams().oscill_hat = r.hat;
    gparams().oscill_hat_fusion_off = r.fusion_off;
    trobot_vodudoduz_parameters* d = unit(kRovik, r.type, true);
    if (!r.stream_on) set_unit_stream(*d, false);
    if (!r.imu_read) d->imu_read = false;
    journal.clear();

    oscill_hold_begin(kRovik);
    settle();
    EXPECT_EQ(oscill_hold().oscill_hold_active, r.held);
    EXPECT_EQ(oscill_hold().oscill_loan_active, r.lent);
    EXPECT_EQ(oscill_hold().oscill_loan_address, r.lent ? kRovik : 0);
    read_imu(*d);
    EXPECT_EQ(stream_on(*d), r.unit_stream_open) << "the unit's stream while the oscilloscope is open";

    clock.advance(12);
    oscill_hold_end();
    settle();
    EXPECT_FALSE(oscill_hold().oscill_hold_active);
    EXPECT_FALSE(oscill_hold().oscill_loan_active);
    read_imu(*d);
    EXPECT_EQ(stream_on(*d), r.unit_stream_end) << "the unit's stream after the close";
    EXPECT_EQ(journal, r.lines);
    oscill_hold() = toscill_hold{};
  }
}

// The oscilloscope asks again at every request tick; a new beacon moves the loan.
TEST_F(oscill_hold_test, a_second_beacon_takes_the_loan_over_and_repeated_calls_change_nothing) {
  trobot_vodudoduz_parameters* first = unit(kRovik, kRovikType, true);
  trobot_vodudoduz_parameters* second = unit(kSecondRovik, kRovikType, true);
  trobot_vodudoduz_parameters* unread = unit(kBeacon, kRovikType, false);
  journal.clear();

  oscill_hold_begin(kRovik);
  oscill_hold_begin(kRovik);
  settle();
  const size_t before = sim.net.request_count();
  oscill_hold_begin(kRovik);
  settle();
  EXPECT_EQ(sim.net.request_count(), before) << "a repeated call writes nothing";

  oscill_hold_begin(kSecondRovik);
  settle();
  EXPECT_EQ(oscill_hold().oscill_loan_address, kSecondRovik);
  read_imu(*first);
  read_imu(*second);
  EXPECT_TRUE(stream_on(*first));
  EXPECT_FALSE(stream_on(*second));

  // A beacon whose block is not read is never lent, and says so once, not at every tick.
  for (int tick = 0; tick < 5; ++tick) oscill_hold_begin(kBeacon);
  settle();
  EXPECT_FALSE(oscill_hold().oscill_loan_active);
  EXPECT_FALSE(unread->imu_read);
  read_imu(*second);
  EXPECT_TRUE(stream_on(*second)) << "the second beacon got its stream back when the third was shown";

  clock.advance(3);
  oscill_hold_end();
  const std::vector<std::string> expected = {
      kOn6,
      kLent6,
      kReturned6,
      "OSCILL-HAT: rovik 7 IMU fusion stream -> OFF for the oscilloscope (loan)",
      "OSCILL-HAT: rovik 7 IMU fusion stream -> ON again (loan returned)",
      "OSCILL-HAT: rovik 9 IMU block not read yet - its fusion stream is left as is",
      "OSCILL-HAT off: RHU fused records drawn again (was on for 3 s)",
  };
  EXPECT_EQ(journal, expected);
}

// A lent beacon that left the list keeps its stream off and the journal says how to get it
// back; a hold whose setting was switched off meanwhile still gives the loan back.
TEST_F(oscill_hold_test, a_loan_is_given_back_whatever_happened_while_the_oscilloscope_was_open) {
  trobot_vodudoduz_parameters* d = unit(kRovik, kRovikType, true);
  oscill_hold_begin(kRovik);
  settle();
  ASSERT_TRUE(oscill_hold().oscill_loan_active);
  gparams().oscill_hat = false;
  oscill_hold_end();
  settle();
  EXPECT_FALSE(oscill_hold().oscill_hold_active);
  read_imu(*d);
  EXPECT_TRUE(stream_on(*d));

  gparams().oscill_hat = true;
  read_imu(*d);
  oscill_hold_begin(kRovik);
  settle();
  ASSERT_TRUE(oscill_hold().oscill_loan_active);
  d->active = false;
  journal.clear();
  oscill_hold_end();
  ASSERT_GE(journal.size(), 1u);
  EXPECT_EQ(journal[0],
            "OSCILL-HAT: rovik 6 not in the list - fusion stream NOT returned (re-enable by hand: fusion 6 on)");
  EXPECT_FALSE(oscill_hold().oscill_loan_active);
  EXPECT_EQ(oscill_hold().oscill_loan_address, 0);
  EXPECT_EQ(oscill_find_device(kRovik), nullptr);
}

// The IMU block goes only to a unit whose identity is confirmed: what cannot be written is
// neither lent nor said to be returned.
TEST_F(oscill_hold_test, a_write_that_cannot_go_out_is_neither_a_loan_nor_a_return) {
  trobot_vodudoduz_parameters* d = unit(kRovik, kRovikType, true);
  d->set_init_confirmed(false);
  journal.clear();
  oscill_hold_begin(kRovik);
  EXPECT_FALSE(oscill_hold().oscill_loan_active);
  EXPECT_TRUE(stream_on(*d));
  clock.advance(12);
  oscill_hold_end();
  EXPECT_EQ(journal, (std::vector<std::string>{kOn6, kOff12s}));

  d->set_init_confirmed(true);
  oscill_hold_begin(kRovik);
  settle();
  ASSERT_TRUE(oscill_hold().oscill_loan_active);
  d->set_init_confirmed(false);
  journal.clear();
  oscill_hold_end();
  ASSERT_GE(journal.size(), 1u);
  EXPECT_EQ(journal[0],
            "OSCILL-HAT: rovik 6 IMU block cannot be written - fusion stream NOT returned (re-enable by hand: fusion 6 "
            "on)");
  EXPECT_FALSE(oscill_hold().oscill_loan_active);
}

TEST_F(oscill_hold_test, the_device_of_an_address_is_never_the_unit_on_the_main_port) {
  unit(kRovik, kRovikType, false);
  EXPECT_EQ(oscill_find_device(kRovik), list.device(kRovik));
  // Device 0's row holds 0; a beacon whose row was set to another address is found by it.
  EXPECT_EQ(oscill_find_device(0), nullptr);
  list.device(kRovik)->rows.device_address->set_value(40);
  EXPECT_EQ(oscill_find_device(40), list.device(kRovik));
  EXPECT_EQ(oscill_find_device(kRovik), nullptr);
}

TEST_F(oscill_hold_test, the_status_text_tells_the_switch_the_hold_and_the_loan) {
  unit(kRovik, kRovikType, true);
  unit(kBeacon, kBeaconType, true);
  struct row {
    const char* name;
    bool hat, fusion_off;
    int emitter;  // 0: the oscilloscope is closed
    const char* text;
  } rows[] = {
      {"switch off", false, true, kRovik,
       "oscillhat: switch OFF (global_params.ini oscill_hat=0) - the oscilloscope borrows nothing"},
      {"idle", true, false, 0, "oscillhat: idle (switch on, fusion_off=0) - nothing loaned"},
      {"idle, lending on", true, true, 0, "oscillhat: idle (switch on, fusion_off=1) - nothing loaned"},
      {"lent", true, true, kRovik,
       "oscillhat: ACTIVE for 7 s - RHU fused records not drawn; rovik 6 fusion stream OFF (loan)"},
      {"nothing lent", true, true, kBeacon,
       "oscillhat: ACTIVE for 7 s - RHU fused records not drawn; no rovik stream loaned"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    gparams().oscill_hat = r.hat;
    gparams().oscill_hat_fusion_off = r.fusion_off;
    if (r.emitter) oscill_hold_begin(r.emitter);
    clock.advance(7.2);
    EXPECT_EQ(oscill_hold_status_text(), r.text);
    oscill_hold_end();
    settle();
    read_imu(*list.device(kRovik));
  }
}

// ---- What the live data holds back ------------------------------------------------------

namespace {

// The program's link, as its wiring plugs it.
class hold_for_live : public live_oscilloscope_hold {
 public:
  bool oscill_hold_active() override { return oscill_hold().oscill_hold_active; }
};

class held_live_data : public livetest::live_test {
 protected:
  void SetUp() override {
    live_test::SetUp();
    testsupport::qt_core_app();
    oscill_hold() = toscill_hold{};
    live_links().oscilloscope_hold = &hold;
    set_main_stream_processor(&main);
  }
  void TearDown() override {
    set_main_stream_processor(nullptr);
    oscill_hold() = toscill_hold{};
    live_test::TearDown();
  }
  // One fused record of a mobile beacon as the RHU's port brings it.
  void rhu_fused(uint8_t address) {
    fusion_entry e;
    e.record = processed_imu{};
    e.record.address = address;
    e.record.x_mm = 1500;
    rhu.append_fusion(e);
    rhu.drain();
  }
  size_t drawn_of(int32_t address) const {
    size_t n = 0;
    for (const auto& u : map.updates) n += u.address == address;
    return n;
  }

  hold_for_live hold;
  trobots_list devices;
  tstream_process_main main;
  tstream_process_class rhu;
};

}  // namespace

TEST_F(held_live_data, an_rhus_fused_records_are_not_drawn_while_an_oscilloscope_is_open) {
  devices.device(kRovik)->active = true;
  rhu_fused(kRovik);
  EXPECT_EQ(drawn_of(kRovik), 1u);

  oscill_hold_begin(kRovik);
  rhu_fused(kRovik);
  rhu_fused(kRovik);
  EXPECT_EQ(drawn_of(kRovik), 1u) << "held back while open";
  EXPECT_EQ(log.records.size(), 3u) << "logged all the same";

  oscill_hold_end();
  rhu_fused(kRovik);
  EXPECT_EQ(drawn_of(kRovik), 2u);

  // The main port's own fused records are drawn whatever the hold.
  oscill_hold_begin(kRovik);
  fusion_entry e;
  e.record = processed_imu{};
  e.record.address = kRovik;
  main.append_fusion(e);
  main.drain();
  EXPECT_EQ(drawn_of(kRovik), 3u);
  oscill_hold_end();

  // Without the setting that sends an RHU's records to the map, none is drawn.
  gparams().rhu_fusion_to_map = false;
  rhu_fused(kRovik);
  EXPECT_EQ(drawn_of(kRovik), 3u);
}

TEST_F(held_live_data, the_modem_stream_reads_paused_while_an_oscilloscope_is_open) {
  modem_stream_status status;  // its own inputs: the stand-ins, the hold through the link
  gparams().rhu_hears_source = 1;
  gparams().rhu_paused_state = true;
  gparams().startup_read_first = false;
  status.take_rhu_telemetry(rhu_telemetry{});
  EXPECT_EQ(status.modem_stream_state(), modem_stream_hearing::hears_nothing);
  oscill_hold_begin(kRovik);
  EXPECT_EQ(status.modem_stream_state(), modem_stream_hearing::paused);
  oscill_hold_end();
  EXPECT_EQ(status.modem_stream_state(), modem_stream_hearing::hears_nothing);
}
