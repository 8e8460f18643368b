/*
 * Exercises the rules that decide whether a firmware file may go to a device, from the words, role
 * and version in its name to the start and end of its image. Devices are built from a type code
 * and a variant, and the role derived from them is set against the role read from the path. The
 * role gate reports in two ways, through the reason string and through the linked display, and the
 * image window check passes the gate's refusal on as its own reason. Settings, links, interface
 * mode and the role override are shared by the whole process, so the fixture resets state before
 * and after each test.
 */
#include "firmware/fw_file_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/settings/global_params.h"
#include "base/state/global_state.h"
#include "base/strings/string_table.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "firmware/fw_flash_indicator.h"
#include "firmware/fw_image.h"
#include "support/fake_clock.h"
#include "support/temp_folder.h"

namespace {

using namespace vz;

// Keeps the flash texts in order of arrival and drops their duration and colour, so a test can
// count announcements and read the latest one.
struct recording_display : fw_flash_display {
  std::vector<std::string> flash;
  void show_flash(const std::string& t, double, uint32_t) override { flash.push_back(t); }
  void clear_flash() override {}
  void show_note(const std::string&, double, uint32_t) override {}
  void clear_note() override {}
  void repaint_now() override {}
};

// The flag is set by the test, so the gate can be asked as if a command file were waiting without
// any file on disk.
struct pending_command_file : fw_command_file_watch {
  bool pending = false;
  bool update_pending() override { return pending; }
};

class fw_file_checks_test : public ::testing::Test {
 protected:
  // The display is linked only after the checks and settings are back at their defaults, and the
  // link holds the address of a fixture member. TearDown therefore resets the links while that
  // member is still alive.
  void SetUp() override {
    strings_init();
    set_global_params_defaults();
    fw_file_checks_reset();
    flash_links().display = &display;
    flash_indicator().reset();
    set_interface_mode_value(0);
  }
  void TearDown() override {
    fw_file_checks_reset();
    reset_flash_links();
    flash_indicator().reset();
    set_global_params_defaults();
    set_interface_mode_value(0);
  }
  // The caller owns the device and the checks get a raw pointer. A device made inside an
  // expectation lives until that full expression ends, which is long enough for the call it is
  // passed to.
  std::unique_ptr<trobot_vodudoduz_parameters> device(uint8_t type, uint8_t variant = 0, int32_t address = 5) {
    auto d = std::make_unique<trobot_vodudoduz_parameters>(address);
    d->type_code = type;
    d->variant = variant;
    return d;
  }

