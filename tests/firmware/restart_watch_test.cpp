// The restart watch: the version a device comes back with, against the version expected.
#include <gtest/gtest.h>

#include <string>

#include "base/settings/global_params.h"
#include "base/strings/string_table.h"
#include "base/util/date_time.h"
#include "devices/defaults/defaults_unit.h"
#include "devices/params/text_rows.h"
#include "devices/records/robots_list.h"
#include "firmware/firmware_verification.h"
#include "support/fake_clock.h"

using namespace vz;

namespace {

// The tests drive the restart watch by hand: they put a version into the device record, arm the
// watch, change the record as a restarted device would, and call fw_confirm_tick to have a verdict
// formed. The verdict is read as a state, a banner and a short text. What is expected, stated or
// allowed from the table, has to be set before the arm. The watch keeps its state outside the
// fixture, so it is reset around each test. The build number also carries the letter: 1 + 32 is
// shown as 1b.
struct v3 {
  int major, minor, build;
};

// One row of the verdict table: the write's outcome, the sources of an expected version, the
// versions before and after, and the verdict. The banner is compared by its beginning, the short
// text in full.
struct watch_case {
  const char* name;
  bool committed;
  const char* image_name;
  bool stated;       // 8.44.1 stated for the arm
  v3 before;
  v3 after;
  fw_confirm_state_value state;
  std::string banner_start;
  std::string short_text;
};

class restart_watch : public ::testing::Test {
 protected:
  void SetUp() override {
    build_string_table();  // the verdicts name the device by its caption
    // Settings are global and a test changes one of them, so they are copied here and put back in
    // TearDown.
    saved_ = gparams();
    fw_verification_reset();
    d = list.device(5);
    d->active = true;
    d->type_code = 30;
    // The watch recognises the returning device by its CPU id; with an all-zero id it gives a
    // different verdict, which a test below relies on.
    d->rows.cpu_id->cpu_id = {0xA1, 0, 0xB2, 0, 0xC3, 0, 0, 0, 0, 0, 0, 0};
  }
  void TearDown() override {
    gparams() = saved_;
    fw_verification_reset();
  }
  // Changes the version without touching the time of the last answer, so on its own it does not
  // count as a fresh read.
  void reports(v3 v) {
    d->firmware_major = uint8_t(v.major);
    d->firmware_minor = uint8_t(v.minor);
    d->firmware_build = v.build;
    d->version_known = true;
  }
  // The device answers a version read after the arm.
  void answers(v3 v) {
    reports(v);
    // Times are in days, so this is one second ahead of now. The answer is then later than the arm
    // even when the fake clock has not moved in between.
    d->last_version_answer = now_local_days() + 1.0 / 86400;
  }

  // Members are built in this order and destroyed in reverse, so the fake clock exists before the
  // device list and outlives it.
  testsupport::fake_clock clock;
  trobots_list list;
  trobot_vodudoduz_parameters* d = nullptr;

 private:
  global_params saved_;
};

class restart_watch_cases : public restart_watch, public ::testing::WithParamInterface<watch_case> {};

}  // namespace

TEST_P(restart_watch_cases, judges_the_version_the_device_came_back_with) {
  const watch_case& c = GetParam();
  reports(c.before);
  if (c.stated) fw_expect_state(8, 44, 1);
  fw_confirm_arm(d, c.committed, false, c.image_name, "");
  // The version known before the arm settles nothing: the watch waits for an answer given after
  // it.
  EXPECT_EQ(fw_confirm_current_state(), fw_confirm_waiting);
  answers(c.after);
  fw_confirm_tick();
  EXPECT_EQ(fw_confirm_current_state(), c.state);
  // rfind with position 0 can match at the very start alone, which makes this a prefix test.
  EXPECT_EQ(fw_confirm_banner().rfind(c.banner_start, 0), 0u) << fw_confirm_banner();
  EXPECT_EQ(fw_confirm_short_text(), c.short_text);
}

