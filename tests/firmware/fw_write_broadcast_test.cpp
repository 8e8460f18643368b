// Many devices written at once through the modem on the port, against devsim: every
// block broadcast to all units of the target's kind, the per-round status, and blocks a
// unit missed sent again in the next round; the hubrex form with its per-unit queries.
#include <gtest/gtest.h>

#include <algorithm>

#include "fw_write_fixture.h"
#include "base/util/mono_clock.h"
#include "devices/params/text_rows.h"

using namespace vz;
using devsim::firmware_target;
using testsupport::image_bytes;

namespace {

constexpr uint32_t kBase = 0x10000;

// Answers what the write asks about the rest of the program. Only the relay flag and the unit list
// vary, so a test steers the hubrex path through these two fields; the time since a packet is a
// constant -1.
class fake_surroundings : public fw_surroundings_link {
 public:
  double seconds_since_rovik_packet() override { return -1; }
  bool relay_mode() override { return relay; }
  std::vector<uint32_t> hubrex_unit_cpu_ids() override { return units; }
  bool relay = false;
  std::vector<uint32_t> units;
};

// Sets up the conditions under which a broadcast is chosen: a modem as device 0, the box for
// updating all units checked, and devices whose type and firmware can take it. Tests then judge a
// run from two sides: the commands, blocks and images that devsim recorded, and the lists and
// verdicts that the recording window collected.
class fw_write_broadcast : public testsupport::fw_write_test {
 protected:
  void SetUp() override {
    // The base set-up installs the fake window and clears the program-wide write state, so it
    // comes before the changes this fixture builds on it.
    fw_write_test::SetUp();
    modem_version_success();
    list.device0()->type_code = 24;  // a modem on the main port
    // The link is a pointer to this fixture's own member, so a test can change relay or units up
    // to the moment it starts the write.
    fw_surroundings() = &surroundings;
    window.update_all = true;
  }
  // Type 41 on firmware 6.26 with the box checked is the combination for which fw_choose_path
  // returns the broadcast path; the table in fw_write_path below pins that choice.
  trobot_vodudoduz_parameters* beacon(uint8_t address) { return add(address, 41, 6, 26); }
  // Reads from offset 0 of the main image, which is where bytes chosen at kBase arrive. A device
  // that was never written reads back as 0xFF.
  std::vector<uint8_t> device_image(uint8_t address, size_t n) {
    return target().image_bytes(address, firmware_target::image::main, 0, n);
  }
  // Turns a strip of percentages into the indexes of the blocks at exactly that value: {100, 66,
  // 100, 66} with value 66 gives {1, 3}.
  static std::vector<int> blocks_with(const std::vector<uint8_t>& strip, uint8_t value) {
    std::vector<int> out;
    for (size_t i = 0; i < strip.size(); ++i)
      if (strip[i] == value) out.push_back(int(i));
    return out;
  }
  fake_surroundings surroundings;
};

}  // namespace

// Follows one successful broadcast of two rounds from the blocks on the wire to the window. The
// simulated miss happens once, so the second sending of the same blocks completes unit 4.
TEST_F(fw_write_broadcast, three_units_of_a_kind_take_the_image_and_a_missed_block_goes_again) {
  trobot_vodudoduz_parameters* d = beacon(3);
  beacon(4);
  beacon(6);
  add(9, 30);  // another kind: not written
  const std::vector<uint8_t> bytes = image_bytes(384);  // 12 blocks
  choose_hex("beacon.hex", kBase, bytes);
  // Unit 4 drops blocks 1 and 5 a single time. With a larger count the run would need further
  // rounds and the block list below would grow.
  target().miss_broadcast_blocks(4, {1, 5}, 1);
  start_and_run(d);

  // Round 0 sends every block, round 1 only the two that unit 4 missed.
  std::vector<uint32_t> sent(12);
  for (uint32_t i = 0; i < 12; ++i) sent[i] = i;
  sent.push_back(1);
  sent.push_back(5);
  EXPECT_EQ(target().broadcast_blocks(), sent);
  const auto commands = target().broadcast_commands();
  EXPECT_EQ(commands.front(), 1);
  // Command 3 goes out once per round, so counting it gives the number of rounds: here the full
  // one and the one for the missed blocks.
  EXPECT_EQ(std::count(commands.begin(), commands.end(), 3), 2);
  // The start names the kind (41) and the block count (384 / 32 = 12), then the variant and the
  // low byte of the hardware code taken from the chosen device.
  EXPECT_EQ(target().broadcast_start(), (std::vector<uint8_t>{1, 41, 12, 0, 0x19, d->variant,
                                                              uint8_t(d->hardware_code & 0xFF)}));
  for (uint8_t a : {3, 4, 6}) EXPECT_EQ(device_image(a, 384), bytes) << int(a);
  // Device 9 has type 30, so the start for kind 41 does not concern it and its flash keeps the
  // 0xFF fill.
  EXPECT_EQ(device_image(9, 384), std::vector<uint8_t>(384, 0xFF));

  const auto& p = fw_write_progress();
  EXPECT_TRUE(p.group_run);
  // After the run the round goes back to -1, which no real round uses because rounds count from 0.
  EXPECT_EQ(p.round, -1);
  // Two of three units held blocks 1 and 5 after round 0; round 1 completed them.
  EXPECT_EQ(blocks_with(p.block_status[1], 66), (std::vector<int>{1, 5}));
  // A strip's index is its round plus one. In strip 1, two units of three give 200 / 3 = 66 with
  // the fraction dropped. In strip 2, blocks already complete after round 0 stay at 0, so only 1
  // and 5 show 100.
  EXPECT_EQ(blocks_with(p.block_status[2], 100), (std::vector<int>{1, 5}));
  EXPECT_EQ(window.device_lists.back(), "003 OK\n004 OK\n006 OK\n");
  EXPECT_EQ(window.done, std::vector<bool>{true});
  // No commit and no sum echo: the verdict says so, and the port is not held.
  EXPECT_EQ(target().commits(3, firmware_target::image::main), 0);
  EXPECT_EQ(fw_verify_verdict(), fw_verify_unverified);
  EXPECT_FALSE(fw_port_hold_active());
  EXPECT_FALSE(get_async_queue()->exclusive);
  EXPECT_FALSE(window.update_all_enabled);
  EXPECT_EQ(window.repaints, 2);
}

