// The twin guard and the wake latency on the test's clock with devsim as the modem: old
// beacons expelled at most once per 150 s and taken out of their submap, the map freeze's
// modem restart with the registration race run again, each sleeping device's wake time after
// a broadcast; and which ports hold a known unit.
#include <gtest/gtest.h>

#include <memory>

#include "automation/commands/twin_guard.h"
#include "map/data/submap_model.h"
#include "tests/automation/radio_commands_fixture.h"
#include "wire/registers.h"

namespace vz {
namespace {

namespace proto = tessaro::protocol;

// Takes the lowest code from 1 to 254 that counts as a beacon, so the tests do not depend on a
// fixed number. It gives 0 if there is none.
uint8_t beacon_type() {
  for (uint32_t code = 1; code < 255; ++code)
    if (device_type_is_beacon(code)) return uint8_t(code);
  return 0;
}

// The guard's state and the main submaps outlive a single test, so both are cleared before and
// after each one; otherwise an earlier expulsion or membership could change the next result.
class twin_guard : public testsupport::radio_commands_test {
 protected:
  void SetUp() override {
    radio_commands_test::SetUp();
    twin_guard_reset();
    main_submaps().clear(true);
  }
  void TearDown() override {
    twin_guard_reset();
    main_submaps().clear(true);
    radio_commands_test::TearDown();
  }
  trobot_vodudoduz_parameters* beacon(uint8_t address, uint8_t major) {
    trobot_vodudoduz_parameters* d = identified(address, beacon_type());
    d->firmware_major = major;
    return d;
  }
  // Counts the journal lines that contain the text, not its occurrences. The journal keeps growing
  // during a test, so a caller interested in one step compares the count before and after it.
  size_t journal_count(const std::string& part) {
    size_t n = 0;
    for (const auto& l : journal_lines()) n += l.find(part) != std::string::npos;
    return n;
  }
};

// The clock moves one second after each tick, so ticks and seconds run together. Expulsions at
// ticks 30, 210 and 390 are 180 s apart, which keeps to the 150 s minimum, and 400 ticks leave
// room for exactly three.
TEST_F(twin_guard, old_beacons_are_expelled_at_most_once_per_150_s) {
  beacon(5, 7);
  beacon(9, 7);
  beacon(6, 8);                    // firmware 8: never
  beacon(7, 7)->sleeping = true;   // asleep: not counted
  beacon(8, 7)->version_known = false;
  tsubmap* submap = main_submaps().add_submap(1, false);
  submap->add_beacon(5);
  submap->add_beacon(9);
  std::vector<int> expelled_at;
  for (int tick_number = 1; tick_number <= 400; ++tick_number) {
    const size_t before = journal_count("TWIN-GUARD: expelling pre-8.x unit, addr 9 ");
    tick();
    if (journal_count("TWIN-GUARD: expelling pre-8.x unit, addr 9 ") > before) expelled_at.push_back(tick_number);
    clock.advance(1);
  }
  EXPECT_EQ(expelled_at, (std::vector<int>{30, 210, 390}));
  EXPECT_EQ(journal_count("TWIN-GUARD: expelling pre-8.x unit, addr 5 "), 3u);
  for (const char* never : {"addr 6 ", "addr 7 ", "addr 8 "})
    EXPECT_EQ(journal_count(std::string("TWIN-GUARD: expelling pre-8.x unit, ") + never), 0u) << never;
  EXPECT_TRUE(journal_has("TWIN-GUARD: pre-8.x unit on addr 9 found INSIDE submap 1 - removing the membership"));
  EXPECT_FALSE(submap->has_beacon(9)) << "the last old unit in array order leaves its submap";
  EXPECT_TRUE(submap->has_beacon(5));

  twin_guard_reset();
  gparams().twin_guard_expel_pre8 = false;
  // The earlier expulsions are still in the journal, so the switched-off guard is judged by the
  // count not growing rather than by its being zero.
  const size_t before = journal_count("TWIN-GUARD: expelling");
  for (int i = 0; i < 60; ++i) tick();
  EXPECT_EQ(journal_count("TWIN-GUARD: expelling"), before);
}

TEST_F(twin_guard, the_freeze_restart_reruns_the_registration_race) {
  beacon(5, 7);
  // Requests sent while the fixture was set up are left out by counting only from here.
  const size_t since = sim.net.request_count();
  twin_guard_schedule_freeze_restart();
  auto count_of = [&](uint16_t reg) { return seen(reg, since).size(); };
  std::vector<std::pair<int, uint16_t>> events;  // second, register
  for (int second = 0; second <= 90; ++second) {
    // The counts are taken before the tick and again after the queue is drained, so a request is
    // booked to the second in which it reached the simulated modem. Several requests to one
    // register in the same second would give one event.
    const size_t resets = count_of(proto::kRegReset), sleeps = count_of(proto::kRegSleep);
    tick();
    drain();
    if (count_of(proto::kRegReset) > resets) events.push_back({second, proto::kRegReset});
    if (count_of(proto::kRegSleep) > sleeps) events.push_back({second, proto::kRegSleep});
    // Second 20 lies between the restart at 10 and the outcome check at 55. The modem's record has
    // to be identified again by then, and the old beacon present.
    if (second == 20) {
      // The modem is back from its restart and the old unit registered again.
      sim.open_in_registry();
      get_async_queue()->dispatch();  // the queue's clear after the restart, as its next step does
      d0->demo_mark = false;          // identified again
      d0->type_code = kModemType;
      d0->active = true;
      d0->version_known = true;
      d0->set_init_confirmed(true);
      beacon(5, 7);
    }
    // This comes five seconds before the check at 55, which needs an old unit on a registered
    // address to start the race again.
    if (second == 50) beacon(5, 7);  // expelled at 30 s, it registered again
    clock.advance(1);
  }
  // restart at 10 s, the outcome check 45 s later sends the sleep, the wake 25 s after it.
  ASSERT_EQ(events.size(), 3u);
  // The times add up from the schedule call at second 0: restart at 10, check at 10 + 45 = 55,
  // wake at 55 + 25 = 80. Sleep and wake use the same register, so only their order tells them
  // apart here.
  EXPECT_EQ(events[0], (std::pair<int, uint16_t>{10, proto::kRegReset}));
  EXPECT_EQ(events[1], (std::pair<int, uint16_t>{55, proto::kRegSleep}));
  EXPECT_EQ(events[2], (std::pair<int, uint16_t>{80, proto::kRegSleep}));
  EXPECT_TRUE(journal_has("FREEZEMAP: modem restart issued (live distance ring revival); twin race outcome check in "
                          "45 s"));
  EXPECT_TRUE(journal_has("TWIN-GUARD: a pre-8.x unit holds a registered address after the restart - re-racing"));
  EXPECT_TRUE(journal_has("TWIN-GUARD: re-race wake sent (the NIA unit wins the registration race)"));
  EXPECT_EQ(twin_guard_freeze_rebind().port_name.rfind("COM", 0), 0u);
}

TEST_F(twin_guard, each_sleeping_device_is_journalled_when_it_wakes_or_after_300_s) {
  trobot_vodudoduz_parameters* early = beacon(4, 8);
  early->sleeping = true;
  beacon(8, 8)->sleeping = true;
  // The sleeping flags have to be set before the snapshot, since it is the sleeping devices that
  // are followed from this moment.
  wake_latency_snapshot();
  // The 12.34 s are journalled with one decimal, as 12.3.
  clock.advance(12.34);
  early->sleeping = false;
  tick();
  EXPECT_TRUE(journal_has("WAKE-LATENCY: dev 4 awake after 12.3 s (wake broadcast of "));
  // The total is now 12.34 + 280 = 292.34 s, still under the limit, so device 8 is not reported
  // yet. Ten more seconds make 302.34 s and pass it.
  clock.advance(280);
  tick();
  EXPECT_FALSE(journal_has("WAKE-LATENCY: dev 8 did NOT wake"));
  clock.advance(10);
  tick();
  EXPECT_TRUE(journal_has("WAKE-LATENCY: dev 8 did NOT wake within 300 s"));
  // Two more ticks ran after device 4 woke, and its line must not be repeated.
  EXPECT_EQ(journal_count("WAKE-LATENCY: dev 4 "), 1u);
}

// Types 48 and 0x20 variants decide the outcome together: a type 48 unit counts as known only with
// variant 0x20, while a beacon counts with variant 0.
TEST_F(twin_guard, a_port_holds_a_known_unit_unless_it_is_a_main_modem) {
  struct unit_case {
    const char* port;
    uint8_t type;
    uint8_t variant;
  };
  const uint8_t beacon_code = beacon_type();
  const unit_case units[] = {{"ttyACM1", 48, 0x00}, {"ttyACM2", 48, 0x20}, {"ttyACM3", beacon_code, 0}, {"ttyACM4", 0, 0}};
  for (const unit_case& u : units) {
    // The list takes ownership of the unit; the returned reference is used only to fill in its
    // type and variant.
    auto& unit = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(0, &list, u.port));
    unit.type_code = u.type;
    unit.variant = u.variant;
  }
  gparams().auto_prefer_skip_known_units = true;
  EXPECT_FALSE(port_is_known_unit("ttyACM1")) << "a plain modem";
  // The port name is matched without regard to case or surrounding spaces.
  EXPECT_TRUE(port_is_known_unit(" TTYACM2 ")) << "an RHU";
  EXPECT_TRUE(port_is_known_unit("ttyACM3")) << "a beacon on USB";
  EXPECT_FALSE(port_is_known_unit("ttyACM4")) << "not identified yet";
  // No unit was added under this name, so an unlisted port is not a known unit.
  EXPECT_FALSE(port_is_known_unit("ttyACM9"));
  // With the setting off even the port that matched above gives false.
  gparams().auto_prefer_skip_known_units = false;
  EXPECT_FALSE(port_is_known_unit("ttyACM2"));
  EXPECT_TRUE(main_modem_bound());
  // The variant alone turns the bound modem into one that does not count as a main modem; its type
  // is left as it was.
  d0->variant = 0x20;
  EXPECT_FALSE(main_modem_bound());
}

}  // namespace
}  // namespace vz