INSTANTIATE_TEST_SUITE_P(
    table, restart_watch_cases,
    ::testing::Values(
        watch_case{"confirmed_from_the_image_name", true, "app_v8441.hex", false, {8, 43, 0}, {8, 44, 1},
                   fw_confirm_confirmed,
                   "FLASH CONFIRMED - Beacon5 restarted and reports v8.44.1, the version that was flashed (from the "
                   "image name app_v8441.hex)",
                   "CONFIRMED v8.44.1"},
        watch_case{"build_letter_differs", true, "app_v8441a.hex", false, {8, 43, 0}, {8, 44, 1 + 32},
                   fw_confirm_not_confirmed, "NOT CONFIRMED - Beacon5 restarted and reports v8.44.1b: the version DIGITS",
                   "digits match, build letter differs: v8.44.1b vs v8.44.1a"},
        watch_case{"stated_but_kept_the_old_image", true, "", true, {8, 43, 0}, {8, 43, 0}, fw_confirm_failed,
                   "FLASH FAILED - Beacon5 restarted but reports v8.43.0, NOT the v8.44.1 that was flashed (stated)",
                   "VERSION MISMATCH v8.43.0 <> v8.44.1"},
        watch_case{"mislabelled_file", true, "app_v8441.hex", false, {8, 42, 0}, {8, 43, 0},
                   fw_confirm_not_confirmed, "INSTALLED, NAME MISMATCH - Beacon5 restarted and reports v8.43.0",
                   "installed v8.43.0, file name says v8.44.1"},
        watch_case{"nothing_to_compare_with", true, "app.hex", false, {8, 43, 0}, {8, 44, 1},
                   fw_confirm_not_confirmed, "NOT CONFIRMED - Beacon5 restarted and reports v8.44.1, but the version",
                   "no expected version - device on v8.44.1"},
        watch_case{"failed_write_device_intact", false, "app_v8441.hex", false, {8, 43, 0}, {8, 43, 0},
                   fw_confirm_not_confirmed, "DEVICE INTACT - the update did NOT complete, and Beacon5 came back on v8.43.0",
                   "not installed - device alive on v8.43.0"},
        watch_case{"failed_write_yet_changed", false, "app_v8441.hex", false, {8, 43, 0}, {8, 44, 1},
                   fw_confirm_failed,
                   "UNEXPECTED STATE - the update did NOT complete, yet Beacon5 came back on v8.44.1 instead of the "
                   "v8.43.0",
                   "CHANGED after a FAILED update: v8.44.1"}),
    [](const ::testing::TestParamInfo<watch_case>& info) { return std::string(info.param.name); });

TEST_F(restart_watch, a_confirmation_clears_itself_a_minute_later) {
  reports({8, 43, 0});
  fw_confirm_arm(d, true, false, "app_v8441.hex", "");
  answers({8, 44, 1});
  fw_confirm_tick();
  ASSERT_EQ(fw_confirm_current_state(), fw_confirm_confirmed);
  // 59 seconds are still inside the minute; two more make 61, and the tick after that returns the
  // watch to idle with an empty banner.
  clock.advance(59);
  fw_confirm_tick();
  EXPECT_EQ(fw_confirm_current_state(), fw_confirm_confirmed);
  clock.advance(2);
  fw_confirm_tick();
  EXPECT_EQ(fw_confirm_current_state(), fw_confirm_idle);
  EXPECT_EQ(fw_confirm_banner(), "");
}

TEST_F(restart_watch, a_late_answer_corrects_the_no_answer_verdict) {
  gparams().fw_confirm_reread_sec = 0;  // nothing asks the device: only other reads count
  reports({8, 43, 0});
  // The last answer is a day old, so it cannot pass for a reply to this arm.
  d->last_version_answer = now_local_days() - 1;
  fw_confirm_arm(d, true, true, "app_v8441.hex", "Beacon 5 ");
  // The window is tested from both sides, one second before its end and one second after. The
  // verdict changes in the tick, not when the clock moves.
  clock.advance(kFwConfirmWindowS - 1);
  fw_confirm_tick();
  EXPECT_EQ(fw_confirm_current_state(), fw_confirm_waiting);
  clock.advance(2);
  fw_confirm_tick();
  EXPECT_EQ(fw_confirm_current_state(), fw_confirm_no_answer);
  EXPECT_EQ(fw_confirm_short_text(), "NO ANSWER yet - still watching (1 of many)");
  EXPECT_NE(fw_confirm_banner().find("  |  MULTI-DEVICE RUN - this verdict covers ONLY Beacon 5;"), std::string::npos);
  // The no-answer verdict is not final: the watch goes on looking, and a later answer replaces it
  // with a banner that says it is a correction.
  answers({8, 44, 1});
  fw_confirm_tick();
  EXPECT_EQ(fw_confirm_current_state(), fw_confirm_confirmed);
  EXPECT_EQ(fw_confirm_banner().rfind("CORRECTED (the device answered after the earlier verdict) - FLASH CONFIRMED", 0),
            0u)
      << fw_confirm_banner();
}