  testsupport::fake_clock clock;
  recording_display display;
};

// Underscore, dot, backslash and both ends of the text bound a word, but a letter or digit
// continues it. That is why "rhu2" and "rhubarb" do not count as "rhu".
TEST_F(fw_file_checks_test, words_stand_between_separators) {
  EXPECT_TRUE(word_in_text("modem_rhu_v0714.hex", "rhu"));
  EXPECT_FALSE(word_in_text("rhubarb.hex", "rhu"));
  EXPECT_FALSE(word_in_text("modem_rhu2.hex", "rhu"));
  EXPECT_TRUE(word_in_text("c:\\fw\\rhu\\fw.hex", "rhu"));
  EXPECT_TRUE(word_in_text("rhu", "rhu"));
  EXPECT_TRUE(word_in_text("rhubarb rhu", "rhu"));  // a later place counts
}

TEST_F(fw_file_checks_test, the_role_a_file_name_gives) {
  struct role_case {
    std::string path;
    fw_role role;
    std::string reason;
  };
  // The file name outranks the folder: under /rhu/, a modem hw3.2 name still gives the main modem
  // and a beacon name gives no role. The folder decides for a bare name such as fw.hex. RHU in the
  // name wins even beside "modem_hw32" or "beacon", and "rhubarb" is not taken for it.
  const std::vector<role_case> cases = {
      {"/fw/modem_hw32_rhu.hex", fw_role_rhu, "the file name says RHU"},
      {"/fw/beacon_rhu.hex", fw_role_rhu, "the file name says RHU"},
      {"/fw/Radio2USB_v8470.hex", fw_role_rhu, "the file name says RHU"},
      {"/fw/Modem_HW32.hex", fw_role_main_modem, "the file name is a modem hw3.2 image and does not say RHU"},
      {"/rhu/beacon_hw27.hex", fw_role_none, ""},
      {"/fw/RHU/fw.hex", fw_role_rhu, "the file name carries no role and the folder says RHU"},
      {"/fw/rhu_old/fw.hex", fw_role_rhu, "the file name carries no role and the folder says RHU"},
      {"/rhu/modem_hw32.hex", fw_role_main_modem, "the file name is a modem hw3.2 image and does not say RHU"},
      {"/fw/modem_hw27.hex", fw_role_main_modem,
       "the file name says modem and nothing in the name or the folder says RHU"},
      {"/fw/rhubarb_modem_hw27.hex", fw_role_main_modem,
       "the file name says modem and nothing in the name or the folder says RHU"},
      {"/fw/lumetor_hw60.hex", fw_role_none, ""},
  };
  for (const role_case& c : cases) {
    SCOPED_TRACE(c.path);
    // The stale text shows that the reason is overwritten even when the file has no role.
    std::string reason = "stale";
    EXPECT_EQ(fw_file_role(c.path, reason), c.role);
    EXPECT_EQ(reason, c.reason);
  }
}

// Only type 48 yields a role here, and the variant picks it: 0x00 is the main modem, 0x21 an RHU
// and 0x40 neither. The gate test below uses 0x20, so the low bit does not matter for the RHU
// role.
TEST_F(fw_file_checks_test, the_role_of_a_device) {
  EXPECT_EQ(fw_device_role(nullptr), fw_role_none);
  EXPECT_EQ(fw_device_role(device(48, 0x00).get()), fw_role_main_modem);
  EXPECT_EQ(fw_device_role(device(48, 0x21).get()), fw_role_rhu);
  EXPECT_EQ(fw_device_role(device(48, 0x40).get()), fw_role_none);
  EXPECT_EQ(fw_device_role(device(42).get()), fw_role_none);
}

// A crossing of roles is refused or announced, by the settings and who asks.
TEST_F(fw_file_checks_test, the_role_gate) {
  auto modem = device(48, 0x00);
  auto rhu = device(48, 0x20);
  const std::string modem_name = device_display_name(modem.get());
  const std::string rhu_name = device_display_name(rhu.get());
  // The same text is expected whether the crossing is allowed or refused, so the return value, not
  // the reason, tells the outcome.
  const std::string into_modem =
      "this file is the RHU firmware (fw_rhu.hex) and the target is " + modem_name +
      " - refusing to write RHU firmware into the main modem. Decided by the file name and the folder only (the file "
      "name says RHU): the .hex carries no identity record, so this is a NAME check, not identity.";
  std::string reason;

  // A matching role leaves the reason empty and announces nothing.
  EXPECT_TRUE(fw_role_gate("/fw/modem_hw32.hex", modem.get(), reason));  // same role
  EXPECT_EQ(reason, "");
  EXPECT_TRUE(fw_role_gate("/fw/lumetor.hex", modem.get(), reason));  // file without a role
  EXPECT_TRUE(display.flash.empty());

  // The operator's choice stands, announced as a role change.
  EXPECT_TRUE(fw_role_gate("/fw/fw_rhu.hex", modem.get(), reason));
  // The reason is filled although the gate returned true. A caller must not read a non-empty
  // reason as a refusal.
  EXPECT_EQ(reason, into_modem);
  ASSERT_EQ(display.flash.size(), 1u);
  EXPECT_EQ(display.flash[0], "ROLE CHANGE: MODEM -> RHU on " + modem_name + " - operator choice: fw_rhu.hex -> " +
                                  modem_name + " (the file name says RHU)");
  EXPECT_TRUE(flash_indicator().run().role_change);

  // The other way, without the soft band: a recovery write.
  gparams().fw_role_change_soft_band = false;
  // With the soft band off the crossing is still allowed, but it is announced as a recovery write
  // instead of a role change.
  EXPECT_TRUE(fw_role_gate("/fw/Modem_HW32.hex", rhu.get(), reason));
  // Searching backwards from position 0 can match only at the start, so this compares the
  // beginning of the reason and leaves its tail open.
  EXPECT_EQ(reason.rfind("this file is the MAIN MODEM firmware (Modem_HW32.hex) and the target is " + rhu_name +
                             " - refusing to write main-modem firmware into an RHU. ",
                         0),
            0u);
  EXPECT_EQ(display.flash.back(), "RECOVERY WRITE on " + rhu_name +
                                      " - ROLE CROSSING ALLOWED (operator choice): Modem_HW32.hex -> " + rhu_name +
                                      " (the file name is a modem hw3.2 image and does not say RHU)");

  // The block setting turns the same crossing into a refusal. It is switched off again so that the
  // next refusals can come only from the waiting command file.
  gparams().fw_role_crossing_block = true;
  EXPECT_FALSE(fw_role_gate("/fw/fw_rhu.hex", modem.get(), reason));
  EXPECT_EQ(reason, into_modem);
  gparams().fw_role_crossing_block = false;

  pending_command_file command_file;
  command_file.pending = true;
  fw_command_file_link() = &command_file;
  // A waiting command file means that no operator made the choice, so modes 0 and 1 refuse the
  // crossing. Mode 2 allows it with the same file still pending.
  for (int mode : {0, 1}) {
    set_interface_mode_value(mode);
    EXPECT_FALSE(fw_role_gate("/fw/fw_rhu.hex", modem.get(), reason)) << mode;
  }
  set_interface_mode_value(2);
  EXPECT_TRUE(fw_role_gate("/fw/fw_rhu.hex", modem.get(), reason));
  set_interface_mode_value(0);

  // After a forced flash every crossing is allowed, silently.
  const size_t shown = display.flash.size();
  // The override is tested against the block setting to show that it outranks it. The number of
  // announcements is compared with the count taken just before, as the earlier crossings have
  // already added some.
  fw_role_override_set();
  gparams().fw_role_crossing_block = true;
  EXPECT_TRUE(fw_role_gate("/fw/fw_rhu.hex", modem.get(), reason));
  EXPECT_EQ(display.flash.size(), shown);
}

// Fitting needs equal roles, so a file without one suits the beacon but not the modem. In
// addition, a folder called exactly "old", in any case and with either slash, rules the file out;
// "older" does not.
TEST_F(fw_file_checks_test, files_that_fit_a_device) {
  auto modem = device(48, 0x00);
  auto beacon = device(57);
  EXPECT_TRUE(fw_file_fits_device("/fw/modem_hw32.hex", modem.get()));
  EXPECT_FALSE(fw_file_fits_device("/fw/modem_hw32_rhu.hex", modem.get()));
  EXPECT_FALSE(fw_file_fits_device("/fw/lumetor.hex", modem.get()));  // no role: not for a device with one
  EXPECT_TRUE(fw_file_fits_device("/fw/lumetor.hex", beacon.get()));
  EXPECT_FALSE(fw_file_fits_device("/fw/OLD/lumetor.hex", beacon.get()));
  EXPECT_FALSE(fw_file_fits_device("C:\\fw\\Old\\lumetor.hex", beacon.get()));
  EXPECT_TRUE(fw_file_fits_device("/fw/older/lumetor.hex", beacon.get()));
  EXPECT_TRUE(fw_file_fits_device("/fw/old.hex", beacon.get()));  // the name is no folder
}

// A version is a "v" in either case that starts a word and is followed by a run of digits: four
// and six digits are accepted, two and seven are not. In "dev1234" the "v" stands inside a word,
// so it gives -1.
TEST_F(fw_file_checks_test, versions_in_file_names) {
  EXPECT_EQ(fw_version_in_name("fw_v7220.hex"), 7220);
  EXPECT_EQ(fw_version_in_name("v12.hex"), -1);
  EXPECT_EQ(fw_version_in_name("dev1234.hex"), -1);
  EXPECT_EQ(fw_version_in_name("V847012.hex"), 847012);
  EXPECT_EQ(fw_version_in_name("v8470123.hex"), -1);
  EXPECT_EQ(fw_version_in_name("/v9999/beacon_v7100_v7200.hex"), 7200);  // the last in the name; folder ignored
}

TEST_F(fw_file_checks_test, the_best_file_of_a_folder) {
  testsupport::temp_folder dir;
  // The content is the same for each file, so the choice can rest only on the name, the date and
  // the device.
  auto make = [&](const std::string& name) { std::ofstream(dir.file(name)) << ":00000001FF\n"; };
  auto type57 = device(57);
  make("lumetor4_stationary_v7200.hex");
  make("lumetor4_v7100.hex");
  make("notes.txt");
  // Rank comes before version: type 57 passes over the stationary v7200 for the plain v7100, and
  // once a mobile image exists it takes that, although v7000 is the lowest number.
  EXPECT_EQ(fw_best_file_in_folder(dir.path(), "*.hex", type57.get(), 200), "lumetor4_v7100.hex");
  make("lumetor4_mobile_v7000.hex");
  EXPECT_EQ(fw_best_file_in_folder(dir.path(), "*.hex", type57.get(), 200), "lumetor4_mobile_v7000.hex");
  // Without the class rule the version decides.
  gparams().fw_offer_class_strict = false;
  EXPECT_EQ(fw_best_file_in_folder(dir.path(), "*.hex", type57.get(), 200), "lumetor4_stationary_v7200.hex");
  gparams().fw_offer_class_strict = true;
  auto type56 = device(56);
  // Type 56 prefers the stationary image, and the upper-case mask still finds files ending in
  // lower-case .hex.
  EXPECT_EQ(fw_best_file_in_folder(dir.path(), "*.HEX", type56.get(), 200), "lumetor4_stationary_v7200.hex");

  // Equal rank and version: the newer file.
  testsupport::temp_folder same;
  std::ofstream(same.file("a_v7100.hex")) << "1";
  std::ofstream(same.file("b_v7100.hex")) << "2";
  // The date is set explicitly because two files written in a row may get the same time. The file
  // written first becomes the newer one, so the order of creation cannot explain the result.
  std::filesystem::last_write_time(same.file("a_v7100.hex"),
                                   std::filesystem::last_write_time(same.file("b_v7100.hex")) + std::chrono::hours(1));
  EXPECT_EQ(fw_best_file_in_folder(same.path(), "*.hex", type57.get(), 200), "a_v7100.hex");

  // A folder and an old file are never offered; a missing folder offers nothing.
  std::filesystem::create_directory(dir.file("z_v9999.hex"));
  // The directory matches the mask and carries the highest version, so it would win if entries
  // were not checked for being files.
  EXPECT_EQ(fw_best_file_in_folder(dir.path(), "*.hex", type56.get(), 200), "lumetor4_stationary_v7200.hex");
  EXPECT_EQ(fw_best_file_in_folder(dir.file("none"), "*.hex", type56.get(), 200), "");
  // With a last argument of 0 nothing is returned, even though the folder holds matching files.
  EXPECT_EQ(fw_best_file_in_folder(dir.path(), "*.hex", type56.get(), 0), "");
}

// Offsets count from 0x08000000, so 0x8000 is reported as 0x08008000. Type 42 has its base at
// 0x8000 and type 56 at 0x10000, while type 30 has no known base and is refused only at offset 0.
// Type 42 is refused at 0x10000 although that lies above its own base, because it is the other
// platform's base; type 56 may start higher, as at 0x12000.
TEST_F(fw_file_checks_test, the_image_window_against_the_target) {
  auto type42 = device(42);
  auto type56 = device(56);
  auto type30 = device(30);
  struct window_case {
    const char* what;
    const trobot_vodudoduz_parameters* target;
    std::string file;
    int32_t mode, start, end;
    std::string reason;  // empty: allowed
  };
  // The package and named-file rows pass with start and end both 0, a range that hex mode would
  // refuse as empty. The end may reach 0x400000 but not go past it.
  const std::vector<window_case> cases = {
      {"no target", nullptr, "lumetor_hw60.hex", fw_mode_hex, 0x8000, 0x9000, "no target device"},
      {"family mismatch", type42.get(), "/fw/modem_hw32.hex", fw_mode_hex, 0x8000, 0x9000,
       "file name does not match the target device family: modem_hw32.hex"},
      {"a package skips the image checks", type42.get(), "lumetor_hw60.gz", fw_mode_gz_package, 0, 0, ""},
      {"a named file skips the name checks", type42.get(), "notes.txt", fw_mode_named_file, 0, 0, ""},
      {"empty image", type42.get(), "lumetor_hw60.hex", fw_mode_hex, 0x9000, 0x9000,
       "empty image (start 0x009000, end 0x009000)"},
      {"past the window", type42.get(), "lumetor_hw60.hex", fw_mode_hex, 0x8000, 0x400001,
       "image ends at 0x400001, past the flash window 0x400000"},
      {"at the base", type42.get(), "lumetor_hw60.hex", fw_mode_hex, 0x8000, 0x40000, ""},
      {"the other platform's base", type42.get(), "lumetor_hw60.hex", fw_mode_hex, 0x10000, 0x40000,
       "image starts at 0x08010000, which is the application base of the OTHER platform - this target's base is "
       "0x08008000"},
      {"below the base", type56.get(), "Lumetor_4_9.hex", fw_mode_hex, 0x8000, 0x40000,
       "image starts at 0x08008000, BELOW the application base 0x08010000 - it contains bootloader area and would "
       "destroy the way back"},
      {"bootloader part", type56.get(), "Lumetor_4_9.hex", fw_mode_hex, 0x4000, 0x40000,
       "image starts at 0x08004000, BELOW the application base 0x08010000 - it contains bootloader area and would "
       "destroy the way back"},
      {"lumetor-4 at its base", type56.get(), "Lumetor_4_9.hex", fw_mode_hex, 0x10000, 0x40000, ""},
      {"lumetor-4 above its base", type56.get(), "Lumetor_4_9.hex", fw_mode_hex, 0x12000, 0x40000, ""},
      {"unknown base at 0", type30.get(), "beacon_hw27.hex", fw_mode_hex, 0, 0x8000,
       "image starts at flash offset 0 (0x08000000) - that is the bootloader, never writable through this path"},
      {"unknown base above 0", type30.get(), "beacon_hw27.hex", fw_mode_hex, 0x800, 0x8000, ""},
  };
  for (const window_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string reason = "stale";
    const bool ok = fw_check_image_window({c.target, c.file, c.mode}, c.start, c.end, reason);
    // An allowed image must also clear the stale reason, so an empty string is at once the
    // expected text and the sign for success.
    EXPECT_EQ(ok, c.reason.empty());
    EXPECT_EQ(reason, c.reason);
  }
  // The role gate's refusal is the window's reason.
  gparams().fw_role_crossing_block = true;
  // The block setting is on so that the gate refuses instead of announcing. Start and end would
  // pass for a hex image, which leaves the role crossing as the ground for refusal.
  auto modem = device(48, 0x00);
  std::string reason;
  EXPECT_FALSE(fw_check_image_window({modem.get(), "/fw/modem_hw32_rhu.hex", fw_mode_hex}, 0x8000, 0x9000, reason));
  // The first 30 characters are enough to recognise the gate's text, which goes on with the file
  // and device names.
  EXPECT_EQ(reason.substr(0, 30), "this file is the RHU firmware ");
}

TEST_F(fw_file_checks_test, the_folder_memo) {
  testsupport::temp_folder dir;
  fw_folder_memo_put("Beacon_HW27", dir.path());
  // The key is found in any case, and the folder comes back with a closing slash that was not
  // stored with it.
  EXPECT_EQ(fw_folder_memo_get("beacon_hw27"), dir.path() + "/");
  // An empty key or an empty folder is accepted without effect, so looking up "x" afterwards gives
  // an empty string.
  fw_folder_memo_put("", dir.path());
  fw_folder_memo_put("x", "");
  EXPECT_EQ(fw_folder_memo_get("x"), "");
  fw_folder_memo_put("gone", dir.file("sub"));  // a folder that no longer exists is forgotten
  EXPECT_EQ(fw_folder_memo_get("gone"), "");
}

}  // namespace