// Each row changes one condition of the same four-block broadcast and checks how many rounds went
// out and which blocks are left marked as errors. No row ends in success, so the queue must be
// released after every kind of failure.
TEST_F(fw_write_broadcast, what_ends_a_broadcast) {
  struct row {
    const char* name;
    // Runs after the defaults of the loop are in place, so a row can override them.
    std::function<void()> setup;
    int rounds;
    bool written;
    std::vector<uint8_t> errors;  // blocks left incomplete (none checked when empty)
  };
  const row rows[] = {
      {"the modem reports the run over after round 0", [&] { target().set_run_state_after_round(3); }, 1, false, {0, 0, 1, 0}},
      {"a unit that misses a block in every round: eight rounds", [&] {}, 8, false, {0, 0, 1, 0}},
      {"the unit on the main port is no modem", [&] { list.device0()->type_code = 30; }, 0, false, {}},
      {"status reads that keep failing: each poll ends after 30 s, eight rounds",
       [&] {
         target().fail_status_reads(1000000);
         // Every reading of the clock moves it 16 s, so two further readings are 32 s apart from
         // the first and pass the 30 s limit without real waiting. The state lives in the mutable
         // lambda.
         mono_clock_hook() = [t = 1000.0]() mutable { return t += 16.0; };
       },
       8, false, {1, 1, 1, 1}},
  };
  trobot_vodudoduz_parameters* d = beacon(3);
  beacon(4);
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    window.done.clear();
    // Restores the modem for each row, because the row without one overwrites this field and
    // nothing after the run puts it back.
    list.device0()->type_code = 24;
    // Unit 4 misses block 2 far more often than there are rounds, so resending alone can never
    // complete it.
    target().miss_broadcast_blocks(4, {2}, 100);
    choose_hex("beacon.hex", kBase, image_bytes(128));
    r.setup();
    // The simulator's command list grows across rows; only what lies beyond this size belongs to
    // the current one.
    const size_t before = target().broadcast_commands().size();
    start_and_run(d);
    // These three lines undo what a row may have set. State 1 lets the rounds go on, as the rows
    // with eight rounds show, while 3 stops them after the first.
    mono_clock_hook() = {};
    target().fail_status_reads(0);
    target().set_run_state_after_round(1);
    const auto all = target().broadcast_commands();
    const std::vector<uint8_t> commands(all.begin() + long(before), all.end());
    EXPECT_EQ(std::count(commands.begin(), commands.end(), 3), r.rounds);
    EXPECT_EQ(window.done, std::vector<bool>{r.written});
    EXPECT_FALSE(get_async_queue()->exclusive);
    if (!r.errors.empty()) {
      // Block 2 alone is flagged where unit 4 reported missing it. When no status could be read,
      // no block counts as delivered and all four are flagged.
      EXPECT_EQ(fw_write_progress().block_error, r.errors);
    }
  }
}

