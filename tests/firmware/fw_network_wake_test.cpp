// An RHU flashed while roviks stream to it, against devsim: the active roviks are put to
// sleep before the write, the write waits for their stream to fall quiet, and they are
// woken after it; with the main modem unconfirmed nothing is put to sleep.
#include <gtest/gtest.h>

#include <algorithm>

#include "devices/blocks/main_modem_guard.h"
#include "devices/records/device_identity_texts.h"
#include "firmware/fw_network_wake.h"
#include "fw_write_fixture.h"
#include "support/fake_clock.h"
#include "tools/devsim/command_registers.h"
#include "wire/protocol_constants.h"
#include "wire/registers.h"

using namespace vz;
using devsim::firmware_target;
using testsupport::image_bytes;

namespace {

constexpr uint32_t kBase = 0x10000;
constexpr uint8_t kRovikType = 23;

// The rovik stream as the stream processing sees it: packets keep coming while a rovik
// that devsim streams for is awake; none at all when `never` is set.
class rovik_stream : public fw_surroundings_link {
 public:
  rovik_stream(testsupport::fake_clock& clock, firmware_target& net) : clock_(clock), net_(net), last_(clock.now()) {}
  double seconds_since_rovik_packet() override {
    if (never) return -1;
    // While one listed rovik is awake the last packet is set to now, so the answer is 0; once they
    // sleep it grows with the clock. With endless it stays at 0 whatever the roviks do, and -1
    // stands for no packet at all.
    bool sending = endless;
    for (uint8_t a : roviks) sending = sending || !net_.asleep(a);
    if (sending) last_ = clock_.now();
    return clock_.now() - last_;
  }
  bool relay_mode() override { return false; }
  std::vector<uint32_t> hubrex_unit_cpu_ids() override { return {}; }
  std::vector<uint8_t> roviks;
  bool never = false, endless = false;

 private:
  testsupport::fake_clock& clock_;
  firmware_target& net_;
  double last_;
};

class fw_rhu_quiet : public testsupport::fw_write_test {
 protected:
  void SetUp() override {
    fw_write_test::SetUp();
    reset_main_modem_guard();
    trobot_vodudoduz_parameters* d0 = list.device0();
    d0->type_code = 24;
    d0->version_known = true;
    // A cpu id that is not empty lets the main modem count as confirmed; the second test empties
    // it to get the opposite.
    d0->cpu_id = {0x01, 0, 0x02, 0, 0x03, 0, 0, 0, 0, 0, 0, 0};
    // A wait takes no real time but moves the fake clock by as much, so a stream gone quiet ages
    // by 0.1 s with each 100 ms step and the waiting can end.
    flash.on_wait = [this](int32_t ms) { clock.advance(ms / 1000.0); };
    // This points at a member of the fixture, so it holds only while the test runs.
    fw_surroundings() = &stream;
  }
  // Collects the codes of the sleep register writes that the simulated unit accepted, sleeps and
  // wakes alike; an empty list means neither was accepted.
  std::vector<uint8_t> power_kinds(uint8_t address) {
    std::vector<uint8_t> kinds;
    for (const auto& c : sim.net.behaviour<devsim::command_registers>()->accepted(address))
      if (c.reg == tessaro::protocol::kRegSleep) kinds.push_back(c.code);
    return kinds;
  }
  // Index in the requests of this run of the first one that matches.
  template <class F>
  long first_request(size_t since, F match) {
    const auto seen = sim.net.requests_since(since);
    auto it = std::find_if(seen.begin(), seen.end(), match);
    // The -1 for no match is also smaller than any real index, so callers check for >= 0 before
    // they compare the order.
    return it == seen.end() ? -1 : long(it - seen.begin());
  }

  // The stream reads the clock in its constructor, and members are built in the order of
  // declaration, so the clock has to stand first.
  testsupport::fake_clock clock;
  rovik_stream stream{clock, *sim.net.behaviour<firmware_target>()};
};

}  // namespace

