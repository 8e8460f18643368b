// The start of a write: the extent, refusals that leave the device untouched, the
// command files' entry, two-stage images, progress and the port time-outs.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/util/date_time.h"
#include "devices/records/device_identity_texts.h"
#include "firmware/fw_post_update_defaults.h"
#include "fw_write_fixture.h"
#include "support/fake_clock.h"

using namespace vz;
using devsim::firmware_target;
using testsupport::image_bytes;

namespace {

// Load address of the HEX images built here; it is also the start the extent test expects back.
constexpr uint32_t kBase = 0x10000;

// Adds to the shared write fixture a count of the requests that belong to a write, so a test can
// show that a refusal sent none of them.
class fw_start : public testsupport::fw_write_test {
 protected:
  // Walks the whole request log of the simulated network and counts three registers. The log is
  // cumulative, so callers take the count before the step they test and compare against it
  // afterwards.
  size_t writes_seen() {
    size_t n = 0;
    for (const auto& r : sim.net.requests())
      if (r.reg == 0xFA01 || r.reg == 0xFA00 || r.reg == 0xFB00) ++n;
    return n;
  }
};

}  // namespace

// The end is exclusive. The HEX image holds 0x1F3A5 bytes from 0x10000, so its exact end is
// 0x2F3A5, and the plain extent rounds that up to 0x2F400.
TEST_F(fw_start, the_extent_of_a_hex_image_is_rounded_and_a_file_image_kept_exact) {
  choose_hex("big.hex", kBase, image_bytes(0x2F3A5 - 0x10000));
  int32_t start = 0, end = 0;
  fw_image_extent(start, end);
  EXPECT_EQ(start, 0x10000);
  EXPECT_EQ(end, 0x2F400);
  fw_image_extent_exact(start, end);
  EXPECT_EQ(end, 0x2F3A5);

  // Loading the package replaces the HEX image in the same program image. A file image has no load
  // address, so its extent runs from 0 to its length, 1000.
  const std::string gz = write_file("pack.gz", std::string(1000, 'z'));
  ASSERT_TRUE(fw_bin_load(program_fw_image(), gz).ok);
  fw_image_extent_exact(start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 1000);
}

// Covers an image whose length is no multiple of the 32-byte block: 100 = 3 * 32 + 4. Rounding or
// dropping the last 4 bytes would damage a package.
TEST_F(fw_start, a_file_image_keeps_its_tail_block) {
  trobot_vodudoduz_parameters* d = add(5, 30);
  const std::string gz = write_file("pack.gz", std::string(100, 'z'));
  ASSERT_TRUE(fw_bin_load(program_fw_image(), gz).ok);
  // The package is loaded directly into the program image, so the window's file name and the write
  // mode have to be set by hand before the start.
  window.file = gz;
  fw_start_state().write_mode = fw_mode_gz_package;
  start_and_run(d);
  // 100 bytes from offset 0: three full blocks and one of 4 bytes, in the file image.
  EXPECT_EQ(fw_write_progress().block_count, 4);
  // Reads 101 bytes, one more than was sent: the last must still be 0xFF, which shows that the
  // short block was not padded out with other data.
  EXPECT_EQ(target().image_bytes(5, firmware_target::image::file, 0, 101),
            [] {
              std::vector<uint8_t> v(100, 'z');
              v.push_back(0xFF);
              return v;
            }());
  // The start offset is 0, yet the address the device holds has its top bit set, unlike a plain
  // offset.
  EXPECT_EQ(target().flash_address(5), 0x80000000u);
  EXPECT_EQ(target().commits(5, firmware_target::image::file), 1);
}

