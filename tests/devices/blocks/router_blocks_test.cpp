// The modem's router blocks: the refusals of a write in their order, the rows packed and
// read back through the simulated modem, and the answers that must change nothing.
#include <gtest/gtest.h>

#include <functional>

#include "base/util/bytes.h"
#include "base/util/switches.h"
#include "devices/params/submap_rows.h"
#include "devices/records/list_rows.h"
#include "devices/blocks/network_fixture.h"
#include "devices/requests/block_requests.h"

using namespace vz;

namespace {

constexpr uint16_t kRouterRegister = 0x5000;
// Where the modem keeps the control word's bits 0..7 and 8..15 in its block.
constexpr size_t kControlLowByte = 28, kControlMidByte = 19;
constexpr uint8_t kTripleCases = 0x80;                                          // bit 7
constexpr uint8_t kBeaconsHidden = 0x20, kZonesHidden = 0x40, kFrozen = 0x80;  // bits 13..15

// The map's submaps as the device list's rows see them: only the whole-list switches
// are counted.
class counted_submap_store : public no_submap_store {
 public:
  void set_all(submap_choice, bool) override { ++set_all_calls; }
  int set_all_calls = 0;
};

}  // namespace

class router_blocks : public testsupport::network_test {
 protected:
  // The first block read from the modem: the write's precondition.
  void read_once() {
    ASSERT_TRUE(read_router_params(*d0));
    drain();
    ASSERT_TRUE(d0->router_read);
  }
};

