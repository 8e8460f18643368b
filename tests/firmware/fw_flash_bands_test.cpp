/*
 * Checks the wording, fitting, colours and failure handling of the bands that report a firmware
 * flash. Most tests fill a plain fw_band_facts value, pass it with a state to a text, banner or
 * colour function and compare the whole result, so a changed space or separator fails too. A band
 * text comes at four levels, 0 the longest and 3 the shortest, and the fitting test chooses among
 * such levels by measured width. The last test differs: it drives the shared flash indicator with
 * linked surfaces that throw, so it resets that shared state before and after itself.
 */
#include "firmware/fw_flash_bands.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "firmware/fw_flash_indicator.h"

namespace {

using namespace vz;

// Returns a fresh value, so a test may change its copy freely. The install flags, the cut, the
// step, the prefixes and the multi-device note stay at their defaults; a test that needs one of
// them sets it itself.
fw_band_facts facts() {
  fw_band_facts f;
  f.device = "Beacon12";
  f.file = "beacon_hw27_v7100.hex";
  f.port = "/dev/ttyUSB0";
  // Progress and verification are ready-made strings that the bands paste in as given. That is why
  // 40/100 here and 40/40 in verify can stand side by side; the percentage comes from its own
  // field.
  f.blocks = "40/100";
  f.percent = 40;
  f.verify = "40/40 verified";
  f.confirm_banner = "FIRMWARE CONFIRMED: v7.100";
  f.confirm_short = "v7.100 confirmed";
  f.refused_device = "Beacon12";
  f.refusal_reason = "wrong family";
  f.default_text = "applying default";
  // The single-spaced bars are part of this string. The bands join their own parts with two spaces
  // on both sides of the bar, so the expected texts show both spacings.
  f.previous = "2024-03-05 14:07:09 | Beacon12 | old.hex";
  f.stalled_seconds = 95;
  return f;
}

struct text_case {
  int32_t state;
  bool progress_known;
  // Indexed by the level argument, from the longest text at 0 to the shortest at 3.
  std::string level[4];
};

// Repeats the device and file that facts() sets, so the two have to change together. Shorter
// levels often name the file alone or no target, and then spell it out instead of using this
// constant.
const std::string kTgt = " - Beacon12 - beacon_hw27_v7100.hex";

// Every state in its four lengths, from the same facts.
TEST(flash_band_texts, every_state_at_every_level) {
  // Flashing and stalled appear twice because known progress changes their wording. For flashing
  // it changes all four levels; for stalled it adds "at block 40/100" to level 0 and leaves the
  // other three alike.
  const std::vector<text_case> cases = {
      {fw_flash_flashing, false,
       {"FIRMWARE UPDATE STARTING" + kTgt +
            " on /dev/ttyUSB0  |  no block sent yet - no answer from the device yet  |  DO NOT DISCONNECT",
        "FIRMWARE UPDATE STARTING" + kTgt + " on /dev/ttyUSB0  |  no answer yet  |  DO NOT DISCONNECT",
        "FLASHING beacon_hw27_v7100.hex - starting, no answer yet - DO NOT DISCONNECT",
        "FLASHING - STARTING - DO NOT DISCONNECT"}},
      {fw_flash_flashing, true,
       {"FIRMWARE UPDATE IN PROGRESS" + kTgt + " on /dev/ttyUSB0  |  STREAMING block 40/100 (40%)  |  DO NOT DISCONNECT",
        "FIRMWARE UPDATE" + kTgt + "  |  block 40/100 (40%)  |  DO NOT DISCONNECT",
        "FLASHING beacon_hw27_v7100.hex - block 40/100 (40%) - DO NOT DISCONNECT", "FLASHING 40% - DO NOT DISCONNECT"}},
      {fw_flash_streamed_ok, false,
       {"FIRMWARE STREAMED OK - NOT CONFIRMED YET" + kTgt +
            "  |  40/40 verified  |  waiting for the device to restart and report its version",
        "FIRMWARE STREAMED OK - NOT CONFIRMED YET beacon_hw27_v7100.hex  |  40/40 verified  |  waiting for the restart",
        "STREAMED OK - waiting for the device to restart", "STREAMED OK - NOT CONFIRMED"}},
      {fw_flash_failed, false,
       {"FIRMWARE UPDATE FAILED" + kTgt + "  |  40/40 verified",
        "FIRMWARE UPDATE FAILED beacon_hw27_v7100.hex  |  40/40 verified",
        "FIRMWARE UPDATE FAILED beacon_hw27_v7100.hex", "FLASH FAILED"}},
      {fw_flash_stalled, true,
       {"FIRMWARE UPDATE STALLED" + kTgt +
            "  |  no progress for 95 s at block 40/100  |  STATE UNKNOWN - DO NOT POWER OFF THE DEVICE",
        "FIRMWARE UPDATE STALLED beacon_hw27_v7100.hex  |  no progress for 95 s  |  DO NOT POWER OFF THE DEVICE",
        "FLASH STALLED 95 s - DO NOT POWER OFF", "FLASH STALLED - DO NOT POWER OFF"}},
      {fw_flash_stalled, false,
       {"FIRMWARE UPDATE STALLED" + kTgt + "  |  no progress for 95 s  |  STATE UNKNOWN - DO NOT POWER OFF THE DEVICE",
        "FIRMWARE UPDATE STALLED beacon_hw27_v7100.hex  |  no progress for 95 s  |  DO NOT POWER OFF THE DEVICE",
        "FLASH STALLED 95 s - DO NOT POWER OFF", "FLASH STALLED - DO NOT POWER OFF"}},
      {fw_flash_previous_unfinished, false,
       {"PREVIOUS FIRMWARE UPDATE DID NOT FINISH  |  2024-03-05 14:07:09 | Beacon12 | old.hex  |  the device may be "
        "half-written - re-flash it before use  |  click this band to acknowledge",
        "PREVIOUS FIRMWARE UPDATE DID NOT FINISH  |  2024-03-05 14:07:09 | Beacon12 | old.hex  |  click to acknowledge",
        "PREVIOUS FLASH DID NOT FINISH - re-flash before use", "PREVIOUS FLASH DID NOT FINISH"}},
      {fw_flash_confirming, false,
       {"FIRMWARE STREAMED - CONFIRMING" + kTgt + "  |  40/40 verified  |  FIRMWARE CONFIRMED: v7.100",
        "FIRMWARE STREAMED - CONFIRMING beacon_hw27_v7100.hex  |  v7.100 confirmed", "CONFIRMING - v7.100 confirmed",
        "CONFIRMING RESTART"}},
      {fw_flash_confirmed, false,
       {"FIRMWARE UPDATE CONFIRMED" + kTgt + "  |  40/40 verified  |  FIRMWARE CONFIRMED: v7.100",
        "FIRMWARE UPDATE CONFIRMED" + kTgt + "  |  v7.100 confirmed", "FIRMWARE UPDATE v7.100 confirmed",
        "FLASH CONFIRMED"}},
      {fw_flash_not_confirmed, false,
       {"FIRMWARE UPDATE NOT CONFIRMED" + kTgt +
            "  |  40/40 verified  |  FIRMWARE CONFIRMED: v7.100  |  still watching - this updates itself if the "
            "device answers",
        "FIRMWARE UPDATE NOT CONFIRMED beacon_hw27_v7100.hex  |  v7.100 confirmed  |  still watching",
        "NOT CONFIRMED - v7.100 confirmed - still watching", "NOT CONFIRMED - watching"}},
      {fw_flash_refused, false,
       {"FIRMWARE NOT FLASHED - REFUSED to Beacon12  |  wrong family  |  NOTHING WAS WRITTEN - the device is "
        "untouched  |  click this band to acknowledge",
        "FIRMWARE NOT FLASHED - REFUSED to Beacon12  |  wrong family  |  NOTHING WAS WRITTEN  |  click to acknowledge",
        "NOT FLASHED - REFUSED to Beacon12 - nothing written - click to acknowledge", "NOT FLASHED - REFUSED"}},
      {fw_flash_applying_default, false,
       {"FIRMWARE FLASHED - applying default" + kTgt + "  |  FIRMWARE CONFIRMED: v7.100",
        "FIRMWARE FLASHED - applying default" + kTgt, "FLASHED - applying default", "FLASHED - APPLYING DEFAULT"}},
  };
  for (const text_case& c : cases) {
    // Taken anew for each case, so the install flags set for the confirming state do not leak into
    // the rows after it.
    fw_band_facts f = facts();
    // The watch after a write confirms a restart only where the install command went.
    if (c.state == fw_flash_confirming) f.committed = f.install_accepted = true;
    for (int level = 0; level < 4; ++level) {
      EXPECT_EQ(fw_flash_band_text_at(f, c.state, c.progress_known, level), c.level[level])
          << "state " << c.state << " known " << c.progress_known << " level " << level;
    }
  }
  const fw_band_facts f = facts();
  // Idle gives an empty text at all four levels, even with full facts and known progress.
  for (int level = 0; level < 4; ++level) EXPECT_EQ(fw_flash_band_text_at(f, fw_flash_idle, true, level), "");
}

// A write the link cut off says so in every length; the watch that follows a write that
// installed nothing says nothing was installed, never that the firmware streamed.
TEST(flash_band_texts, a_cut_off_write_and_one_that_installed_nothing) {
  fw_band_facts f = facts();
  f.cut = "FIRMWARE UPDATE CUT OFF - the port pts/3 went away after 10 of 40 blocks; nothing was installed";
  // At level 0 the cut sentence replaces the whole failed text, target and verify count included.
  // The shorter levels use fixed wording and take nothing from the sentence.
  const std::vector<std::string> failed = {f.cut, "FIRMWARE UPDATE CUT OFF beacon_hw27_v7100.hex  |  nothing was installed",
                                           "FLASH CUT OFF - nothing installed", "FLASH CUT OFF"};
  // facts() sets no install flags, so the confirming state reads as not installed here. The cut
  // sentence takes the place of the confirm banner at level 0, while levels 1 and 2 keep the short
  // confirm text.
  const std::vector<std::string> confirming = {"FIRMWARE NOT INSTALLED" + kTgt + "  |  " + f.cut,
                                               "FIRMWARE NOT INSTALLED beacon_hw27_v7100.hex  |  v7.100 confirmed",
                                               "NOT INSTALLED - v7.100 confirmed", "NOT INSTALLED"};
  for (int level = 0; level < 4; ++level) {
    EXPECT_EQ(fw_flash_band_text_at(f, fw_flash_failed, false, level), failed[size_t(level)]) << level;
    EXPECT_EQ(fw_flash_band_text_at(f, fw_flash_confirming, false, level), confirming[size_t(level)]) << level;
  }
  // Without a cut the watch's own banner stands in the longest text.
  f.cut.clear();
  EXPECT_EQ(fw_flash_band_text_at(f, fw_flash_confirming, false, 0),
            "FIRMWARE NOT INSTALLED" + kTgt + "  |  FIRMWARE CONFIRMED: v7.100");
}

// The bits that come and go: the start step, the recovery prefix, the multi-device
// note, the install command's verdict, the two-stage prefix and the empty sources.
TEST(flash_band_texts, bits_that_depend_on_the_write) {
  fw_band_facts f = facts();
  f.step = "waiting for the device";
  f.step_shown = true;
  // A shown step keeps the band in its starting form even with progress known.
  EXPECT_EQ(fw_flash_band_text_at(f, fw_flash_flashing, true, 1),
            "FIRMWARE UPDATE STARTING" + kTgt + " on /dev/ttyUSB0  |  waiting for the device  |  DO NOT DISCONNECT");
  // The step text replaces "no answer yet" in the short form as well, and the block count stays
  // out although progress is passed as known.
  EXPECT_EQ(fw_flash_band_text_at(f, fw_flash_flashing, true, 2),
            "FLASHING beacon_hw27_v7100.hex - starting, waiting for the device - DO NOT DISCONNECT");

  f = facts();
  f.recovery_prefix = "RECOVERY WRITE - ";
  f.multi = true;
  // The prefix goes in front of the whole text, while the multi-device note goes between the
  // progress and the closing warning, which stays last.
  EXPECT_EQ(fw_flash_band_text_at(f, fw_flash_flashing, true, 0),
            "RECOVERY WRITE - FIRMWARE UPDATE IN PROGRESS" + kTgt +
                " on /dev/ttyUSB0  |  STREAMING block 40/100 (40%)  |  MULTI-DEVICE RUN - PER-DEVICE RESULTS ARE IN "
                "THE FIRMWARE UPDATE WINDOW  |  DO NOT DISCONNECT");
  EXPECT_EQ(fw_flash_band_text_at(f, fw_flash_flashing, true, 3), "RECOVERY WRITE - FLASHING 40% - DO NOT DISCONNECT");
  // The prefix belongs to the write only: the verdicts after it do not carry it.
  EXPECT_EQ(fw_flash_band_text_at(f, fw_flash_failed, true, 3), "FLASH FAILED");

  // Install verdict: committed says the command was sent, install_accepted how the device
  // answered. With both at their defaults, as in the tables above, the failed text ends after the
  // verify count.
  f = facts();
  f.committed = true;
  f.install_accepted = false;
  f.commit_port = "/dev/ttyUSB1";
  f.commit_address = 7;
  // A refused command is added after the verify count and names the port and address it went to,
  // not the port of the write: ttyUSB1 against ttyUSB0.
  EXPECT_EQ(fw_flash_band_text_at(f, fw_flash_failed, false, 0),
            "FIRMWARE UPDATE FAILED" + kTgt +
                "  |  40/40 verified  |  *** THE DEVICE REFUSED THE INSTALL COMMAND on /dev/ttyUSB1 (adr 7) - NOTHING "
                "WAS INSTALLED ***");
  f.install_accepted = true;
  // A negative address drops the "(adr ...)" part. The accepted verdict then stands between the
  // verify count and the confirm banner.
  f.commit_address = -1;
  EXPECT_EQ(fw_flash_band_text_at(f, fw_flash_not_confirmed, false, 0),
            "FIRMWARE UPDATE NOT CONFIRMED" + kTgt +
                "  |  40/40 verified  |  install command ACCEPTED by the device on /dev/ttyUSB1  |  FIRMWARE "
                "CONFIRMED: v7.100  |  still watching - this updates itself if the device answers");

  f = facts();
  f.two_stage_prefix = "INTERMEDIATE 1/2 - ";
  f.two_stage_active = true;
  EXPECT_EQ(fw_flash_band_text_at(f, fw_flash_flashing, true, 3), "INTERMEDIATE 1/2 - FLASHING 40% - DO NOT DISCONNECT");
  // While the two-stage run is active, a confirmed state means the first stage is done, so the
  // text must not read as a finished update. Unlike the recovery prefix, this one is carried on to
  // the verdict.
  EXPECT_EQ(fw_flash_band_text_at(f, fw_flash_confirmed, false, 3), "INTERMEDIATE 1/2 - STAGE 1 OF 2 DONE");
  // The prefix alone must not make an idle band show up.
  EXPECT_EQ(fw_flash_band_text_at(f, fw_flash_idle, false, 3), "");

  // Empty sources vanish together with their separators: no dangling " - " or bar after the
  // headline, and no "to" without a refused device.
  fw_band_facts none;
  EXPECT_EQ(fw_flash_band_text_at(none, fw_flash_failed, false, 0), "FIRMWARE UPDATE FAILED");
  EXPECT_EQ(fw_flash_band_text_at(none, fw_flash_refused, false, 2),
            "NOT FLASHED - REFUSED - nothing written - click to acknowledge");
}

TEST(flash_band_texts, long_reasons_are_cut_at_a_word) {
  const std::string words =
      "the file belongs to the beacon family but the device reports itself as a modem of the newer generation";
  // Guards the premise of the next check: a text of 90 characters or fewer would come back uncut.
  ASSERT_GT(words.size(), 90u);
  // The text has 102 characters. The first 87, which with the dots would make 90, end inside
  // "newer", so the cut moves back to the space after "the": 85 characters plus "..." gives 88.
  EXPECT_EQ(fw_reason_cut(words),
            "the file belongs to the beacon family but the device reports itself as a modem of the...");
  const std::string solid(120, 'x');
  // Without a space to go back to, the cut is hard at 87 characters, and the dots bring it to
  // exactly 90.
  EXPECT_EQ(fw_reason_cut(solid), std::string(87, 'x') + "...");
  // The only space sits too early to cut at.
  const std::string early = "refused " + std::string(100, 'y');
  // Going back to the space after "refused" would leave 7 characters of the reason, so the hard
  // cut at 87 applies instead.
  EXPECT_EQ(fw_reason_cut(early), early.substr(0, 87) + "...");
  // The limit is inclusive: exactly 90 characters pass unchanged.
  const std::string ninety(90, 'z');
  EXPECT_EQ(fw_reason_cut(ninety), ninety);
  fw_band_facts f = facts();
  f.refusal_reason = words;
  // Level 1 has to use the shortened reason, so that a long one does not push out the note that
  // nothing was written.
  EXPECT_EQ(fw_flash_band_text_at(f, fw_flash_refused, false, 1),
            "FIRMWARE NOT FLASHED - REFUSED to Beacon12  |  " + fw_reason_cut(words) +
                "  |  NOTHING WAS WRITTEN  |  click to acknowledge");
}

// Each character 7 pixels wide.
struct fixed_measure : fw_text_measure {
  int text_width(const std::string& text) const override {
    int n = 0;
    // Skips UTF-8 continuation bytes, those of the form 10xxxxxx, so a two-byte letter counts as
    // one character and measures 7 pixels, not 14.
    for (char c : text) n += (uint8_t(c) & 0xC0) != 0x80;
    return 7 * n;
  }
};

TEST(flash_band_fit, the_longest_level_that_fits_else_level_three_cut) {
  // At 7 pixels a character the levels measure 700, 420, 210 and 140 pixels. The different letters
  // show which level was chosen.
  const std::array<std::string, 4> levels = {std::string(100, 'a'), std::string(60, 'b'), std::string(30, 'c'),
                                             std::string(20, 'd')};
  const fixed_measure m;
  struct fit_case {
    int width, lines;
    std::string expected;
  };
  // The widths sit on both sides of each limit: 420 still takes the 60 characters of level 1, 419
  // does not. With several lines the room is width times lines, less 8 percent; a single line gets
  // its full width, as 700 x 1 shows.
  const std::vector<fit_case> cases = {
      {700, 1, levels[0]},
      {699, 1, levels[1]},
      {420, 1, levels[1]},
      {419, 1, levels[2]},
      {210, 1, levels[2]},
      {140, 1, levels[3]},
      {139, 1, std::string(16, 'd') + "..."},   // 19 characters fit
      {70, 1, std::string(7, 'd') + "..."},
      {20, 1, "dddd..."},                       // never shorter than 4 characters
      {0, 1, levels[3]},                        // nothing to measure against
      {-5, 3, levels[3]},
      {350, 2, levels[1]},                      // 700 * 92 % = 644
      {380, 2, levels[1]},                      // 760 * 92 % = 699
      {381, 2, levels[0]},                      // 762 * 92 % = 701
      {700, 0, levels[0]},                      // lines below 1 count as 1
  };
  for (const fit_case& c : cases) {
    EXPECT_EQ(fw_band_fit(levels, &m, c.width, c.lines), c.expected) << c.width << " x " << c.lines;
  }
  // Without a measure the shortest level comes back whole, even at a width that would hold the
  // longest one.
  EXPECT_EQ(fw_band_fit(levels, nullptr, 5000, 1), levels[3]);
  // Cutting never splits a character of a device name.
  const std::string wide(50, 'q');
  // Eight two-byte letters: 16 bytes, but 8 characters and 56 pixels.
  std::string accents;
  for (int i = 0; i < 8; ++i) accents += "\xC3\xA9";
  // 50 pixels hold 7 characters, so 4 letters and the three dots remain. Counting bytes instead
  // would cut to a different length or leave half a letter behind.
  EXPECT_EQ(fw_band_fit({wide, wide, wide, accents}, &m, 50, 1),
            "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9...");
}

TEST(flash_banner, one_line_per_state) {
  fw_band_facts f = facts();
  struct banner_case {
    int32_t state;
    bool known;
    std::string expected;
  };
  // A banner text ends in a space after the last "###", and the comparison is exact, so that space
  // counts. Idle gives a truly empty string without the marks.
  const std::vector<banner_case> cases = {
      {fw_flash_idle, true, ""},
      {fw_flash_flashing, false, "### FLASHING beacon_hw27_v7100.hex - STARTING - DO NOT DISCONNECT ### "},
      {fw_flash_flashing, true, "### FLASHING beacon_hw27_v7100.hex 40% - DO NOT DISCONNECT ### "},
      {fw_flash_streamed_ok, false, "### FLASH STREAMED OK - NOT CONFIRMED ### "},
      {fw_flash_failed, false, "### FLASH FAILED ### "},
      {fw_flash_stalled, true, "### FLASH STALLED beacon_hw27_v7100.hex - STATE UNKNOWN ### "},
      {fw_flash_previous_unfinished, false, "### PREVIOUS FLASH DID NOT FINISH ### "},
      {fw_flash_confirming, false, "### FLASH FAILED - NOTHING INSTALLED ### "},
      {fw_flash_confirmed, false, "### FLASH CONFIRMED ### "},
      {fw_flash_not_confirmed, false, "### FLASH NOT CONFIRMED ### "},
      {fw_flash_refused, false, "### NOT FLASHED - REFUSED ### "},
      {fw_flash_applying_default, false, "### FLASHED - APPLYING DEFAULT ### "},
  };
  for (const banner_case& c : cases) EXPECT_EQ(fw_flash_banner_at(f, c.state, c.known), c.expected) << c.state;

  // The table ran with neither flag set, where confirming says that nothing was installed. With
  // the command sent and accepted, the same state waits for the restart.
  f.committed = f.install_accepted = true;
  EXPECT_EQ(fw_flash_banner_at(f, fw_flash_confirming, false), "### FLASH - CONFIRMING RESTART ### ");
  // Back to the defaults, so that the cut alone explains the changed failed banner.
  f.committed = f.install_accepted = false;
  f.cut = "FIRMWARE UPDATE CUT OFF - the port pts/3 went away after 10 of 40 blocks";
  EXPECT_EQ(fw_flash_banner_at(f, fw_flash_failed, false), "### FLASH CUT OFF - NOTHING INSTALLED ### ");
  // Cleared before the mismatch is set, so that the two reasons for a failed write are checked one
  // at a time.
  f.cut.clear();
  f.verify_mismatch = true;
  EXPECT_EQ(fw_flash_banner_at(f, fw_flash_failed, false), "### FLASH REFUSED - IMAGE MISMATCH ### ");
  // The mismatch flag is still set here, and the confirmed state does not show it. The stage
  // wording comes from two_stage_active alone, as no prefix is set.
  f.two_stage_active = true;
  EXPECT_EQ(fw_flash_banner_at(f, fw_flash_confirmed, false), "### FLASH - STAGE 1 OF 2 DONE ### ");

  // A name of 40 characters shows as its first 25 and "..."; one of 28 stays whole.
  f.file = "modem_hw32_v8700_release_build_final.hex";
  ASSERT_EQ(f.file.size(), 40u);
  EXPECT_EQ(fw_flash_banner_at(f, fw_flash_flashing, true), "### FLASHING modem_hw32_v8700_release_... 40% - DO NOT DISCONNECT ### ");
  // 28 is the length of the shortened form, 25 plus three dots, so cutting a name this long would
  // save nothing.
  f.file = std::string(28, 'n');
  EXPECT_EQ(fw_flash_banner_at(f, fw_flash_stalled, true), "### FLASH STALLED " + f.file + " - STATE UNKNOWN ### ");
  // An empty name leaves no double space behind "FLASHING".
  f.file.clear();
  EXPECT_EQ(fw_flash_banner_at(f, fw_flash_flashing, false), "### FLASHING - STARTING - DO NOT DISCONNECT ### ");
}

TEST(flash_band_colours, background_text_fill_and_strip) {
  struct colour_case {
    int32_t state;
    bool recovery;
    uint32_t background, text, fill, strip;
  };
  // Recovery is checked for flashing, where it changes all four colours, and for stalled, where it
  // changes none. In those two states the strip matches the background; the other rows keep the
  // strip and fill of an ordinary flash whatever their background.
  const std::vector<colour_case> cases = {
      {fw_flash_flashing, false, 0xFFFF00, 0x000000, 0xFFA000, 0xFFFF00},
      {fw_flash_flashing, true, 0xFF0000, 0xFFFFFF, 0x8C0000, 0xFF0000},
      {fw_flash_stalled, false, 0xFF8000, 0x000000, 0xFFC05A, 0xFF8000},
      {fw_flash_stalled, true, 0xFF8000, 0x000000, 0xFFC05A, 0xFF8000},
      {fw_flash_streamed_ok, false, 0x000080, 0xFFFFFF, 0xFFA000, 0xFFFF00},
      {fw_flash_confirming, false, 0x000080, 0xFFFFFF, 0xFFA000, 0xFFFF00},
      {fw_flash_applying_default, false, 0x000080, 0xFFFFFF, 0xFFA000, 0xFFFF00},
      {fw_flash_confirmed, false, 0x006400, 0xFFFFFF, 0xFFA000, 0xFFFF00},
      {fw_flash_failed, false, 0xFF0000, 0xFFFFFF, 0xFFA000, 0xFFFF00},
      {fw_flash_previous_unfinished, false, 0xFF0000, 0xFFFFFF, 0xFFA000, 0xFFFF00},
      {fw_flash_not_confirmed, false, 0xFF0000, 0xFFFFFF, 0xFFA000, 0xFFFF00},
      {fw_flash_refused, false, 0xFF0000, 0xFFFFFF, 0xFFA000, 0xFFFF00},
  };
  for (const colour_case& c : cases) {
    const fw_band_colours got = fw_band_colours_for(c.state, c.recovery);
    EXPECT_EQ(got.background, c.background) << c.state;
    EXPECT_EQ(got.text, c.text) << c.state;
    EXPECT_EQ(got.fill, c.fill) << c.state;
    EXPECT_EQ(got.strip, c.strip) << c.state;
  }
}

}  // namespace

