// The write in rounds of a newer beacon against devsim: blocks the device refused go out
// again in the next round and only they; a silent target is tried, the network woken and
// tried again; the limits that end a write as failed.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>

#include "base/settings/global_params.h"
#include "devices/records/device_identity_texts.h"
#include "fw_write_fixture.h"
#include "tools/devsim/command_registers.h"
#include "wire/registers.h"

using namespace vz;
using devsim::firmware_target;
using testsupport::image_bytes;

namespace {

// Each test writes a HEX image into a simulated device through start_and_run and then compares
// three records of the run: what the simulated device took, what the recording window and flash
// objects were told, and the shared progress record. Expected request counts are products, the
// tries inside one library call times the number of calls the write makes. The simulator's
// counters keep growing within a test, so table rows either take a difference against a value read
// beforehand or count requests from a remembered index. Settings and refusals that a row leaves
// behind are undone before the next row starts.
constexpr uint32_t kBase = 0x10000;
constexpr int kLibraryBlockTries = 8;    // a refused block is tried this often per call
constexpr int kLibraryAddressTries = 8;  // the same for the flash address
constexpr int kWakeFrames = 3;           // a wake broadcast gets no answer: sent 3 times

class fw_write_rounds : public testsupport::fw_write_test {
 protected:
  void SetUp() override {
    fw_write_test::SetUp();
    modem_version_success();  // the main modem's version is known: the link stands
    trobot_vodudoduz_parameters* d0 = list.device0();
    d0->type_code = 24;
    d0->version_known = true;
  }
  // A beacon of the newer family on firmware 6.26.0, which takes the write in rounds.
  trobot_vodudoduz_parameters* beacon(uint8_t address) { return add(address, 41, 6, 26); }
  // Offset 0 is the start of the main image, not a flash address: data placed at kBase in the HEX
  // file is read back from 0 here.
  std::vector<uint8_t> device_image(uint8_t address, size_t n) {
    return target().image_bytes(address, firmware_target::image::main, 0, n);
  }
  // The device records blocks by byte offset, the tests think in block numbers. With 32-byte
  // blocks, block 7 becomes 224.
  static std::vector<uint32_t> offsets(std::vector<int> blocks) {
    std::vector<uint32_t> out;
    for (int b : blocks) out.push_back(uint32_t(b) * 32);
    return out;
  }
  // A strip is indexed by block number, so the result comes out ascending and can be compared with
  // a sorted literal.
  static std::vector<int> blocks_with(const std::vector<uint8_t>& strip, uint8_t value) {
    std::vector<int> out;
    for (size_t i = 0; i < strip.size(); ++i)
      if (strip[i] == value) out.push_back(int(i));
    return out;
  }
  // Gives the codes of the accepted sleep commands in the order they were accepted; an empty
  // result means the device was sent none that it took.
  std::vector<uint8_t> sleep_kinds(uint8_t address) {
    std::vector<uint8_t> kinds;
    for (const auto& c : sim.net.behaviour<devsim::command_registers>()->accepted(address))
      if (c.reg == tessaro::protocol::kRegSleep) kinds.push_back(c.code);
    return kinds;
  }
};

}  // namespace