TEST_F(restart_watch, a_device_without_a_cpu_id_cannot_be_recognised) {
  // With no id to match, the end of the window gives not_confirmed and a request to read the
  // version, instead of the no_answer state.
  d->rows.cpu_id->cpu_id = {};
  reports({8, 43, 0});
  fw_confirm_arm(d, true, false, "app_v8441.hex", "");
  clock.advance(kFwConfirmWindowS + 1);
  fw_confirm_tick();
  EXPECT_EQ(fw_confirm_current_state(), fw_confirm_not_confirmed);
  EXPECT_EQ(fw_confirm_short_text(), "cannot identify the device - read its version");
}

TEST_F(restart_watch, a_stated_expectation_serves_one_arm) {
  fw_expect_state(8, 44, 1);
  EXPECT_EQ(fw_expect_text(), "v8.44.1");
  reports({8, 43, 0});
  fw_confirm_arm(d, true, false, "", "");
  // Arming takes the stated version and empties it. The second arm below therefore has neither a
  // statement nor an image name to compare with, although the device reports the same version.
  EXPECT_EQ(fw_expect_text(), "");
  answers({8, 44, 1});
  fw_confirm_tick();
  EXPECT_NE(fw_confirm_banner().find("(stated)"), std::string::npos);
  fw_confirm_arm(d, true, false, "", "");
  answers({8, 44, 1});
  fw_confirm_tick();
  EXPECT_EQ(fw_confirm_short_text(), "no expected version - device on v8.44.1");
}

// The versions table says what this release ships for the device, not what the flashed
// file carried: a device back on its old version is not told it refused "the v8.46.9
// that was flashed" when the image's name carried no version at all.
TEST_F(restart_watch, the_release_table_is_never_named_as_the_flashed_version) {
  defaults_unit_start();
  // The table must be loaded, or the verdicts below would have no release version to mention.
  ASSERT_NE(supported_versions(), nullptr);
  d->type_code = 56;  // the table of this release ships v8.46.9 for it
  reports({8, 40, 0});
  fw_expect_allow_table(true);
  fw_confirm_arm(d, true, false, "Lumetor_4_915.hex", "");
  answers({8, 40, 0});
  fw_confirm_tick();
  EXPECT_EQ(fw_confirm_current_state(), fw_confirm_not_confirmed);
  const std::string banner = fw_confirm_banner();
  EXPECT_EQ(banner.find("that was flashed"), std::string::npos) << banner;
  EXPECT_NE(banner.find("reports v8.40.0, the version it ran before. The flashed image carries no version"),
            std::string::npos)
      << banner;
  EXPECT_NE(banner.find("this release ships v8.46.9"), std::string::npos) << banner;
  EXPECT_EQ(fw_confirm_short_text(), "unchanged v8.40.0, image version unknown");

  // An image whose name carries its version is still judged against that version.
  fw_expect_allow_table(true);
  // The digits 8469 in the name are read as v8.46.9. The device reports 8.40.0 before and after
  // exactly as above, but now there is a flashed version to miss, so the verdict is failed.
  fw_confirm_arm(d, true, false, "Lumetor_4_915_v8469.hex", "");
  answers({8, 40, 0});
  fw_confirm_tick();
  EXPECT_EQ(fw_confirm_current_state(), fw_confirm_failed);
  EXPECT_EQ(fw_confirm_short_text(), "VERSION MISMATCH v8.40.0 <> v8.46.9");

  // A device that ran a later version than the table lists, before and after (or with the
  // version before unknown, a link lost on the way), is never pointed at the older one.
  for (const bool before_known : {true, false}) {
    SCOPED_TRACE(before_known ? "version before known" : "version before unknown");
    reports({8, 66, 0});
    // Has to follow reports(), which marks the version as known. answers() marks it known again
    // later, so just the version before the arm is missing.
    if (!before_known) d->version_known = false;
    fw_expect_allow_table(true);
    fw_confirm_arm(d, true, false, "Lumetor_4_915.hex", "");
    answers({8, 66, 0});
    fw_confirm_tick();
    EXPECT_EQ(fw_confirm_current_state(), fw_confirm_not_confirmed);
    const std::string later = fw_confirm_banner();
    // 8.66.0 is above the table's 8.46.9, so the banner must not offer the table's version as the
    // one shipped.
    EXPECT_EQ(later.find("this release ships"), std::string::npos) << later;
    EXPECT_NE(later.find("reports v8.66.0, newer than the v8.46.9 the versions table of this release lists"),
              std::string::npos)
        << later;
    EXPECT_EQ(fw_confirm_short_text(), "on v8.66.0, newer than the table's v8.46.9");
  }
}