namespace {

using namespace vz;

// Surfaces that fail while drawing, as a window torn down under the bands would.
struct failing_surfaces : fw_band_surfaces {
  // Raised before the throw, so it counts attempts to draw, failed ones included.
  int shown = 0;
  // The window is reported as present, so the failure under test comes from the drawing itself and
  // not from a missing window.
  bool map_window_exists() override { return true; }
  void show_bands(const fw_band_look&) override {
    ++shown;
    throw std::runtime_error("band widget gone");
  }
  void hide_bands() override {}
  void show_strip(const fw_band_look&) override {}
  void hide_strip() override {}
};

// The exception has to stop inside the update: it must not reach the caller of the indicator, and
// the text outputs must stay right without the map bands.
TEST(flash_bands_update, a_drawing_failure_switches_the_map_bands_off_and_the_banner_goes_on) {
  reset_flash_links();
  flash_indicator().reset();
  fw_flash_bands_reset();
  failing_surfaces surfaces;
  // Linked after the resets, so that the count starts with the refusal below. The link holds a
  // pointer to a local object and has to be undone before the test returns.
  fw_band_surfaces_link() = &surfaces;
  // This call draws at once: the count is already 1 on the next line, with no separate refresh.
  flash_indicator().refused("Beacon12", "wrong family");
  EXPECT_EQ(surfaces.shown, 1);
  EXPECT_FALSE(fw_map_bands_enabled());
  EXPECT_EQ(fw_flash_banner_text(), "### NOT FLASHED - REFUSED ### ");
  // The full text is the level 0 wording, and it still follows the state after the bands were
  // switched off.
  EXPECT_EQ(fw_flash_band_full_text(),
            "FIRMWARE NOT FLASHED - REFUSED to Beacon12  |  wrong family  |  NOTHING WAS WRITTEN - the device is "
            "untouched  |  click this band to acknowledge");
  flash_indicator().refresh();
  EXPECT_EQ(surfaces.shown, 1);  // never tried again this run
  // Acknowledging the refusal empties the banner, just as in the idle state, so the state still
  // moves on with the bands off.
  flash_indicator().acknowledge();
  EXPECT_EQ(fw_flash_banner_text(), "");
  // Unlinks the local surfaces before the indicator is reset, so that nothing can draw on them
  // during the clean-up or after they are gone. The checks above are EXPECT and not ASSERT, so a
  // failed one still lets the test get here.
  reset_fw_band_surfaces();
  flash_indicator().reset();
  // The indicator and the bands are shared by the whole test program, so tests that run later
  // should not inherit this refusal or the switched-off bands.
  fw_flash_bands_reset();
}

}  // namespace