TEST_F(fw_write_rounds, blocks_refused_in_the_first_round_and_only_they_go_again_in_the_second) {
  trobot_vodudoduz_parameters* d = beacon(5);
  const std::vector<uint8_t> bytes = image_bytes(384);  // 12 blocks
  choose_hex("beacon.hex", kBase, bytes);
  // Eight refusals are exactly what one call uses up. Round 0 therefore fails on blocks 2 and 7,
  // and the first try in round 1 succeeds; one refusal fewer and the block would pass in round 0.
  target().refuse_block_writes(5, 2 * 32, kLibraryBlockTries);
  target().refuse_block_writes(5, 7 * 32, kLibraryBlockTries);
  start_and_run(d);

  // The whole vector is compared, so the order counts too: the ten blocks of round 0 first, then 2
  // and 7 once each.
  std::vector<uint32_t> expected = offsets({0, 1, 3, 4, 5, 6, 8, 9, 10, 11});
  const std::vector<uint32_t> second = offsets({2, 7});
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(target().blocks_taken(5), expected);
  EXPECT_EQ(device_image(5, 384), bytes);
  EXPECT_EQ(target().commits(5, firmware_target::image::main), 1);
  EXPECT_EQ(window.done, std::vector<bool>{true});
  EXPECT_EQ(fw_write_progress().device_state[5], fw_device_written);

  // Strip 1 shows what round 0 wrote, strip 2 only what round 1 completed.
  const auto& p = fw_write_progress();
  EXPECT_EQ(blocks_with(p.block_status[1], 0), (std::vector<int>{2, 7}));
  EXPECT_EQ(blocks_with(p.block_status[2], 100), (std::vector<int>{2, 7}));
  // No block completed in a third round, as round 1 left nothing open.
  EXPECT_EQ(blocks_with(p.block_status[3], 100), std::vector<int>{});
  // The round goes back to -1 when the write is over, whether it succeeded or, as in the limits
  // test, failed.
  EXPECT_EQ(p.round, -1);
  ASSERT_FALSE(window.error_lists.empty());
  // The list of open blocks is searched for anywhere in the history because later updates replace
  // it; the last one must be empty, since round 1 cleared both blocks.
  EXPECT_NE(std::find(window.error_lists.begin(), window.error_lists.end(), "2\n7\n"), window.error_lists.end());
  EXPECT_EQ(window.error_lists.back(), "");
  // Two rounds were shown and the group box stayed disabled for the write.
  EXPECT_EQ(window.strips_shown.back(), 1);
  EXPECT_FALSE(window.update_all_enabled);
  EXPECT_EQ(window.plain_progress, 0);
  EXPECT_EQ(fw_verify_verdict(), fw_verify_verified);
  EXPECT_FALSE(get_async_queue()->exclusive);
}

TEST_F(fw_write_rounds, a_sleeping_target_is_reached_by_waking_the_network_and_the_sleepers_go_back_to_sleep) {
  gparams().fw_adr_retry_ms = 2600;  // texts round it to 3 s
  trobot_vodudoduz_parameters* d = beacon(5);
  trobot_vodudoduz_parameters* awake = beacon(8);
  // put_to_sleep acts on the simulated device, while the sleeping flag below is what the program
  // believes. Device 5 sleeps without its record being marked, so the texts count two sleepers, 7
  // and 9, and 5 is not put back to sleep.
  for (uint8_t a : {5, 7, 9}) target().put_to_sleep(a);
  for (uint8_t a : {7, 9}) beacon(a)->sleeping = true;
  (void)awake;
  choose_hex("beacon.hex", kBase, image_bytes(128));
  start_and_run(d);
  drain();  // the sleep commands queued at the release

  // Two tries, the wake broadcast, then the first try of the second series answered.
  EXPECT_EQ(target().address_tries(5), 2 * kLibraryAddressTries + 1);
  EXPECT_EQ(target().wake_broadcasts(), kWakeFrames);
  EXPECT_EQ(target().commits(5, firmware_target::image::main), 1);
  EXPECT_EQ(window.done, std::vector<bool>{true});
  // Exactly the devices that slept before the wake are put back to sleep.
  EXPECT_TRUE(target().asleep(7));
  EXPECT_TRUE(target().asleep(9));
  EXPECT_FALSE(target().asleep(8));
  EXPECT_FALSE(target().asleep(5));
  // The comparison is with a whole vector, so a second sleep command to the same device would fail
  // the test as well.
  EXPECT_EQ(sleep_kinds(7), std::vector<uint8_t>{0});
  EXPECT_EQ(sleep_kinds(9), std::vector<uint8_t>{0});
  EXPECT_TRUE(sleep_kinds(8).empty());
  EXPECT_TRUE(sleep_kinds(5).empty());

  const std::string name = fw_job_device_name();
  // Looks for an exact text anywhere in the steps; the order of the steps is not checked.
  auto has_step = [&](const std::string& text) {
    return std::find(flash.steps.begin(), flash.steps.end(), text) != flash.steps.end();
  };
  EXPECT_TRUE(has_step("waiting for " + name + " to answer"));
  EXPECT_TRUE(has_step("no answer from " + name + " yet - try 2 of 2"));
  EXPECT_TRUE(has_step(name + " does not answer - waking the network so it takes the update (the 2 devices that "
                              "were asleep go back to sleep after it)"));
  EXPECT_TRUE(has_step("network woken - second try in 3 s"));
  EXPECT_EQ(flash.notes, std::vector<std::string>{"Sleep command queued for 2 of 2 devices that were asleep before "
                                                  "the update"});
  const auto lines = event_lines("firmware address retry");
  // The wake line is read as the last but one, so a shorter log has to stop the test before the
  // index is formed.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[lines.size() - 2].find("network wake sent (a broadcast: no answer comes back), 2 devices asleep "
                                         "before, second try in 2600 ms"),
            std::string::npos)
      << lines[lines.size() - 2];
  EXPECT_NE(lines.back().find(",2 of 2 devices asleep before the wake put back to sleep"), std::string::npos);
  // The wait itself uses the exact setting of 2600 ms; the rounding to 3 s affects just the step
  // text.
  EXPECT_EQ(std::count(flash.waits.begin(), flash.waits.end(), 2600), 1);
}