TEST_F(fw_start, refusals_name_the_current_target_and_write_nothing) {
  trobot_vodudoduz_parameters* a = add(5, 30);
  trobot_vodudoduz_parameters* b = add(6, 30);
  // An image with no data at all.
  window.file = write_file("empty.hex", ":020000040001F9\r\n:00000001FF\r\n");
  // The file holds just an address record and the end record. It parses without error, so a
  // successful load does not mean there is something to write; the start has to find that out
  // itself.
  ASSERT_TRUE(fw_hex_load(program_fw_image(), window.file).ok);
  const size_t before = writes_seen();
  start_and_run(a);
  EXPECT_EQ(fw_start_state().refusal_text, "no data in the file - nothing to write");
  ASSERT_EQ(flash.refusals.size(), 1u);
  EXPECT_EQ(flash.refusals[0], device_display_name(a) + "|no data in the file - nothing to write");
  EXPECT_EQ(window.stage_now, fw_stage_file_select);

  // After a write to A, a refusal for B names B.
  choose_hex("a.hex", kBase, image_bytes(32));
  start_and_run(a);
  // One entry in all: the refusal before it did not report a finished write.
  ASSERT_EQ(window.done, std::vector<bool>{true});
  ASSERT_TRUE(fw_hex_load(program_fw_image(), write_file("empty2.hex", ":00000001FF\r\n")).ok);
  start_and_run(b);
  // The refusal text is the same as the first one, so the device name is what tells them apart; a
  // name kept from the write to A would show here.
  EXPECT_EQ(flash.refusals.back(), device_display_name(b) + "|no data in the file - nothing to write");
  // The sum spans the whole test: 0 for the first refusal, 6 for the write to A and 0 for the
  // refusal of B. A's 32 bytes make four blocks because the extent of a HEX image is rounded up.
  EXPECT_EQ(writes_seen(), before + 4 + 2);  // A's address, four blocks... and its commit
}

TEST_F(fw_start, the_file_checks_refuse_before_anything_is_sent) {
  checks.window_refusal = "the image reaches into the bootloader";
  trobot_vodudoduz_parameters* d = add(5, 30);
  choose_hex("a.hex", kBase, image_bytes(32));
  const size_t before = writes_seen();
  start_and_run(d);
  EXPECT_EQ(writes_seen(), before);
  EXPECT_EQ(window.stage_now, fw_stage_file_select);
  EXPECT_EQ(window.errors, std::vector<std::string>{"Firmware image refused"});
  ASSERT_EQ(boxes.size(), 1u);
  // A search with rfind from position 0 can match only at the start, so this is a prefix test;
  // what follows the prefix in the box is left open.
  EXPECT_EQ(boxes[0].rfind("Firmware image REFUSED - nothing was written.\n\nthe image reaches into the bootloader\n\n", 0),
            0u);
  EXPECT_EQ(fw_start_state().refusal_text, "the image reaches into the bootloader");
  EXPECT_EQ(flash.refusals.back(), device_display_name(d) + "|the image reaches into the bootloader");
  // The message box text is held to 255 characters, the reason included.
  EXPECT_LE(boxes[0].size(), 255u);
}

// One call of the command entry: the four flags set up the conditions, the last two fields give
// the expected outcome.
struct command_case {
  // Becomes part of the test's name, so it must be unique and free of spaces.
  const char* name;
  bool with_device;
  bool window_in_update;
  bool file_exists;
  bool name_matches;
  // Compared as a prefix, which lets a row leave out the part of the message that varies, such as
  // the temporary directory.
  std::string reason_start;
  bool ok;
};

class fw_command_entry : public testsupport::fw_write_test,
                         public ::testing::WithParamInterface<command_case> {};

// Runs one row through the entry. The order of its checks shows in the pending Default: a missing
// device, a running update or a missing file is refused while the Default still stands, but the
// name check comes after it was dropped, so that row ends it although no update starts.
TEST_P(fw_command_entry, flashes_or_says_why_not) {
  const command_case& c = GetParam();
  trobot_vodudoduz_parameters* d = add(5, 57);
  const std::string path = c.file_exists ? write_file("beacon_v8441.hex", testsupport::hex_text(kBase, image_bytes(64)))
                                         : dir.file("missing.hex");
  checks.name_matches = c.name_matches;
  if (c.window_in_update) window.stage_now = fw_stage_update;
  // Taken before the call, so that the failure time stamped by a name refusal can be shown to come
  // from this call.
  const double before = now_local_days();
  post_update_default_schedule("A1B2C3");
  std::string reason;
  const bool ok = fw_update_start_for_device(c.with_device ? d : nullptr, path, reason);
  drain();
  // A Default pending from an earlier update ends once the entry takes the device on.
  EXPECT_EQ(post_update_default_active_for("A1B2C3"), !(c.with_device && !c.window_in_update && c.file_exists));
  // Three of the rows leave the Default scheduled. It is kept outside the fixture, so it is
  // cleared here rather than left for a later test.
  post_update_default_reset();
  EXPECT_EQ(ok, c.ok);
  EXPECT_EQ(reason.rfind(c.reason_start, 0), 0u) << reason;
  EXPECT_EQ(target().commits(5, firmware_target::image::main), c.ok ? 1 : 0);
  // Only a started update stays pending until the window finishes it, and only it counts
  // as recently started.
  EXPECT_EQ(fw_start_state().cmd_update_pending, c.ok);
  EXPECT_EQ(fw_cmd_update_started_within(30), c.ok);
  if (!c.name_matches) {
    EXPECT_GE(fw_start_state().last_cmd_failure_time, before);
  }
}