// Each gate refuses with its own reason, in order: the first failing one speaks.
TEST_F(router_blocks, a_write_is_refused_by_the_first_failing_gate) {
  testsupport::closed_port closed;
  struct gate_case {
    const char* reason;
    std::function<trobot_vodudoduz_parameters*()> arrange;
  };
  const gate_case cases[] = {
      {"application not running", [&] { set_app_running(false); return d0; }},
      {"port not opened", [&] { device_links().port = &closed; return d0; }},
      {"modem version not available", [&] { d0->version_known = false; return d0; }},
      {" not device 0 / not an ext device", [&] { return confirmed(7, 30); }},
      {"device type is not a modem", [&] { d0->type_code = 30; return d0; }},
      {"not a normal modem", [&] { d0->variant = 0x10; return d0; }},
      {"router params not read yet", [&] { d0->router_read = false; return d0; }},
      {"the bound unit has not reported its cpu id since the port changed", [&] { d0->stale_mark = true; return d0; }},
      {"router params read from another unit - re-read", [&] { d0->cpu_id[4] ^= 0xFF; return d0; }},
      {"write already queued", [&] {
         EXPECT_TRUE(write_router_params(*d0, false, false));
         return d0;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    read_once();
    const size_t before = sim.net.request_count();
    trobot_vodudoduz_parameters* target = c.arrange();
    const size_t queued_before = get_async_queue()->count();
    EXPECT_FALSE(write_router_params(*target, false, false));
    EXPECT_EQ(router_write_refusal(), c.reason);
    EXPECT_EQ(get_async_queue()->count(), queued_before);
    // Put everything back for the next case.
    reset_device_links();
    device_links().automation = &journal_link;
    set_app_running(true);
    d0->version_known = true;
    d0->type_code = kModemType;
    d0->variant = 0;
    d0->stale_mark = false;
    for (size_t i = 0; i < d0->cpu_id.size(); ++i) d0->cpu_id[i] = uint8_t(0x10 + i);
    drain();
    (void)before;
  }
  // The CPU check also drops the read flag: the block is read again before any write.
  read_once();
  d0->cpu_id[0] ^= 1;
  EXPECT_FALSE(write_router_params(*d0, false, false));
  EXPECT_FALSE(d0->router_read);
  d0->cpu_id[0] ^= 1;
  read_once();
  EXPECT_TRUE(write_router_params(*d0, false, false));
  EXPECT_EQ(router_write_refusal(), "");
  drain();
}

// The rows reach the modem packed as it keeps them and come back from it unchanged.
TEST_F(router_blocks, rows_round_trip_through_the_modem) {
  tdevice_rows& r = d0->rows;
  ASSERT_TRUE(r.reset_timeout_without_program && r.parameter_a && r.max_deviation_for_case &&
              r.detect_new_beacons && r.track_show_mode && r.window_of_averaging);
  read_once();
  r.reset_timeout_without_program->set_value(5);
  r.reset_timeout_without_program->set_checked(true);
  r.parameter_a->set_value(1.2345);
  r.max_deviation_for_case->set_value(321);
  r.window_of_averaging->set_value(7);
  r.detect_new_beacons->set_value(0);
  r.track_show_mode->set_value(1);
  ASSERT_TRUE(write_router_params(*d0, false, false));
  drain();
  EXPECT_FALSE(r.parameter_a->modified);
  EXPECT_FALSE(r.max_deviation_for_case->modified);

  const std::vector<uint8_t> block = sim.net.modem().get_register(kRouterRegister);
  ASSERT_GE(block.size(), 48u);
  EXPECT_EQ(block[41], 0x85);  // 5 minutes with its box ticked
  EXPECT_EQ(block[13] | block[14] << 8, 1235);  // 1.2345 to the nearest thousandth
  EXPECT_EQ(block[1] | block[2] << 8, 321);
  // The journal names the unit the block was read from.
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal.back().rfind("DEVICE-WRITE router: cpu=" + d0->router_read_cpu + " cw2=$", 0), 0u)
      << journal.back();

  // Other values shown, then the modem's own read back.
  r.reset_timeout_without_program->set_value(0);
  r.reset_timeout_without_program->set_checked(false);
  r.parameter_a->set_value(0);
  r.max_deviation_for_case->set_value(0);
  r.window_of_averaging->set_value(0);
  r.detect_new_beacons->set_value(1);
  r.track_show_mode->set_value(0);
  for (tvodudoduz_parameter* row : {static_cast<tvodudoduz_parameter*>(r.reset_timeout_without_program),
                                    static_cast<tvodudoduz_parameter*>(r.parameter_a),
                                    static_cast<tvodudoduz_parameter*>(r.max_deviation_for_case),
                                    static_cast<tvodudoduz_parameter*>(r.window_of_averaging),
                                    static_cast<tvodudoduz_parameter*>(r.detect_new_beacons),
                                    static_cast<tvodudoduz_parameter*>(r.track_show_mode)})
    row->set_modified(false);
  read_once();
  EXPECT_EQ(r.reset_timeout_without_program->value(), 5);
  EXPECT_TRUE(r.reset_timeout_without_program->checked());
  EXPECT_NEAR(r.parameter_a->value(), 1.235, 1e-9);
  EXPECT_EQ(r.max_deviation_for_case->value(), 321);
  EXPECT_EQ(r.window_of_averaging->value(), 7);
  EXPECT_EQ(r.detect_new_beacons->value(), 0);
  EXPECT_EQ(r.track_show_mode->value(), 1);
}

// Answers that must leave rows alone: one that arrives while a write waits, a tarnex
// modem's beyond its update-rate rows, and the extended bytes without their marker.
TEST_F(router_blocks, answers_change_only_what_they_may) {
  tdevice_rows& r = d0->rows;
  read_once();
  r.max_deviation_for_case->set_value(111);
  ASSERT_TRUE(write_router_params(*d0, false, false));
  router_params other{};
  other.word1 = 999;
  apply_router_answer(*d0, other);
  EXPECT_EQ(r.max_deviation_for_case->value(), 111);
  drain();

  d0->type_code = 54;  // tarnex
  other.update_rate = 25;
  other.flags = 1u << 9;
  apply_router_answer(*d0, other);
  EXPECT_NEAR(r.location_update_rate_hz->value(), 2.5, 1e-9);
  EXPECT_EQ(r.auto_update_rate->value(), 0);
  EXPECT_EQ(r.max_deviation_for_case->value(), 111);
  d0->type_code = kModemType;

  router_params second{};
  second.second_read = 1;
  second.second_word17 = 77;
  second.second_bytes8[3] = 9;  // candidate live time: always applied
  apply_router_answer(*d0, second);
  EXPECT_EQ(r.map_build_candidate_live_time->value(), 9);
  EXPECT_NE(r.no_data_beacon_remove_timeout->value(), 77);
  second.second_bytes8[6] = 0xA5;
  apply_router_answer(*d0, second);
  EXPECT_EQ(r.no_data_beacon_remove_timeout->value(), 77);
}

// The map switches the modem keeps for every station travel in the control word: the main
// menu's triple cases, the device list's two map visibility rows (sent when hidden) and the
// whole map's freeze; the triple-cases listener writes only an operator's change.
TEST_F(router_blocks, the_map_switches_travel_in_the_control_word) {
  tlist_rows& l = list.list_rows();
  ASSERT_TRUE(l.beacons_visible && l.zones_visible);
  struct row {
    const char* name;
    bool triple, beacons, zones, frozen;
    uint8_t low, mid;
  };
  const row rows[] = {
      {"all as a fresh map", false, true, true, false, 0, 0},
      {"triple cases", true, true, true, false, kTripleCases, 0},
      {"beacons hidden", false, false, true, false, 0, kBeaconsHidden},
      {"zones hidden", false, true, false, false, 0, kZonesHidden},
      {"map frozen", false, true, true, true, 0, kFrozen},
      {"all of them", true, false, false, true, kTripleCases, kBeaconsHidden | kZonesHidden | kFrozen},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    read_once();
    set_triple_cases(r.triple, false);
    l.beacons_visible->set_enabled(r.beacons);
    l.zones_visible->set_enabled(r.zones);
    submaps.frozen = r.frozen;
    write_router_params_hook(false);  // not the operator's change: nothing goes out
    EXPECT_FALSE(d0->request<trobot_async_router_params_write>().is_queued());
    write_router_params_hook(true);
    EXPECT_TRUE(d0->request<trobot_async_router_params_write>().is_queued());
    drain();
    const std::vector<uint8_t> block = sim.net.modem().get_register(kRouterRegister);
    ASSERT_GT(block.size(), kControlLowByte);
    EXPECT_EQ(block[kControlLowByte] & kTripleCases, r.low);
    EXPECT_EQ(block[kControlMidByte] & (kBeaconsHidden | kZonesHidden | kFrozen), r.mid);
  }
  set_triple_cases(false, false);
}

// A change asked for while a router write is on its way is refused as the write is queued,
// yet it still reaches the modem: one more block follows that write. The modem's next answer
// then agrees with the change instead of turning it back. Both kinds of caller: the menu's
// triple-cases click (through the device list's listener) and the map's own switches, which
// set their row and ask for the write themselves.
TEST_F(router_blocks, a_change_asked_for_during_a_router_write_follows_it) {
  struct stage {
    const char* name;
    int steps;  // dispatch steps, each with the work it posted, that the first write has had
  };
  const stage stages[] = {{"the first write waits in the queue", 0},
                          {"the first write was sent, its answer not yet taken", 1}};
  tlist_rows& l = list.list_rows();
  ASSERT_TRUE(l.beacons_visible);
  struct change {
    const char* name;
    std::function<void(bool)> make;           // the change, to on or off, and its write
    std::function<bool()> program_holds;      // what the program holds after the next read
    size_t byte;
    uint8_t bit;
  };
  const change changes[] = {
      {"triple cases from the menu",
       [](bool on) {
         set_triple_cases(on, false);
         write_router_params_hook(true);  // what the device list's listener does with a click
       },
       [] { return triple_cases(); }, kControlLowByte, kTripleCases},
      {"beacons hidden on the map",
       [&](bool on) {
         l.beacons_visible->set_enabled(!on);
         write_router_params(*d0, false, false);
       },
       [&] { return !l.beacons_visible->is_enabled(); }, kControlMidByte, kBeaconsHidden},
  };
  for (const change& c : changes)
    for (const stage& s : stages) {
      SCOPED_TRACE(std::string(c.name) + ", " + s.name);
      c.make(false);
      drain();
      read_once();
      c.make(true);
      auto& write = d0->request<trobot_async_router_params_write>();
      ASSERT_TRUE(write.is_queued());
      for (int i = 0; i < s.steps; ++i) {
        get_async_queue()->dispatch();
        run_posted();
      }
      ASSERT_TRUE(write.is_queued());
      const size_t before = sim.net.request_count();
      c.make(false);
      EXPECT_EQ(router_write_refusal(), "write already queued");
      drain();
      EXPECT_FALSE(seen(kRouterRegister, before).empty()) << "the second change never went out";
      const std::vector<uint8_t> block = sim.net.modem().get_register(kRouterRegister);
      ASSERT_GT(block.size(), c.byte);
      EXPECT_EQ(block[c.byte] & c.bit, 0);
      read_once();
      EXPECT_FALSE(c.program_holds()) << "the modem's answer turned the change back";
    }
  set_triple_cases(false, false);
  l.beacons_visible->set_enabled(true);
}

// The modem's answer sets the same switches, for device 0 of a modem that is no RHU.
TEST_F(router_blocks, the_modems_answer_sets_the_map_switches) {
  tlist_rows& l = list.list_rows();
  ASSERT_TRUE(l.beacons_visible && l.zones_visible);
  struct row {
    const char* name;
    uint8_t variant, low, mid;
    bool triple, beacons, zones, frozen;
  };
  const row rows[] = {
      {"all set", 0x00, kTripleCases, kBeaconsHidden | kZonesHidden | kFrozen, true, false, false, true},
      {"none set", 0x00, 0, 0, false, true, true, false},
      {"beacons hidden, map frozen", 0x00, 0, kBeaconsHidden | kFrozen, false, false, true, true},
      {"an RHU's answer", 0x20, kTripleCases, kBeaconsHidden | kZonesHidden | kFrozen, false, true, true, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    set_triple_cases(false, false);
    l.beacons_visible->set_enabled(true);
    l.zones_visible->set_enabled(true);
    submaps.frozen = false;
    d0->variant = r.variant;
    std::vector<uint8_t> block = sim.net.modem().get_register(kRouterRegister);
    block.resize(std::max<size_t>(block.size(), 48));
    block[kControlLowByte] = uint8_t(0x02 | r.low);
    block[kControlMidByte] = r.mid;
    sim.net.modem().set_register(kRouterRegister, block);
    read_once();
    EXPECT_EQ(triple_cases(), r.triple);
    EXPECT_EQ(l.beacons_visible->is_enabled(), r.beacons);
    EXPECT_EQ(l.zones_visible->is_enabled(), r.zones);
    EXPECT_EQ(submaps.frozen, r.frozen);
  }
  d0->variant = 0;
  set_triple_cases(false, false);

  // The two rows set every submap's own switch: an answer that leaves a row as it is
  // must not undo what a submap was given since.
  std::vector<uint8_t> block = sim.net.modem().get_register(kRouterRegister);
  block[kControlMidByte] = 0;
  sim.net.modem().set_register(kRouterRegister, block);
  counted_submap_store store;
  set_submap_store(&store);
  read_once();
  EXPECT_EQ(store.set_all_calls, 0);
  block[kControlMidByte] = kBeaconsHidden;
  sim.net.modem().set_register(kRouterRegister, block);
  read_once();
  EXPECT_EQ(store.set_all_calls, 1);
  EXPECT_FALSE(l.beacons_visible->is_enabled());
  set_submap_store(nullptr);
}