TEST_F(fw_rhu_quiet, roviks_sleep_before_an_rhu_is_flashed_and_wake_after_it) {
  trobot_vodudoduz_parameters_ext_usb rhu(0, &list, "ttySIM0");
  rhu.active = true;
  rhu.type_code = 24;
  rhu.variant = 0x20;
  ASSERT_TRUE(device_is_rhu(&rhu));
  for (uint8_t a : {20, 21, 22}) add(a, kRovikType);
  list.device(22)->sleeping = true;  // already quiet: left alone
  add(5, 30);                        // a beacon: not a rovik
  stream.roviks = {20, 21};
  gparams().rhu_flash_quiet_ms = 450;

  struct row {
    const char* name;
    bool never, endless;
    int quiet_waits;  // waits of 100 ms before the write went on
  };
  // With a limit of 450 ms, four waits give 400 and fall short, and the fifth gives 500. The
  // endless stream shows that the waiting is bounded: after 100 steps the write goes on anyway.
  const row rows[] = {
      {"the stream falls quiet with the sleeps: five steps pass 450 ms", false, false, 5},
      {"no rovik packet ever arrived: one step", true, false, 1},
      {"a stream that never falls quiet: 10 s", false, true, 100},
  };
  const std::string names = fw_rovik_name(*list.device(20)) + ", " + fw_rovik_name(*list.device(21));
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    stream.never = r.never;
    stream.endless = r.endless;
    // The recordings are emptied for each row, and since marks where its requests begin, so counts
    // and order come from this run alone.
    flash.waits.clear();
    flash.notes.clear();
    flash.sticky_notes.clear();
    window.done.clear();
    choose_hex("rhu.hex", kBase, image_bytes(64));
    const size_t since = sim.net.request_count();
    start_and_run(&rhu);  // with the wakes queued at the release
    EXPECT_FALSE(target().asleep(20));
    EXPECT_FALSE(target().asleep(21));
    EXPECT_EQ(window.done, std::vector<bool>{true});
    EXPECT_EQ(std::count(flash.waits.begin(), flash.waits.end(), kRovikQuietStepMs), r.quiet_waits);

    // Byte 4 of the register data tells the commands apart, 0 for sleep and 2 for wake; the size
    // test keeps shorter requests from being read past their end.
    const auto sleep_to = [](uint8_t a) {
      return [a](const devsim::request_info& rq) {
        return rq.address == a && rq.reg == tessaro::protocol::kRegSleep && rq.data.size() > 4 && rq.data[4] == 0;
      };
    };
    const auto wake_to = [](uint8_t a) {
      return [a](const devsim::request_info& rq) {
        return rq.address == a && rq.reg == tessaro::protocol::kRegSleep && rq.data.size() > 4 && rq.data[4] == 2;
      };
    };
    // The address write and the commit frame the flashing: the sleeps must come before the one and
    // the wakes after the other.
    const long address_write = first_request(since, [](const devsim::request_info& rq) { return rq.reg == 0xFA01; });
    const long commit = first_request(since, [](const devsim::request_info& rq) { return rq.reg == 0xFB00; });
    ASSERT_GE(address_write, 0);
    ASSERT_GE(commit, 0);
    for (uint8_t a : {20, 21}) {
      EXPECT_GE(first_request(since, sleep_to(a)), 0);
      EXPECT_LT(first_request(since, sleep_to(a)), address_write);
      EXPECT_GT(first_request(since, wake_to(a)), commit);
    }
    // Neither the rovik already asleep nor the beacon gets a sleep command.
    EXPECT_EQ(first_request(since, sleep_to(22)), -1);
    EXPECT_EQ(first_request(since, sleep_to(5)), -1);
    EXPECT_EQ(flash.sticky_notes,
              std::vector<std::string>{"RHU update: " + names + " sent to sleep for it - woken up when the update is done"});
    EXPECT_EQ(flash.notes, std::vector<std::string>{"RHU update finished - wake command queued for " + names});
  }
  const auto lines = event_lines("firmware rhu quiet");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines.back().find(",roviks woken up after the update: " + names), std::string::npos) << lines.back();
}

TEST_F(fw_rhu_quiet, an_unconfirmed_main_modem_keeps_the_roviks_awake) {
  trobot_vodudoduz_parameters_ext_usb rhu(0, &list, "ttySIM0");
  rhu.active = true;
  rhu.type_code = 24;
  rhu.variant = 0x20;
  add(20, kRovikType);
  // Without this id the write still succeeds; only the sleeping is left out, and a step text gives
  // the reason.
  list.device0()->cpu_id = {};  // no identity reported yet
  choose_hex("rhu.hex", kBase, image_bytes(64));
  start_and_run(&rhu);
  drain();
  EXPECT_TRUE(power_kinds(20).empty());
  EXPECT_EQ(window.done, std::vector<bool>{true});
  EXPECT_TRUE(flash.notes.empty());
  ASSERT_FALSE(flash.steps.empty());
  EXPECT_NE(std::find(flash.steps.begin(), flash.steps.end(),
                      "the rovik stream is not stopped for the RHU update - the bound unit has not reported its cpu "
                      "id yet"),
            flash.steps.end());
}