// The first row meets every condition, and each refusal row changes exactly one of them, so the
// expected reason can come from that condition alone. The type 57 and the file name in the last
// reason are those the test body sets up.
INSTANTIATE_TEST_SUITE_P(
    table, fw_command_entry,
    ::testing::Values(
        command_case{"started", true, false, true, true, "", true},
        command_case{"no_device", false, false, true, true, "no device given", false},
        command_case{"already_running", true, true, true, true, "another firmware update is already running", false},
        command_case{"file_missing", true, false, false, true, "hex file not found: /", false},
        command_case{"name_does_not_suit", true, false, true, false,
                     "this .hex does not match device type 57 (beacon_v8441.hex) - the device would discard it",
                     false}),
    [](const ::testing::TestParamInfo<command_case>& info) { return std::string(info.param.name); });

// With the links reset there is no window. The path is not created either, yet the reason names
// the window, so that check comes before the one for the file.
TEST_F(fw_start, the_command_entry_needs_the_window) {
  reset_fw_links();
  trobot_vodudoduz_parameters* d = add(5, 30);
  std::string reason;
  EXPECT_FALSE(fw_update_start_for_device(d, "/x.hex", reason));
  EXPECT_EQ(reason, "fw_update_form not created yet");
}

TEST_F(fw_start, a_command_update_goes_stale_after_three_minutes) {
  fw_start_state().cmd_update_pending = true;
  // Times are in days, so minutes are divided by 24 * 60 = 1440. The two start times, 2.9 and 4
  // minutes back, lie on either side of the three-minute limit.
  fw_start_state().cmd_start_time = now_local_days() - 2.9 / (24 * 60);
  EXPECT_FALSE(fw_cmd_update_stale());
  fw_start_state().cmd_start_time = now_local_days() - 4.0 / (24 * 60);
  EXPECT_TRUE(fw_cmd_update_stale());
  // The start time is still four minutes old here; without a pending update, age alone does not
  // make it stale.
  fw_start_state().cmd_update_pending = false;
  EXPECT_FALSE(fw_cmd_update_stale());
}

// The unit a command file wrote restarts after the write: for a while after the start the
// rest of the program knows, on a stepped clock, whether or not the write has ended.
TEST_F(fw_start, a_command_update_counts_as_recent_for_the_given_seconds_after_its_start) {
  // Has to exist before the start, so that the start time is stamped on the clock the test then
  // steps.
  testsupport::fake_clock clock;
  trobot_vodudoduz_parameters* d = add(5, 57);
  const std::string path = write_file("beacon_v8441.hex", testsupport::hex_text(kBase, image_bytes(64)));
  EXPECT_FALSE(fw_cmd_update_started_within(30));  // none this run
  std::string reason;
  ASSERT_TRUE(fw_update_start_for_device(d, path, reason)) << reason;
  drain();
  EXPECT_NE(window.stage_now, fw_stage_update);  // the write is over
  // At 29.9 s the start is inside a window of 30 s and outside one of 20 s, although the write
  // itself has ended.
  clock.advance(29.9);
  EXPECT_TRUE(fw_cmd_update_started_within(30));
  EXPECT_FALSE(fw_cmd_update_started_within(20));
  // A start refused meanwhile does not renew it.
  checks.name_matches = false;
  EXPECT_FALSE(fw_update_start_for_device(d, path, reason));
  // Now 30.1 s after the accepted start. Had the refused one renewed the time, its age would be
  // 0.2 s and the start would still count as recent.
  clock.advance(0.2);
  EXPECT_FALSE(fw_cmd_update_started_within(30));
}

// Two checks made during the write must not count towards the two idle ones. If they did, the
// first check after the write would already restore the time-outs, and the flag would be false too
// early.
TEST_F(fw_start, the_flashing_time_outs_return_on_the_second_idle_tick) {
  fw_com_timeouts_flash();
  window.stage_now = fw_stage_update;
  fw_com_timeouts_check();
  fw_com_timeouts_check();
  EXPECT_TRUE(fw_start_state().fw_timeouts_active);  // the window still writes
  window.stage_now = fw_stage_done;
  fw_com_timeouts_check();
  EXPECT_TRUE(fw_start_state().fw_timeouts_active);
  fw_com_timeouts_check();
  EXPECT_FALSE(fw_start_state().fw_timeouts_active);
}