TEST_F(fw_write_rounds, a_silent_target_gets_its_tries_its_wait_or_wake_and_its_second_series) {
  // The unit on the port gets the same type and version as beacon() sets, so both kinds of target
  // go through the write in rounds and differ in how they are reached.
  trobot_vodudoduz_parameters_ext_usb unit(0, &list, "ttySIM0");
  unit.active = true;
  unit.type_code = 41;
  unit.firmware_major = 6;
  unit.firmware_minor = 26;
  struct row {
    const char* name;
    bool on_port;
    int32_t retry_ms;
    // Counted in single address tries, not in calls. 1000 is more than the longest radio row can
    // use, (2 + 9) * 8 = 88, so such a target stays silent to the end.
    int silent_tries;
    int expected_tries;
    int expected_wakes;
    bool written;
  };
  const int t = kLibraryAddressTries;
  // Last row: the first series uses 2 * 8 = 16 tries, three silent calls of the second use 24
  // more, which makes the 40 silent ones. The fourth call is answered on its first try, hence 41.
  // The unit on the port has nine calls in both series, 18 * 8 = 144.
  const row rows[] = {
      {"by radio with the defaults: 2 tries, the wake, 9 more", false, 3000, 1000, (2 + 9) * t, kWakeFrames, false},
      {"no retry time: exactly 9 tries and no second series", false, 0, 1000, 9 * t, 0, false},
      {"the unit on the port: 9 tries, a wait without a wake, 9 more", true, 3000, 18 * t, 18 * t, 0, false},
      {"answering on the 4th try of the second series", false, 3000, 5 * t, 5 * t + 1, kWakeFrames, true},
  };
  trobot_vodudoduz_parameters* radio = beacon(5);
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const uint8_t address = r.on_port ? 255 : 5;
    gparams().fw_adr_retry_ms = r.retry_ms;
    window.done.clear();
    flash.steps.clear();
    flash.waits.clear();
    // The simulator's counts run on over the rows, unlike the recorders cleared above, so each row
    // is judged by the difference.
    const int tries_before = target().address_tries(address);
    const int wakes_before = target().wake_broadcasts();
    const size_t blocks_before = target().blocks_taken(address).size();
    // The unit on the port garbles its answers: its silence would cost every try the
    // whole firmware time-out.
    if (r.on_port) sim.net.inject(devsim::fault::bad_crc, r.silent_tries);
    else target().silent_for_address_tries(address, r.silent_tries);
    choose_hex("beacon.hex", kBase, image_bytes(128));
    start_and_run(r.on_port ? &unit : radio);
    // The first row uses 88 of its 1000 silent tries. What is left, and any unused fault, must go
    // before the next row or it would add to that row's silence.
    target().silent_for_address_tries(address, 0);
    sim.net.clear_faults();

    EXPECT_EQ(target().address_tries(address) - tries_before, r.expected_tries);
    EXPECT_EQ(target().wake_broadcasts() - wakes_before, r.expected_wakes);
    EXPECT_EQ(window.done, std::vector<bool>{r.written});
    EXPECT_EQ(std::count(flash.waits.begin(), flash.waits.end(), 3000), r.retry_ms > 0 ? 1 : 0);
    if (!r.written) {
      // Nothing is sent to a target that never answered.
      EXPECT_EQ(target().blocks_taken(address).size(), blocks_before);
      ASSERT_FALSE(flash.steps.empty());
      EXPECT_EQ(flash.steps.back(), "no answer from " + fw_job_device_name() + " - update stopped");
    }
    // Both the exclusive queue and the hold on the port have to be released on failure as on
    // success; otherwise the next row would start with them still taken.
    EXPECT_FALSE(get_async_queue()->exclusive);
    EXPECT_FALSE(fw_port_hold_active());
  }
}

