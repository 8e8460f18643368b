/*
 * Turns the state of the flash indicator into operator texts, colours and a progress fill.
 * fw_band_facts_now gathers one snapshot of the run record, the write and the confirmation, and
 * the text functions work from that snapshot alone, so that they need neither a window nor a
 * running write. fw_flash_bands_update is the refresh step: it stores the longest band text and
 * the caption banner, then drives the plugged surfaces. Text for a given width is made on request
 * by fw_flash_band_fit, which takes a snapshot of its own. The stored texts, the switch for the
 * map bands and the surfaces link are shared by the whole process, so a refresh has to run before
 * the stored texts mean anything.
 */
#include "firmware/fw_flash_bands.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "base/settings/global_params.h"
#include "base/state/stand_ins.h"
#include "base/util/colors.h"
#include "base/util/mono_clock.h"
#include "firmware/firmware_verification.h"
#include "firmware/fw_flash_indicator.h"
#include "firmware/fw_start.h"
#include "firmware/fw_two_stage.h"

namespace vz {

namespace {

constexpr const char* kSep = "  |  ";
constexpr const char* kMultiText = "  |  MULTI-DEVICE RUN - PER-DEVICE RESULTS ARE IN THE FIRMWARE UPDATE WINDOW";
// The three reason limits belong together: 87 kept plus the three dots makes 90, so changing one
// means changing the other.
constexpr size_t kReasonMax = 90;
constexpr size_t kReasonKept = 87;
constexpr size_t kReasonWordFrom = 8;  // a cut at a space only after this many characters
// As with the reasons, 25 kept plus three dots gives the maximum of 28.
constexpr size_t kBannerNameMax = 28;
constexpr size_t kBannerNameKept = 25;
constexpr int kMultiLineBudgetPercent = 92;
constexpr size_t kFitMinChars = 4;

constexpr uint32_t kRed = 0xFF0000, kYellow = 0xFFFF00;
constexpr uint32_t kNavy = 0x000080, kOrange = 0xFF8000, kDarkGreen = 0x006400;
constexpr uint32_t kStalledFill = 0xFFC05A, kRecoveryFill = 0x8C0000, kFill = 0xFFA000;

// Stands in until real surfaces are plugged. Because it reports no map window, an update ends
// before it draws anything, while the texts are still produced and stored.
class surfaces_stand_in : public fw_band_surfaces, public stand_in {
 public:
  surfaces_stand_in() : stand_in("flash bands -> map window and status bar") {}
  bool map_window_exists() override { return false; }
  void show_bands(const fw_band_look&) override {}
  void hide_bands() override {}
  void show_strip(const fw_band_look&) override {}
  void hide_strip() override {}
};

// Outcome of the last update. map_bands starts true and drops to false when drawing throws; from
// then on updates refresh the two texts alone.
struct kept_texts {
  std::string band, banner;
  bool map_bands = true;
};

// One instance for the process, created at first use. It is returned by reference, so writes
// through it are what the text getters read later.
kept_texts& kept() {
  static kept_texts k;
  return k;
}

// Accepts both kinds of slash, so "fw/a.hex" and "fw\a.hex" both give "a.hex". A path that ends in
// a slash gives an empty name, which the texts then leave out.
std::string file_name_only(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Joins a separator to a part and lets both vanish when the part is empty. This is why the
// sentence templates can add optional parts without testing them: with(" on ", "COM3") gives " on
// COM3", with(" on ", "") gives nothing.
std::string with(const char* before, const std::string& s) { return s.empty() ? std::string() : before + s; }

// Drops the last character, a whole UTF-8 sequence at a time.
void drop_last_char(std::string& s) {
  if (s.empty()) return;
  // Continuation bytes have the form 10xxxxxx, so the loop walks back to the byte that starts the
  // character. For a two-byte letter at the end, n moves from its second byte to its first and the
  // resize removes both; cutting between them would leave invalid UTF-8.
  size_t n = s.size() - 1;
  while (n > 0 && (uint8_t(s[n]) & 0xC0) == 0x80) --n;
  s.resize(n);
}

// Counts the bytes that start a character, skipping continuation bytes, so that the minimum length
// in fw_band_fit is in characters and not in bytes.
size_t char_count(const std::string& s) {
  size_t n = 0;
  for (char c : s) n += (uint8_t(c) & 0xC0) != 0x80;
  return n;
}

// Ready-made pieces for the templates. Pieces such as tgt, port, ver and inst bring their own
// leading separator and may be empty; others, such as head, det, why and step, are bare and the
// template puts the separator before them.
struct text_bits {
  std::string pre, tgt, port, multi, file, blk, pct, ver, inst, head, det, to, why, why90, step, def, prev, secs;
};

// Prepares the pieces once per text. inst stays empty until an install command was sent, so a
// failure before that point says nothing about the device's answer.
text_bits make_bits(const fw_band_facts& f) {
  text_bits p;
  p.pre = f.recovery_prefix;
  p.tgt = with(" - ", f.device) + with(" - ", f.file);
  p.port = with(" on ", f.port);
  p.multi = f.multi ? kMultiText : "";
  p.file = with(" ", f.file);
  p.blk = f.blocks;
  p.pct = std::to_string(f.percent);
  p.ver = with(kSep, f.verify);
  if (f.committed) {
    std::string where = with(" on ", f.commit_port);
    // A negative address means none is known, while address 0 is a real value and is printed. Port
    // "COM3" with address 5 gives " on COM3 (adr 5)".
    if (f.commit_address >= 0) where += " (adr " + std::to_string(f.commit_address) + ")";
    p.inst = f.install_accepted ? std::string(kSep) + "install command ACCEPTED by the device" + where
                                : std::string(kSep) + "*** THE DEVICE REFUSED THE INSTALL COMMAND" + where +
                                      " - NOTHING WAS INSTALLED ***";
  }
  p.head = f.confirm_banner;
  p.det = f.confirm_short;
  p.to = with(" to ", f.refused_device);
  p.why = f.refusal_reason;
  p.why90 = fw_reason_cut(f.refusal_reason);
  p.step = f.step;
  p.def = f.default_text;
  p.prev = f.previous;
  p.secs = std::to_string(f.stalled_seconds);
  return p;
}

// The flashing state has two families of text: starting, which has no block count to show, and
// streaming. In both, each length ends with the warning not to disconnect, so shortening drops
// device, port and file before the warning.
std::string flashing_text(const fw_band_facts& f, const text_bits& p, bool starting, int level) {
  const std::string dnd = "DO NOT DISCONNECT";
  if (starting) {
    // The step text is used here whenever it is set, even if the setting that shows start steps is
    // off; that setting matters to the choice between starting and streaming, not to the wording.
    const bool step = !p.step.empty();
    switch (level) {
      case 0:
        return p.pre + "FIRMWARE UPDATE STARTING" + p.tgt + p.port + kSep + "no block sent yet - " +
               (step ? p.step : "no answer from the device yet") + p.multi + kSep + dnd;
      case 1:
        return p.pre + "FIRMWARE UPDATE STARTING" + p.tgt + p.port + kSep + (step ? p.step : "no answer yet") +
               kSep + dnd;
      case 2:
        return p.pre + "FLASHING" + p.file + " - starting, " + (step ? p.step : "no answer yet") + " - " + dnd;
      default: return p.pre + "FLASHING - STARTING - " + dnd;
    }
  }
  (void)f;
  // With device "Unit", file "a.hex", port "COM3", blocks "12/40" and 30 percent, level 0 reads
  // "FIRMWARE UPDATE IN PROGRESS - Unit - a.hex on COM3  |  STREAMING block 12/40 (30%)  |  DO NOT
  // DISCONNECT", and level 3 reads "FLASHING 30% - DO NOT DISCONNECT".
  switch (level) {
    case 0:
      return p.pre + "FIRMWARE UPDATE IN PROGRESS" + p.tgt + p.port + kSep + "STREAMING block " + p.blk + " (" +
             p.pct + "%)" + p.multi + kSep + dnd;
    case 1: return p.pre + "FIRMWARE UPDATE" + p.tgt + kSep + "block " + p.blk + " (" + p.pct + "%)" + kSep + dnd;
    case 2: return p.pre + "FLASHING" + p.file + " - block " + p.blk + " (" + p.pct + "%) - " + dnd;
    default: return p.pre + "FLASHING " + p.pct + "% - " + dnd;
  }
}

// Picks the wording by state, then by length. Each state's inner default is its shortest text, so
// a level of 3 lands there. An unlisted state, idle among them, gives an empty string, which
// callers take as nothing to show.
std::string state_text(const fw_band_facts& f, int32_t state, bool progress_known, int level) {
  const text_bits p = make_bits(f);
  const std::string sep = kSep;
  switch (state) {
    // A shown start step wins over known progress: the text stays with "starting" until the step
    // is no longer shown, even if blocks are already being counted.
    case fw_flash_flashing: return flashing_text(f, p, !progress_known || f.step_shown, level);
    case fw_flash_streamed_ok: {
      const std::string head = "FIRMWARE STREAMED OK - NOT CONFIRMED YET";
      switch (level) {
        case 0: return head + p.tgt + p.ver + sep + "waiting for the device to restart and report its version" + p.multi;
        case 1: return head + p.file + p.ver + sep + "waiting for the restart";
        case 2: return "STREAMED OK - waiting for the device to restart";
        default: return "STREAMED OK - NOT CONFIRMED";
      }
    }
    case fw_flash_failed:
      // A cut-off write has its own explanation in f.cut. At level 0 it replaces the whole
      // sentence, so device, verification and install result are not added to it.
      if (!f.cut.empty()) {
        switch (level) {
          case 0: return f.cut;
          case 1: return "FIRMWARE UPDATE CUT OFF" + p.file + sep + "nothing was installed";
          case 2: return "FLASH CUT OFF - nothing installed";
          default: return "FLASH CUT OFF";
        }
      }
      switch (level) {
        case 0: return "FIRMWARE UPDATE FAILED" + p.tgt + p.ver + p.inst + p.multi;
        case 1: return "FIRMWARE UPDATE FAILED" + p.file + p.ver;
        case 2: return "FIRMWARE UPDATE FAILED" + p.file;
        default: return "FLASH FAILED";
      }
    case fw_flash_stalled:
      switch (level) {
        case 0:
          // The block number is added only when progress is known; without it the text would name
          // a block that was never reported.
          return "FIRMWARE UPDATE STALLED" + p.tgt + sep + "no progress for " + p.secs + " s" +
                 (progress_known ? " at block " + p.blk : std::string()) + sep +
                 "STATE UNKNOWN - DO NOT POWER OFF THE DEVICE";
        case 1:
          return "FIRMWARE UPDATE STALLED" + p.file + sep + "no progress for " + p.secs + " s" + sep +
                 "DO NOT POWER OFF THE DEVICE";
        case 2: return "FLASH STALLED " + p.secs + " s - DO NOT POWER OFF";
        default: return "FLASH STALLED - DO NOT POWER OFF";
      }
    case fw_flash_previous_unfinished:
      switch (level) {
        case 0:
          return "PREVIOUS FIRMWARE UPDATE DID NOT FINISH" + sep + p.prev + sep +
                 "the device may be half-written - re-flash it before use" + sep + "click this band to acknowledge";
        case 1: return "PREVIOUS FIRMWARE UPDATE DID NOT FINISH" + sep + p.prev + sep + "click to acknowledge";
        case 2: return "PREVIOUS FLASH DID NOT FINISH - re-flash before use";
        default: return "PREVIOUS FLASH DID NOT FINISH";
      }
    case fw_flash_confirming:
      // After a write that installed nothing the watch only waits to see the device again:
      // nothing was streamed to confirm.
      if (!(f.committed && f.install_accepted)) {
        switch (level) {
          // The cut-off explanation, when there is one, takes the place of the confirmation
          // banner, as it tells why nothing was installed.
          case 0: return "FIRMWARE NOT INSTALLED" + p.tgt + sep + (f.cut.empty() ? p.head : f.cut);
          case 1: return "FIRMWARE NOT INSTALLED" + p.file + sep + p.det;
          case 2: return "NOT INSTALLED - " + p.det;
          default: return "NOT INSTALLED";
        }
      }
      switch (level) {
        case 0: return "FIRMWARE STREAMED - CONFIRMING" + p.tgt + p.ver + sep + p.head;
        case 1: return "FIRMWARE STREAMED - CONFIRMING" + p.file + sep + p.det;
        case 2: return "CONFIRMING - " + p.det;
        default: return "CONFIRMING RESTART";
      }
    case fw_flash_confirmed:
      switch (level) {
        case 0: return "FIRMWARE UPDATE CONFIRMED" + p.tgt + p.ver + sep + p.head;
        case 1: return "FIRMWARE UPDATE CONFIRMED" + p.tgt + sep + p.det;
        case 2: return "FIRMWARE UPDATE " + p.det;
        // Confirming the first of two writes is not the end of the job, so the shortest text must
        // not read as a finished flash while the two-stage run is active.
        default: return f.two_stage_active ? "STAGE 1 OF 2 DONE" : "FLASH CONFIRMED";
      }
    case fw_flash_not_confirmed:
      switch (level) {
        case 0:
          return "FIRMWARE UPDATE NOT CONFIRMED" + p.tgt + p.ver + p.inst + sep + p.head + sep +
                 "still watching - this updates itself if the device answers";
        case 1: return "FIRMWARE UPDATE NOT CONFIRMED" + p.file + sep + p.det + sep + "still watching";
        case 2: return "NOT CONFIRMED - " + p.det + " - still watching";
        default: return "NOT CONFIRMED - watching";
      }
    case fw_flash_refused:
      switch (level) {
        case 0:
          return "FIRMWARE NOT FLASHED - REFUSED" + p.to + sep + p.why + sep +
                 "NOTHING WAS WRITTEN - the device is untouched" + sep + "click this band to acknowledge";
        case 1:
          return "FIRMWARE NOT FLASHED - REFUSED" + p.to + sep + p.why90 + sep + "NOTHING WAS WRITTEN" + sep +
                 "click to acknowledge";
        case 2: return "NOT FLASHED - REFUSED" + p.to + " - nothing written - click to acknowledge";
        default: return "NOT FLASHED - REFUSED";
      }
    case fw_flash_applying_default:
      switch (level) {
        case 0: return "FIRMWARE FLASHED - " + p.def + p.tgt + sep + p.head;
        case 1: return "FIRMWARE FLASHED - " + p.def + p.tgt;
        case 2: return "FLASHED - " + p.def;
        default: return "FLASHED - APPLYING DEFAULT";
      }
    default: return {};
  }
}

}  // namespace

// Copies everything the texts need in one go, so that all lengths made from the result agree with
// each other. It reads through the flash links, so their write and confirm pointers must be set
// before the call.
fw_band_facts fw_band_facts_now() {
  fw_flash_indicator& indicator = flash_indicator();
  const fw_flash_run& run = indicator.run();
  const fw_flash_links& links = flash_links();
  fw_band_facts f;
  // A role change is tested first: a run marked as both gets the role change text, and
  // recovery_not_role stays false, which keeps the yellow flashing colours instead of the red
  // ones.
  if (run.role_change) {
    f.recovery_prefix = run.role_change_text + " - ";
  } else if (run.recovery) {
    f.recovery_prefix = "RECOVERY WRITE - ";
    f.recovery_not_role = true;
  }
  // The device name recorded at the start of the run is preferred; the write job's current name
  // fills in when none was recorded.
  f.device = run.start_device.empty() ? links.write->job_device_name() : run.start_device;
  f.file = file_name_only(links.write->job_file_name());
  f.port = run.start_port;
  f.multi = fw_group_box_checked();
  f.blocks = links.write->block_fraction_text();
  // Clamped because the texts print this number as it is. The bar's fill takes its value from the
  // indicator instead, where a negative number means no fill.
  f.percent = std::clamp(links.write->progress_percent(), 0, 100);
  f.verify = links.confirm->verify_short_text();
  f.committed = run.commit_seen;
  f.install_accepted = run.install_accepted;
  f.commit_port = run.commit_port;
  f.commit_address = run.commit_address;
  f.confirm_banner = links.confirm->banner();
  f.confirm_short = fw_confirm_short_text();
  f.refused_device = run.refused_device;
  f.refusal_reason = run.refusal_reason;
  f.step = run.step_text;
  // Both the setting and a non-empty step are needed. Without the second test an empty step would
  // hold the band at "starting" after streaming has begun.
  f.step_shown = gparams().fw_start_steps && !run.step_text.empty();
  f.default_text = run.default_status_text;
  f.previous = run.previous_details;
  // A negative time means no progress time was recorded, and the seconds then stay 0. Otherwise
  // the age is held at 0 or more and rounded down, so 12.9 s is shown as 12.
  if (run.progress_change_time >= 0)
    f.stalled_seconds = int64_t(std::floor(std::max(0.0, mono_now() - run.progress_change_time)));
  f.two_stage_prefix = fw_two_stage_prefix();
  f.two_stage_active = links.write->two_stage_active();
  f.verify_mismatch = fw_verify_verdict() == fw_verify_mismatch;
  f.cut = run.cut_text;
  return f;
}

// Levels outside 0 to 3 are clamped to the nearest end. The two-stage prefix is added to a
// non-empty text only; otherwise an idle state would show a lone prefix and no longer count as
// empty.
std::string fw_flash_band_text_at(const fw_band_facts& f, int32_t state, bool progress_known, int level) {
  const std::string text = state_text(f, state, progress_known, std::clamp(level, 0, kBandLevels - 1));
  return text.empty() ? text : f.two_stage_prefix + text;
}

std::string fw_flash_band_text(int level) {
  fw_flash_indicator& indicator = flash_indicator();
  // Leaving before the facts are gathered keeps an idle call from touching the write and confirm
  // links.
  if (indicator.state() == fw_flash_idle) return {};
  return fw_flash_band_text_at(fw_band_facts_now(), indicator.state(), indicator.run().progress_known, level);
}

// Tries the texts in array order and returns the first that fits, so the caller must fill the
// array from longest to shortest. The result is not empty unless level 3 itself is, as the last
// text is returned even without a measure or a width.
std::string fw_band_fit(const std::array<std::string, kBandLevels>& levels, const fw_text_measure* measure,
                        int width, int lines) {
  lines = std::max(lines, 1);
  if (!measure || width <= 0) return levels[kBandLevels - 1];
  // Widened to 64 bits before multiplying, so that a large width times the line count and the
  // percentage cannot overflow an int.
  int64_t budget = int64_t(width) * lines;
  // The text is measured as one long line, so several lines count as one total width, with 8
  // percent held back. Two lines of 300 pixels give 600, reduced to 552; a single line of 300
  // keeps its full 300.
  if (lines > 1) budget = budget * kMultiLineBudgetPercent / 100;
  for (const std::string& text : levels)
    if (measure->text_width(text) <= budget) return text;
  // The dots are part of each measurement, so the text fits with them included. Shortening stops
  // at four characters, which ends the loop for any width; in a very narrow place the result can
  // therefore still be wider than the budget.
  std::string cut = levels[kBandLevels - 1];
  while (char_count(cut) > kFitMinChars && measure->text_width(cut + "...") > budget) drop_last_char(cut);
  return cut + "...";
}

// Builds all four lengths from one snapshot, so the numbers do not change between them. An
// exception is logged and becomes an empty text instead of reaching the code that asked for it.
std::string fw_flash_band_fit(const fw_text_measure* measure, int width, int lines) {
  fw_flash_indicator& indicator = flash_indicator();
  if (indicator.state() == fw_flash_idle) return {};
  try {
    const fw_band_facts f = fw_band_facts_now();
    std::array<std::string, kBandLevels> levels;
    for (int level = 0; level < kBandLevels; ++level)
      levels[size_t(level)] = fw_flash_band_text_at(f, indicator.state(), indicator.run().progress_known, level);
    return fw_band_fit(levels, measure, width, lines);
  } catch (const std::exception& e) {
    indicator.fail_log("text fit", e.what());
    return {};
  }
}

// Up to 90 is returned unchanged. A longer reason is reduced to 87, then back to its last space if
// that lies at position 8 or later: with the last space at 80 the result is 80 plus dots, 83 in
// all. If the sole space is at 5, cutting there would leave almost nothing, so all 87 are kept and
// the result is 90.
std::string fw_reason_cut(const std::string& reason) {
  if (reason.size() <= kReasonMax) return reason;
  std::string cut = reason.substr(0, kReasonKept);
  const size_t space = cut.rfind(' ');
  if (space != std::string::npos && space >= kReasonWordFrom) cut.resize(space);
  return cut + "...";
}

// Caption counterpart of state_text, with one length per state. It tests the same conditions for
// starting, cut off, not installed and stage 1, so a change to one of these belongs in both
// functions or caption and band will disagree.
std::string fw_flash_banner_at(const fw_band_facts& f, int32_t state, bool progress_known) {
  std::string name = f.file;
  if (name.size() > kBannerNameMax) name = name.substr(0, kBannerNameKept) + "...";
  name = with(" ", name);
  switch (state) {
    case fw_flash_flashing:
      if (!progress_known || f.step_shown) return "### FLASHING" + name + " - STARTING - DO NOT DISCONNECT ### ";
      return "### FLASHING" + name + " " + std::to_string(f.percent) + "% - DO NOT DISCONNECT ### ";
    case fw_flash_streamed_ok: return "### FLASH STREAMED OK - NOT CONFIRMED ### ";
    case fw_flash_failed:
      if (!f.cut.empty()) return "### FLASH CUT OFF - NOTHING INSTALLED ### ";
      // A verification mismatch is told apart from other failures here, but a cut-off write is
      // tested first and hides it.
      return f.verify_mismatch ? "### FLASH REFUSED - IMAGE MISMATCH ### " : "### FLASH FAILED ### ";
    case fw_flash_stalled: return "### FLASH STALLED" + name + " - STATE UNKNOWN ### ";
    case fw_flash_previous_unfinished: return "### PREVIOUS FLASH DID NOT FINISH ### ";
    case fw_flash_confirming:
      if (!(f.committed && f.install_accepted)) return "### FLASH FAILED - NOTHING INSTALLED ### ";
      return "### FLASH - CONFIRMING RESTART ### ";
    case fw_flash_confirmed:
      return f.two_stage_active ? "### FLASH - STAGE 1 OF 2 DONE ### " : "### FLASH CONFIRMED ### ";
    case fw_flash_not_confirmed: return "### FLASH NOT CONFIRMED ### ";
    case fw_flash_refused: return "### NOT FLASHED - REFUSED ### ";
    case fw_flash_applying_default: return "### FLASHED - APPLYING DEFAULT ### ";
    default: return {};
  }
}

std::string fw_flash_banner_text() { return kept().banner; }
std::string fw_flash_band_full_text() { return kept().band; }

// Background and text follow the state, while fill and strip depend on just two questions:
// stalled, then recovery. A recovery write that is flashing gets a red band with white text, a
// dark red fill and a red strip; once stalled it turns orange like any other write.
fw_band_colours fw_band_colours_for(int32_t state, bool recovery_not_role) {
  fw_band_colours c;
  switch (state) {
    case fw_flash_flashing:
      c.background = recovery_not_role ? kRed : kYellow;
      c.text = recovery_not_role ? kColourWhite : kColourBlack;
      break;
    case fw_flash_streamed_ok:
    case fw_flash_confirming:
    case fw_flash_applying_default:
      c.background = kNavy;
      c.text = kColourWhite;
      break;
    case fw_flash_stalled:
      c.background = kOrange;
      c.text = kColourBlack;
      break;
    case fw_flash_confirmed:
      c.background = kDarkGreen;
      c.text = kColourWhite;
      break;
    // Red is the fallback, so failed, refused, not confirmed and previous unfinished land here,
    // and a state added later shows as an alarm until it gets a case of its own.
    default:
      c.background = kRed;
      c.text = kColourWhite;
      break;
  }
  const bool stalled = state == fw_flash_stalled;
  c.fill = stalled ? kStalledFill : recovery_not_role ? kRecoveryFill : kFill;
  c.strip = stalled ? kOrange : recovery_not_role ? kRed : kYellow;
  return c;
}

// Returns the pointer itself by reference, so real surfaces are plugged by assigning to it. The
// link does not own its target: whoever plugs an object must keep it alive, and call the reset
// before destroying it. It must not be set to null, as the update dereferences it directly.
fw_band_surfaces*& fw_band_surfaces_link() {
  static fw_band_surfaces* link = &shared_stand_in<surfaces_stand_in>();
  return link;
}

void reset_fw_band_surfaces() { fw_band_surfaces_link() = &shared_stand_in<surfaces_stand_in>(); }

bool fw_map_bands_enabled() { return kept().map_bands; }

// Replacing the whole struct also turns the map bands back on after a drawing failure.
void fw_flash_bands_reset() { kept() = kept_texts{}; }

// Works in two guarded halves, texts first, so that a drawing failure cannot cost the caption its
// banner. The state is read once at the top and used for both halves.
void fw_flash_bands_update() {
  fw_flash_indicator& indicator = flash_indicator();
  kept_texts& k = kept();
  const int32_t state = indicator.state();
  fw_band_facts f;
  try {
    f = fw_band_facts_now();
    k.band = state == fw_flash_idle ? std::string() : fw_flash_band_text_at(f, state, indicator.run().progress_known, 0);
    k.banner = fw_flash_banner_at(f, state, indicator.run().progress_known);
  } catch (const std::exception& e) {
    indicator.fail_log("text level", e.what());
  }
  fw_band_surfaces& surfaces = *fw_band_surfaces_link();
  // Tested after the texts are stored: switched-off bands must not stop the caption from being
  // refreshed.
  if (!k.map_bands) return;
  try {
    fw_band_look look;
    // Two conditions hide everything: an idle indicator, or one that reports its bands as not
    // visible at the moment. Hiding comes before the map window test, so the strip is cleared even
    // without a map window.
    look.shown = state != fw_flash_idle && indicator.bands_visible();
    if (!look.shown) {
      surfaces.hide_bands();
      surfaces.hide_strip();
      return;
    }
    if (!surfaces.map_window_exists()) return;
    look.colours = fw_band_colours_for(state, f.recovery_not_role);
    look.percent = indicator.percent();
    surfaces.show_bands(look);
    // A negative percent still shows the bands, without a fill, but the strip has nothing to tell
    // without progress and is hidden. At 0 percent the strip is shown.
    if (look.percent >= 0) {
      surfaces.show_strip(look);
    } else {
      surfaces.hide_strip();
    }
  } catch (const std::exception& e) {
    // The switch is cleared before logging, so later updates skip the drawing and the same failure
    // is not met and logged again at each refresh.
    k.map_bands = false;
    indicator.fail_log("map bands (switched off - caption/status bar continue)", e.what());
  }
}

}  // namespace vz