// The current block is zero-based and -1 means none yet, so percent is (current + 1) / count,
// rounded: block 1 of 3 gives 2/3, or 67. Past the end, percent stops at 100 while the fraction
// goes on to "8/3".
TEST(fw_progress, percent_and_texts_follow_the_current_block) {
  struct row {
    int32_t n, c, percent;
    bool known;
    const char* fraction;
  };
  for (const row& r : {row{0, -1, 0, false, "0/0"}, row{10, -1, 0, false, "0/10"}, row{10, 0, 10, true, "1/10"},
                       row{3, 0, 33, true, "1/3"}, row{3, 1, 67, true, "2/3"}, row{3, 2, 100, true, "3/3"},
                       row{3, 7, 100, true, "8/3"}}) {
    fw_write_progress().block_count = r.n;
    fw_write_progress().current_block = r.c;
    EXPECT_EQ(fw_progress_percent(), r.percent) << r.n << " " << r.c;
    EXPECT_EQ(fw_progress_known(), r.known) << r.n << " " << r.c;
    EXPECT_EQ(fw_block_fraction_text(), r.fraction);
  }
  // The unit on the port (address 255) gives the last tenth to its restart, unless it
  // hands the blocks on to many devices; any other device goes to 100 %.
  struct share_row {
    int32_t address, n, c;
    bool group;
    int32_t percent;
  };
  // For address 255 outside a group run the share is scaled to 90: one block of four gives 22.5,
  // shown as 23, and 48 of 64 give 67.5, shown as 68. The same 48 of 64 on address 3 give 75.
  for (const share_row& r : {share_row{255, 4, 0, false, 23}, share_row{255, 4, 3, false, 90},
                             share_row{255, 64, 47, false, 68}, share_row{255, 4, 3, true, 100},
                             share_row{3, 4, 3, false, 100}, share_row{3, 64, 47, false, 75}}) {
    fw_write_progress().target_address = r.address;
    fw_write_progress().group_run = r.group;
    fw_write_progress().block_count = r.n;
    fw_write_progress().current_block = r.c;
    EXPECT_EQ(fw_progress_percent(), r.percent) << r.address << " " << r.n << " " << r.c << " " << r.group;
  }
  // Clears the address and group flag left by the loop, so that the text is tested from a fresh
  // state.
  fw_write_progress() = {};
  fw_write_progress().block_count = 120;
  fw_write_progress().current_block = 6;
  // This text prints the current block as it stands, 6, whereas the fraction adds one to it.
  EXPECT_EQ(fw_block_text(), "block 6 of 120");
  // The progress is shared by the whole program, so it is left empty for the tests that follow.
  fw_write_progress() = {};
}

// ---- Two stages ----

TEST(fw_two_stages, block_limits_by_model_and_flag) {
  trobots_list list;
  trobot_vodudoduz_parameters* d = list.device(5);
  struct row {
    uint8_t type;
    uint16_t hw;
    int32_t limit;
  };
  // Both the type and the hardware code decide: 0x0400 goes with the higher limit on type 58 but
  // sets none on type 60. 0x7FFFFFFF, the largest int32_t, stands for no limit, and a null device
  // gets it as well.
  for (const row& r : {row{56, 0, 10240}, row{59, 0, 10240}, row{58, 0x0400, 14336}, row{57, 0x0004, 10240},
                       row{55, 0, 0x7FFFFFFF}, row{60, 0x0400, 0x7FFFFFFF}, row{30, 0, 0x7FFFFFFF}}) {
    d->type_code = r.type;
    d->hardware_code = r.hw;
    EXPECT_EQ(fw_block_limit(d), r.limit) << int(r.type) << " " << r.hw;
  }
  EXPECT_EQ(fw_block_limit(nullptr), 0x7FFFFFFF);
  // The intermediate lies in a subfolder beside the full image, with its suffix put before the
  // extension. Both separator styles must work and be kept as given.
  EXPECT_EQ(fw_intermediate_path("D:\\images\\x.hex"), "D:\\images\\intermediate\\x_intermediate.hex");
  EXPECT_EQ(fw_intermediate_path("/fw/app_v7300.hex"), "/fw/intermediate/app_v7300_intermediate.hex");
}