TEST_F(fw_write_rounds, the_limits_that_end_a_write_in_rounds_as_failed) {
  struct row {
    const char* name;
    std::function<void()> setup;
    int refused_block_attempts;  // calls that tried block 1
    // Rounds count from 0, so 7 stands for eight rounds.
    int last_round_shown;
    size_t blocks_tried;
  };
  const int t = kLibraryBlockTries;
  // Counts distinct blocks: the set swallows repeated tries of the same offset. The low 16 bits of
  // the offset are enough here, the last of 16 blocks starting at 480.
  auto blocks_tried = [&](size_t since) {
    std::set<int> offsets;
    for (const auto& rq : sim.net.requests_since(since))
      if (rq.reg == 0xFA00 && rq.data.size() >= 4) offsets.insert(rq.data[0] | rq.data[1] << 8);
    return offsets.size();
  };
  // Counts single requests, so one call on a refused block adds 8. The brackets around the
  // combined offset are needed because == binds tighter than |.
  auto tries_of_block = [&](uint32_t offset, size_t since) {
    int n = 0;
    for (const auto& rq : sim.net.requests_since(since))
      if (rq.reg == 0xFA00 && rq.data.size() >= 4 && (rq.data[0] | rq.data[1] << 8) == int(offset)) ++n;
    return n;
  };
  // The setups are stored and run later, inside the loop. Row one: block 1 is refused in all eight
  // rounds, 8 * 8 = 64 requests, well below the 800 refusals armed. Row two: all blocks fail, so
  // the eleventh failure in a row ends round 0 after 11 distinct blocks. Row three:
  // cancel_at_block 8 goes with 5 distinct blocks tried, so the two numbers do not count the same
  // thing.
  const row rows[] = {
      {"a block the device never takes: eight rounds", [&] { target().refuse_block_writes(5, 32, 100 * t); }, 8, 7, 16},
      {"the main modem's link lost: more than 10 blocks in a row without success",
       [&] {
         tessaro::port_registry().find_or_add_serial_port("ttySIM0")->version_known = false;
         for (int b = 0; b < 16; ++b) target().refuse_block_writes(5, uint32_t(b) * 32, 100 * t);
       },
       1, 0, 11},
      {"a cancel ends the rounds", [&] {
         target().refuse_block_writes(5, 32, 100 * t);
         window.cancel_at_block = 8;
       },
       1, 0, 5},
  };
  trobot_vodudoduz_parameters* d = beacon(5);
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    window.done.clear();
    window.labels.clear();
    window.strips_shown.clear();
    // Has to come before r.setup(), which sets its own cancel point in the last row.
    window.cancel_at_block = -1;
    choose_hex("beacon.hex", kBase, image_bytes(512));  // 16 blocks
    r.setup();
    const size_t since = sim.net.request_count();
    start_and_run(d);
    // Drops the unused refusals, 736 of 800 after the first row, and the next line restores the
    // link that the second row took away.
    for (int b = 0; b < 16; ++b) target().refuse_block_writes(5, uint32_t(b) * 32, 0);
    tessaro::port_registry().find_or_add_serial_port("ttySIM0")->version_known = true;

    EXPECT_EQ(tries_of_block(32, since), r.refused_block_attempts * t);
    EXPECT_EQ(blocks_tried(since), r.blocks_tried);
    EXPECT_EQ(*std::max_element(window.strips_shown.begin(), window.strips_shown.end()), r.last_round_shown);
    EXPECT_EQ(window.done, std::vector<bool>{false});
    // Commits add up over the rows for this device, so a commit in one row would also fail the
    // rows after it.
    EXPECT_EQ(target().commits(5, firmware_target::image::main), 0);
    EXPECT_EQ(fw_write_progress().device_state[5], fw_device_failed);
    EXPECT_EQ(fw_write_progress().round, -1);
    EXPECT_FALSE(get_async_queue()->exclusive);
  }
}