// Checks the retry budget for one block. Six calls of three tries make 18 attempts: five refusals
// are used up in the second call, whose third try succeeds, while eighteen use up the whole budget
// of block 0.
TEST_F(fw_write_broadcast, a_block_the_modem_keeps_refusing_as_busy_waits_for_the_next_round) {
  trobot_vodudoduz_parameters* d = beacon(3);
  beacon(4);
  choose_hex("beacon.hex", kBase, image_bytes(128));  // 4 blocks
  struct row {
    const char* name;
    int busy_answers;
    std::vector<uint32_t> sent;
  };
  // Each library call tries three times; the program calls six times per block.
  const row rows[] = {
      {"busy five times: the block still goes in its round", 5, {0, 1, 2, 3}},
      {"busy eighteen times: the block goes in the next round", 18, {1, 2, 3, 0}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    window.done.clear();
    const size_t before = target().broadcast_blocks().size();
    const size_t since = sim.net.request_count();
    target().busy_block_commands(r.busy_answers);
    start_and_run(d);
    const auto all = target().broadcast_blocks();
    // The simulator lists only blocks it accepted, so refused attempts do not show here. After
    // eighteen refusals block 0 comes last, behind 1, 2 and 3.
    EXPECT_EQ(std::vector<uint32_t>(all.begin() + long(before), all.end()), r.sent);
    size_t block_frames = 0;
    // Counts every block command on the wire, refused ones included: frames to 0xFA20 whose first
    // byte is 2. The four accepted blocks add to the refusals, so the rows give 5 + 4 = 9 and 18 +
    // 4 = 22.
    for (const auto& rq : sim.net.requests_since(since))
      block_frames += rq.reg == 0xFA20 && !rq.data.empty() && rq.data[0] == 2;
    EXPECT_EQ(block_frames, size_t(r.busy_answers) + 4);
    EXPECT_EQ(window.done, std::vector<bool>{true});
  }
}

// Covers the hubrex form, in which each unit is queried for what it holds. Unit B2 misses block 2
// twice, so the run takes three rounds, while A1 and C3 are finished after the first.
TEST_F(fw_write_broadcast, hubrex_units_are_asked_one_by_one_and_a_unit_written_is_not_asked_again) {
  trobot_vodudoduz_parameters* d = add(12, 46, 6, 26);
  // The start message takes bytes 0, 2 and 4 of this id, which is why the three recognisable
  // values sit there with zeros between them.
  d->rows.cpu_id->cpu_id = {0x33, 0, 0x22, 0, 0x11, 0, 0, 0, 0, 0, 0, 0};
  d->rows.cpu_id->no_data = false;  // as its identification answer leaves it
  surroundings.relay = true;
  surroundings.units = {0x0000A1, 0x0000B2, 0x0000C3};
  for (uint32_t u : surroundings.units) target().add_hubrex_unit(u);
  target().miss_hubrex_blocks(0xB2, {2}, 2);
  const std::string gz = write_file("pack.gz", std::string(100, 'z'));
  ASSERT_TRUE(fw_bin_load(program_fw_image(), gz).ok);
  window.file = gz;
  // The hubrex broadcast takes a file loaded as a package; in HEX mode it is refused before
  // sending, as the next test shows.
  fw_start_state().write_mode = fw_mode_gz_package;
  start_and_run(d);

  // 100 bytes make 4 blocks; the start carries the target's id, kind, count and length.
  EXPECT_EQ(target().broadcast_start(), (std::vector<uint8_t>{0x0B, 0x33, 0x22, 0x11, 46, 4, 0, 0, 100, 0, 0, 0}));
  const auto& p = fw_write_progress();
  // Two of three units held every block after rounds 0 and 1: 67 % for all four (the
  // units report whole ranges of 256 blocks); round 2 completed them.
  EXPECT_EQ(p.block_status[1], (std::vector<uint8_t>{67, 67, 67, 67}));
  EXPECT_EQ(p.block_status[2], (std::vector<uint8_t>{67, 67, 67, 67}));
  EXPECT_EQ(p.block_status[3], (std::vector<uint8_t>{100, 100, 100, 100}));
  // A unit that holds everything is not asked again; the one still missing a block is,
  // though it reports no failure.
  EXPECT_EQ(target().hubrex_queries(0xA1), 1);
  // One query for each of the three rounds, as B2 still lacked a block after the first two.
  EXPECT_EQ(target().hubrex_queries(0xB2), 3);
  EXPECT_EQ(target().hubrex_queries(0xC3), 1);
  for (uint32_t u : surroundings.units) EXPECT_EQ(target().hubrex_image(u, 100), std::vector<uint8_t>(100, 'z'));
  EXPECT_EQ(window.device_lists.back(), "0000A1 OK\n0000B2 OK\n0000C3 OK\n");
  EXPECT_EQ(window.done, std::vector<bool>{true});
  EXPECT_EQ(fw_verify_verdict(), fw_verify_unverified);
}

// Both rows must fail before even the start command goes out, so the simulator's command count may
// not move.
TEST_F(fw_write_broadcast, a_hubrex_broadcast_without_units_or_not_a_file_fails_before_sending) {
  trobot_vodudoduz_parameters* d = add(12, 46, 6, 26);
  surroundings.relay = true;
  const std::string gz = write_file("pack.gz", std::string(100, 'z'));
  struct row {
    const char* name;
    std::vector<uint32_t> units;
    fw_write_mode mode;
  };
  const row rows[] = {
      {"no hubrex unit in the super-map", {}, fw_mode_gz_package},
      {"a HEX image", {0xA1}, fw_mode_hex},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    window.done.clear();
    surroundings.units = r.units;
    if (r.mode == fw_mode_hex) choose_hex("hubrex.hex", kBase, image_bytes(128));
    else {
      ASSERT_TRUE(fw_bin_load(program_fw_image(), gz).ok);
      window.file = gz;
    }
    // Set for both branches: the package branch loads its file directly and, unlike choose_hex,
    // does not set the mode.
    fw_start_state().write_mode = r.mode;
    const size_t before = target().broadcast_commands().size();
    start_and_run(d);
    EXPECT_EQ(target().broadcast_commands().size(), before);
    EXPECT_EQ(window.done, std::vector<bool>{false});
    EXPECT_FALSE(get_async_queue()->exclusive);
  }
}

// Pins the choice by type, firmware, box and relay mode. The rows sit at the edges: 6.25 against
// 6.26 for type 41, and a hubrex with and without relay mode. A checked box alone is not enough,
// since type 30 stays on the plain path.
TEST(fw_write_path, the_target_and_the_group_box_choose_the_write) {
  struct row {
    const char* name;
    uint8_t type, major, minor;
    bool box, relay;
    fw_write_path path;
  };
  const row rows[] = {
      {"newer beacon on 6.25", 41, 6, 25, false, false, fw_write_path::plain},
      {"newer beacon on 6.26", 41, 6, 26, false, false, fw_write_path::rounds},
      {"newer beacon on 6.26, box checked", 41, 6, 26, true, false, fw_write_path::broadcast},
      {"older beacon, box checked", 30, 8, 47, true, false, fw_write_path::plain},
      {"hubrex in relay mode, box checked", 46, 1, 0, true, true, fw_write_path::broadcast_hubrex},
      {"hubrex, box checked, no relay mode", 46, 1, 0, true, false, fw_write_path::plain},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    trobot_vodudoduz_parameters d(5);
    d.type_code = r.type;
    d.firmware_major = r.major;
    d.firmware_minor = r.minor;
    EXPECT_EQ(fw_choose_path(d, r.box, r.relay), r.path);
  }
}

// Shows how the strips relate: strip 0 carries the overall state and strip n the result of round n
// - 1, leaving out blocks that an earlier round had completed.
TEST(fw_write_progress_status, a_strip_shows_what_its_round_completed) {
  fw_write_progress_record p;
  p.set_block_count(3);
  fw_set_block_status(p, 0, 0, 100);
  fw_set_block_status(p, 0, 1, 40);
  fw_set_block_status(p, 1, 0, 100);  // already complete in round 0: strip 2 keeps 0
  fw_set_block_status(p, 1, 1, 100);
  fw_set_block_status(p, 1, 2, 70);
  // Round 7 is the eighth round and lands in strip 8. Block 2 stood at 70 before, so its 100 is
  // shown there.
  fw_set_block_status(p, 7, 2, 100);
  fw_set_block_status(p, 8, 2, 100);  // past the eighth round: ignored
  EXPECT_EQ(p.block_status[0], (std::vector<uint8_t>{100, 100, 100}));
  EXPECT_EQ(p.block_status[1], (std::vector<uint8_t>{100, 40, 0}));
  EXPECT_EQ(p.block_status[2], (std::vector<uint8_t>{0, 100, 70}));
  EXPECT_EQ(p.block_status[8], (std::vector<uint8_t>{0, 0, 100}));

  p.set_block_count(600);
  for (int b : {0, 5, 300, 512}) p.block_error[size_t(b)] = 1;
  EXPECT_EQ(fw_error_ranges_text(p), "0..255\n512..767\n");
  // Lists each flagged block's index on its own line in ascending order, with a line break after
  // the last one too.
  EXPECT_EQ(fw_error_blocks_text(p), "0\n5\n300\n512\n");
}