TEST_F(fw_start, two_stages_are_needed_past_the_limit_or_for_a_group_with_a_lower_one) {
  trobot_vodudoduz_parameters* t = add(5, 58);
  t->hardware_code = 0x0400;
  window.target_device = t;
  // The limit is inclusive: 14336 blocks still go out in one stage, 14337 do not.
  EXPECT_FALSE(fw_needs_two_stages(14336));
  EXPECT_TRUE(fw_needs_two_stages(14337));
  trobot_vodudoduz_parameters* other = add(6, 58);
  // Fits the target's own limit of 14336; device 6 has no say until the update is for all.
  EXPECT_FALSE(fw_needs_two_stages(10241));
  window.update_all = true;
  EXPECT_TRUE(fw_needs_two_stages(10241));  // device 6 runs the narrow firmware
  // A sleeping device is left out of the group, so its lower limit no longer counts.
  other->sleeping = true;
  EXPECT_FALSE(fw_needs_two_stages(10241));
}

TEST_F(fw_start, a_big_image_goes_out_as_its_intermediate_first) {
  trobot_vodudoduz_parameters* d = add(5, 56);
  // One block past the device's 10240.
  const std::string full = choose_hex("app_v7300.hex", kBase, image_bytes(10241 * 32, 9));
  // The probe's results as this test meets them: 0 for no two-stage write, 1 when the intermediate
  // file is there, 2 when it is needed but missing.
  std::string probe_path;
  EXPECT_EQ(fw_two_stage_probe(probe_path), 0);  // no target chosen yet
  window.target_device = d;
  EXPECT_EQ(fw_two_stage_probe(probe_path), 2);
  fw_two_stage_note();
  EXPECT_EQ(window.note.rfind(ml_string(s_fwuf_bridge_missing), 0), 0u);

  // Without its intermediate the start is refused and nothing is sent.
  const size_t before = writes_seen();
  start_and_run(d);
  EXPECT_EQ(writes_seen(), before);
  EXPECT_EQ(fw_two_stage().state, fw_two_stage_none);
  EXPECT_EQ(fw_start_state().refusal_text, ml_string(s_fwuf_bridge_missing) + " | " + full);
  EXPECT_EQ(window.stage_now, fw_stage_file_select);

  // With it, stage 1 writes the intermediate image, not the full one.
  std::filesystem::create_directories(dir.file("intermediate"));
  // The intermediate is 256 bytes against 327712 for the full image, so its length alone shows
  // which of the two was written.
  const std::vector<uint8_t> bridge = image_bytes(256, 77);
  write_file("intermediate/app_v7300_intermediate.hex", testsupport::hex_text(kBase, bridge));
  choose_hex("app_v7300.hex", kBase, image_bytes(10241 * 32, 9));
  EXPECT_EQ(fw_two_stage_probe(probe_path), 1);
  fw_two_stage_note();
  EXPECT_EQ(window.note, ml_string(s_fwuf_bridge_notice));
  start_and_run(d);
  EXPECT_EQ(target().image_bytes(5, firmware_target::image::main, 0, 256), bridge);
  // The byte just past the intermediate is still 0xFF; the full image would have filled it.
  EXPECT_EQ(target().image_bytes(5, firmware_target::image::main, 256, 1), std::vector<uint8_t>{0xFF});
  EXPECT_EQ(target().commits(5, firmware_target::image::main), 1);
  // Stage 1 is committed, but the state stays at the first stage and keeps the full file's name,
  // while the window's file now points to the intermediate.
  EXPECT_EQ(fw_two_stage().state, fw_two_stage_first);
  EXPECT_EQ(fw_two_stage().full_file_name, full);
  EXPECT_EQ(window.file, dir.file("intermediate/app_v7300_intermediate.hex"));
  EXPECT_EQ(window.caption, "Stage 1 of 2, INTERMEDIATE firmware: app_v7300_intermediate.hex");
  EXPECT_EQ(fw_two_stage_prefix(), "INTERMEDIATE 1/2 - ");
  // A non-HEX file never takes two stages.
  fw_two_stage() = {};
  fw_start_state().write_mode = fw_mode_gz_package;
  EXPECT_EQ(fw_two_stage_probe(probe_path), 0);
}