TEST_F(fw_write_rounds, the_appended_section_follows_only_an_installed_firmware) {
  trobot_vodudoduz_parameters* d = beacon(5);
  const std::vector<uint8_t> firmware = image_bytes(128);
  const std::vector<uint8_t> section = image_bytes(70, 9);  // two items; 6 bytes left over
  // One file carries both parts: the firmware records, a line holding a lone semicolon, then the
  // section with its own address.
  const std::string path = write_file("beacon_map.hex", testsupport::hex_text(kBase, firmware) + "\r\n;\r\n" +
                                                            testsupport::hex_text(0x100000, section));
  constexpr uint16_t kSectionRegister = 0xF083;
  struct row {
    const char* name;
    int cancel_at;
    bool written;
  };
  const row rows[] = {
      {"after an accepted install: two items, then success", -1, true},
      {"after a cancelled write: nothing, and the write stays failed", 3, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    sim.net.add_device(5, sim.net.device(5)->id());  // a fresh unit: no parts kept
    // The image is loaded and its file and mode are set by hand, and the size check makes sure the
    // section was recognised before the run depends on it.
    ASSERT_TRUE(fw_hex_load(program_fw_image(), path).ok);
    ASSERT_EQ(program_fw_image().appended_size(), 70);
    window.file = path;
    fw_start_state().write_mode = fw_mode_hex;
    window.done.clear();
    window.labels.clear();
    window.cancel_at_block = r.cancel_at;
    flash.waits.clear();
    const size_t since = sim.net.request_count();
    start_and_run(d);

    size_t section_writes = 0;
    for (const auto& rq : sim.net.requests_since(since)) section_writes += rq.reg == kSectionRegister;
    EXPECT_EQ(window.done, std::vector<bool>{r.written});
    EXPECT_EQ(std::count(flash.waits.begin(), flash.waits.end(), 12000), r.written ? 1 : 0);
    if (!r.written) {
      EXPECT_EQ(section_writes, 0u);
      continue;
    }
    // 70 / 32 gives two full items; the 6 bytes left over cause no third write.
    EXPECT_EQ(section_writes, 2u);
    EXPECT_EQ(window.label, "Map uploading: 0002/0002");
    for (uint16_t part : {0, 1}) {
      const std::vector<uint8_t> got = target().file_part(5, kSectionRegister, part);
      // 8 header bytes and 32 data bytes. The assertion also protects the iterator arithmetic
      // below from a short part.
      ASSERT_EQ(got.size(), 40u) << part;
      // Item count, length 32, flag 1, four reserved bytes, then the part's 32 bytes.
      EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 8), (std::vector<uint8_t>{2, 0, 32, 1, 0, 0, 0, 0}));
      // Part 1 must hold bytes 32 to 63 of the section, so swapped or repeated parts are noticed.
      EXPECT_EQ(std::vector<uint8_t>(got.begin() + 8, got.end()),
                std::vector<uint8_t>(section.begin() + part * 32, section.begin() + part * 32 + 32));
    }
  }
}
