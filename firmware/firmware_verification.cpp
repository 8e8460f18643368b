/*
 * Follows a firmware flash in two halves and puts the outcome of each into words. While blocks go
 * out, fw_verify_begin opens a run, fw_verify_block_answer compares the checksums the device
 * returns, and fw_verify_settle or fw_verify_finish fixes the result. After the flash,
 * fw_confirm_arm starts a watch, and repeated calls of fw_confirm_tick wait for a version read
 * newer than the flash, which decide then judges. Each half keeps one static record, so there is
 * one run and one watch at a time. A stated version or a table permission must be set before
 * arming, which uses it up.
 */
#include "firmware/firmware_verification.h"

#include <cstdio>
#include <tuple>

#include "base/logs/events_log.h"
#include "base/settings/global_params.h"
#include "base/settings/settings_readers.h"
#include "base/util/date_time.h"
#include "base/util/mono_clock.h"
#include "devices/defaults/defaults_unit.h"
#include "devices/defaults/supported_versions.h"
#include "devices/params/text_rows.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/block_requests.h"
#include "firmware/fw_start.h"
#include "firmware/fw_two_stage.h"

namespace vz {

namespace {

// The digit count is a minimum: 0x1234 with 6 digits gives 001234, and a longer value is not cut.
std::string hex_digits(uint32_t value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, value);
  return buf;
}

// ---- The verification run ----

struct verify_run {
  fw_verify_state state = fw_verify_none;
  std::string device_name;
  std::string file_name;
  // Zero or less turns off the completeness test in verdict_of.
  int32_t expected_blocks = 0;
  bool checks_enabled = true;
  std::string note;
  bool journalled = false;
  int32_t confirmed = 0;
  int32_t mismatched = 0;
  // Blocks whose answer belonged to other bytes; a single one keeps the image from counting as
  // verified.
  int32_t unpaired = 0;
  // Stays -1 until the first mismatch, so later ones do not overwrite the details kept below.
  int32_t first_index = -1;
  uint32_t first_address = 0;
  int32_t first_sent = 0;
  int32_t first_answer = 0;
  uint8_t running_xor = 0;
  // The echo may carry the running XOR with the current block already in it or still without it.
  // Each flag stays true while its reading has fitted every tracked block.
  bool agrees_after = true;
  bool agrees_before = true;
  int32_t tracked = 0;
};

verify_run& run() {
  static verify_run r;
  return r;
}

// A settled state is returned as it is; a streaming run is judged on its counts so far. A mismatch
// needs at least one block that matched, since a device that never matched is taken to report no
// checksum. With 100 blocks expected, 100 confirmed is verified, 99 confirmed is unverified, and
// 50 confirmed with 1 mismatched is a mismatch.
fw_verify_state verdict_of(const verify_run& r) {
  if (r.state != fw_verify_streaming) return r.state;
  if (!r.checks_enabled) return fw_verify_unverified;
  if (r.confirmed > 0 && r.mismatched > 0) return fw_verify_mismatch;
  if (r.confirmed == 0) return fw_verify_unverified;
  if (r.unpaired > 0) return fw_verify_unverified;
  if (r.expected_blocks > 0 && r.confirmed < r.expected_blocks) return fw_verify_unverified;
  return fw_verify_verified;
}

// Only adds a remark to the verified text; the running checksum has no influence on the verdict.
std::string running_checksum_sentence(const verify_run& r) {
  if (r.tracked == 0) return {};
  if (!r.agrees_after && !r.agrees_before)
    return "whole-image running checksum could not be tracked (a re-delivered block perturbs it on the modem) - "
           "per-block checks stand on their own";
  return "whole-image running checksum also agrees over " + std::to_string(r.tracked) + " blocks";
}

// ---- The restart watch ----

struct version3 {
  // False means no version at all. A set version may still have a negative major, which is shown
  // as a question mark.
  bool set = false;
  int32_t major = -1, minor = -1, build = -1;
};

struct confirm_watch {
  fw_confirm_state_value state = fw_confirm_idle;
  std::string banner, short_text;
  std::string cpu_id;
  std::string device_name;
  // False when the update did not complete; the watch then checks that the device survived instead
  // of looking for a new version.
  bool committed = false;
  bool multi = false;
  // Compared with the device's last_version_answer, so it must come from the same day-based clock.
  // The ticks below are monotonic milliseconds and serve the waits.
  double flash_time = 0;  // day-based
  uint64_t flash_tick = 0, reread_tick = 0, deadline_tick = 0, verdict_tick = 0;
  int32_t rereads = 0;
  // Once set it stays through later verdicts, until the watch is armed again or cleared.
  bool corrected = false;
  // The last phase written to the journal; -1 makes the first tick write one in any case.
  int32_t phase = -1;
  version3 before;
  // Belongs to the next arming, which moves it into expected.
  version3 stated;
  version3 expected;
  std::string source;
  // A permission for one arming; table_usable is what came of it together with the setting.
  bool table_allowed = false;
  bool table_usable = false;
  bool from_table = false;
};

confirm_watch& watch() {
  static confirm_watch w;
  return w;
}

uint64_t tick_ms() { return uint64_t(mono_now() * 1000.0); }

std::string version_of(const version3& v) { return version_text_or_unknown(v.major, v.minor, v.build); }

// decide and time_out_verdict report through here. It adds the notes for a corrected verdict and
// for a run over several devices, then stores and journals the result.
void set_verdict(fw_confirm_state_value state, const std::string& text, const std::string& short_text) {
  confirm_watch& w = watch();
  const std::string suffix =
      w.multi ? "  |  MULTI-DEVICE RUN - this verdict covers ONLY " + w.device_name +
                    "; the other devices were not confirmed here"
              : std::string();
  // Leaving one verdict for a different one is a correction, for example from no answer to
  // confirmed. The first verdict after waiting is not.
  if (w.state != fw_confirm_idle && w.state != fw_confirm_waiting && w.state != state) w.corrected = true;
  const std::string banner =
      (w.corrected ? "CORRECTED (the device answered after the earlier verdict) - " : "") + text + suffix;
  const std::string shown_short = short_text + (w.multi ? " (1 of many)" : "");
  // decide reaches the same verdict on tick after tick. Without this return each tick would add a
  // journal entry and restart verdict_tick, so a confirmed verdict would not expire.
  if (state == w.state && banner == w.banner) return;
  w.state = state;
  w.banner = banner;
  w.short_text = shown_short;
  w.verdict_tick = tick_ms();
  fw_verification_journal("restart confirmation " + w.device_name, w.banner);
}

// The watch keeps the CPU id and no device pointer, so nothing dangles when the list changes
// during the restart. Null when the id was never read, there is no list or nothing matches.
trobot_vodudoduz_parameters* find_watched_device() {
  const confirm_watch& w = watch();
  trobots_list* list = robots_list();
  if (w.cpu_id.empty() || !list) return nullptr;
  return list->find_latest_device_by_name(w.cpu_id);
}

// Asks the device for its version, at most once per configured interval; an interval of 0 or less
// turns this off. With 5 s and a flash at tick 10000, the first request can go at 12000 and the
// next at 17000.
void reread(trobot_vodudoduz_parameters& d) {
  confirm_watch& w = watch();
  const int32_t every_s = gparams().fw_confirm_reread_sec;
  if (every_s <= 0 || fw_update_is_running()) return;
  const uint64_t now = tick_ms();
  if (now < w.flash_tick + 2000) return;
  // A reread_tick of 0 means that nothing was asked yet, so the first request does not wait for
  // the interval.
  if (w.reread_tick != 0 && now < w.reread_tick + uint64_t(every_s) * 1000) return;
  w.reread_tick = now;
  d.request<trobot_async_getversion>().start();
  ++w.rereads;
  // Only the first request is journalled, to keep a long wait from filling the journal.
  if (w.rereads == 1)
    fw_verification_journal("watch " + w.device_name,
                            "no version read since the flash - the watcher asks the device itself every " +
                                std::to_string(every_s) + " s (fw_confirm_reread_sec)");
}

// The low four bits of build are the digit and the next four the letter, which is left out here:
// 0x13 and 0x23 match, both with digit 3.
bool same_digits(const version3& a, int32_t major, int32_t minor, int32_t build) {
  return a.major == major && a.minor == minor && (a.build & 15) == (build & 15);
}

// Judges a version read after the flash. Every branch sets one verdict and returns, so the order
// of the tests is part of the rules: first an update that did not complete, then a missing
// expected version, then matching digits, and last the kinds of mismatch.
void decide(trobot_vodudoduz_parameters& d) {
  confirm_watch& w = watch();
  const int32_t major = d.firmware_major, minor = d.firmware_minor, build = d.firmware_build;
  const std::string cur = version_text_or_unknown(major, minor, build);
  const std::string& name = w.device_name;
  const std::string before = version_of(w.before);
  // The whole build is compared here, letter included, while kept_the_old_version further down
  // compares only the digits.
  const bool unchanged = w.before.set && w.before.major == major && w.before.minor == minor &&
                         w.before.build == build;
  if (!w.committed) {
    // With no known version from before the flash a change cannot be shown, so the device counts
    // as intact.
    if (!w.before.set || w.before.major < 0 || unchanged) {
      set_verdict(fw_confirm_not_confirmed,
                  "DEVICE INTACT - the update did NOT complete, and " + name + " came back on " + cur +
                      ". Nothing was installed; the device is reachable and can be re-flashed",
                  "not installed - device alive on " + cur);
    } else {
      set_verdict(fw_confirm_failed,
                  "UNEXPECTED STATE - the update did NOT complete, yet " + name + " came back on " + cur +
                      " instead of the " + before +
                      " it was running. Something was installed after all - verify this device before using it",
                  "CHANGED after a FAILED update: " + cur);
    }
    return;
  }
  // The table is the last resort, after a stated version and the image name. The row found is
  // stored in expected, so later ticks skip the lookup, and from_table marks that it tells what
  // the release ships and not what was flashed.
  if (!w.expected.set && w.table_usable) {
    if (const tdevice_supported_versions* table = supported_versions()) {
      if (const tdevice_version_item* row = table->find_row(table->version_key(d.type_code, 0, d.variant))) {
        w.expected = {true, row->version.major, row->version.minor, row->version.build};
        w.source = "the versions table of this release";
        w.from_table = true;
      }
    }
  }
  if (!w.expected.set) {
    set_verdict(fw_confirm_not_confirmed,
                "NOT CONFIRMED - " + name + " restarted and reports " + cur +
                    ", but the version of the flashed image could not be determined (its file name carries none), "
                    "so there is nothing to compare it with. State the expected version to get a verdict",
                "no expected version - device on " + cur);
    return;
  }
  const std::string exp = version_of(w.expected);
  const int32_t expected_letter = (w.expected.build >> 4) & 15;
  const int32_t current_letter = (build >> 4) & 15;
  if (same_digits(w.expected, major, minor, build)) {
    // Letter 0 in the expected version means that none was named, so any letter passes: expected
    // 0x03 accepts 0x13, while expected 0x23 against 0x13 falls through to the letter verdict.
    if (expected_letter == 0 || expected_letter == current_letter) {
      std::string shown = cur;
      if (w.from_table) {
        const tdevice_supported_versions* table = supported_versions();
        // The operator sees the release's own version text; the raw version goes to the journal.
        shown = "v" + (table ? table->stored_version_text() : std::string("?"));
        fw_verification_journal("watch " + name, "device reports raw " + cur + " = the versions table of this release (" +
                                                     exp + ")");
      }
      // In a two-stage update a match on the first image is only half way, so the text warns
      // against removing power.
      if (fw_two_stage_active()) {
        set_verdict(fw_confirm_confirmed,
                    "STAGE 1 OF 2 DONE - " + name + " restarted on the INTERMEDIATE image (" + shown +
                        "); the full image follows now - keep the device powered, the update is NOT finished",
                    "STAGE 1 OF 2 " + shown);
      } else if (!w.from_table) {
        set_verdict(fw_confirm_confirmed,
                    "FLASH CONFIRMED - " + name + " restarted and reports " + cur + ", the version that was flashed (" +
                        w.source + ")",
                    "CONFIRMED " + cur);
      } else {
        set_verdict(fw_confirm_confirmed,
                    "FLASH CONFIRMED - " + name + " restarted on the firmware of this release (" + shown + ")",
                    "CONFIRMED " + shown);
      }
      return;
    }
    set_verdict(fw_confirm_not_confirmed,
                "NOT CONFIRMED - " + name + " restarted and reports " + cur + ": the version DIGITS match the flashed " +
                    exp + " (" + w.source +
                    "), only the build letter differs. The image runs; check which build it really is before shipping",
                "digits match, build letter differs: " + cur + " vs " + exp);
    return;
  }
  // A different build letter alone still counts as the old version.
  const bool kept_the_old_version = w.before.set && w.before.major >= 0 && same_digits(w.before, major, minor, build);
  // Tuples compare the major number first, then the minor, then the build digit: 7.100 with digit
  // 2 is later than 7.99 with digit 9.
  if (w.from_table && std::tuple(major, minor, build & 15) >
                          std::tuple(w.expected.major, w.expected.minor, w.expected.build & 15)) {
    // The device runs a later version than the table of this release knows: the table
    // names no version to go back to, and the image's own version is unknown.
    set_verdict(fw_confirm_not_confirmed,
                "NOT CONFIRMED - " + name + " restarted and reports " + cur + ", newer than the " + exp +
                    " the versions table of this release lists for it. The flashed image carries no version (its "
                    "file name has none), so what was flashed is unknown; do not flash the older " + exp +
                    " over it to make the two agree",
                "on " + cur + ", newer than the table's " + exp);
    return;
  }
  if (w.from_table && kept_the_old_version) {
    // The table says what this release ships, not what the file carried: the image's own
    // version is unknown, so no version can be named as the one flashed.
    set_verdict(fw_confirm_not_confirmed,
                "NOT CONFIRMED - " + name + " restarted and reports " + cur +
                    ", the version it ran before. The flashed image carries no version (its file name has none), so "
                    "what was flashed is unknown; this release ships " + exp +
                    " for it. If the image was that one, the flash did not take - re-flash it",
                "unchanged " + cur + ", image version unknown");
    return;
  }
  // A stated version is taken as certain, so any other one is a failure. The second condition
  // concerns a version from the image name, since the table case with an unchanged device has
  // returned above.
  if (w.source == "stated" || kept_the_old_version) {
    set_verdict(fw_confirm_failed,
                "FLASH FAILED - " + name + " restarted but reports " + cur + ", NOT the " + exp + " that was flashed (" +
                    w.source + "). The device kept or reverted to another image - re-flash it and do not ship it",
                "VERSION MISMATCH " + cur + " <> " + exp);
    return;
  }
  // The device left its old version but does not match the file name, which makes the name the
  // likelier error; hence not confirmed rather than failed.
  if (!w.from_table) {
    set_verdict(fw_confirm_not_confirmed,
                "INSTALLED, NAME MISMATCH - " + name + " restarted and reports " + cur + "; the image FILE NAME says " +
                    exp + ". The device is not on the version it ran before (" + before +
                    "), so an image was installed - most likely the file is mislabelled. Rename the file to its real "
                    "version or state it (flashexpect) for a full verdict",
                "installed " + cur + ", file name says " + exp);
    return;
  }
  // What remains is an expected version from the table and a device on an older one that is not
  // known to be the version it ran before.
  set_verdict(fw_confirm_not_confirmed,
              "INSTALLED, NOT THE FIRMWARE OF THIS RELEASE - " + name + " restarted and reports " + cur +
                  "; this release ships " + exp +
                  " for it. An image was installed, but it does not match this release - check that the file comes "
                  "from the folders of this release",
              "installed " + cur + ", this release ships " + exp);
}

// Runs when the window ends without a fresh version read. The verdict moves the state away from
// waiting, so this happens once per arming, while fw_confirm_tick goes on looking for the device.
void time_out_verdict() {
  const confirm_watch& w = watch();
  const std::string& name = w.device_name;
  const std::string seconds = std::to_string(kFwConfirmWindowS);
  // Tested first, because without an id find_watched_device cannot succeed and the silence says
  // nothing about the device.
  if (w.cpu_id.empty()) {
    set_verdict(fw_confirm_not_confirmed,
                "NOT CONFIRMED - the CPU id of " + name +
                    " was never read, so the Vodudoduz had nothing to recognise it by when it came back. This says "
                    "nothing about the flash: read the device version to see what it is running",
                "cannot identify the device - read its version");
  } else if (!w.committed) {
    set_verdict(fw_confirm_no_answer,
                "DEVICE HAS NOT COME BACK - the update failed AND " + name + " has not answered for " + seconds +
                    " s. Nothing was installed, so it should still hold its old firmware - check power and the radio "
                    "profile before assuming worse. THE WATCH CONTINUES - if it answers, this verdict is corrected "
                    "automatically",
                "NO ANSWER yet (update did not complete)");
  } else {
    set_verdict(fw_confirm_no_answer,
                "NOT CONFIRMED YET - " + name + " has not reported a version within " + seconds +
                    " s of the flash. It may still be restarting, it may be on another radio profile, or it may not "
                    "have come back at all. THE WATCH CONTINUES - if it answers, this verdict is corrected "
                    "automatically. DO NOT flash anything else onto it until it answers",
                "NO ANSWER yet - still watching");
  }
}

// Journal wording for the phases that fw_confirm_tick works out; the numbers have to stay the same
// in both places.
std::string phase_text(int32_t phase, const std::string& cpu) {
  switch (phase) {
    case 1:
      return "NOT FOUND - no device answers to cpu id \"" + cpu +
             "\". If a unit on screen shows that id, the id is being spelled two ways and the comparison is the bug "
             "(devices_consts.cpu_id_same)";
    case 2:
      return "FOUND cpu \"" + cpu + "\" but it has never reported a version yet";
    case 3:
      return "FOUND cpu \"" + cpu +
             "\", but its last version read is OLDER than this flash - it has not answered since. Waiting for a "
             "fresh read";
    default:
      return "FOUND cpu \"" + cpu + "\" with a version read taken AFTER the flash - deciding now";
  }
}

}  // namespace

// ---- Verification ----

void fw_verify_begin(const std::string& device_name, const std::string& file_name, int32_t expected_blocks,
                     bool checks_enabled, const std::string& note) {
  verify_run& r = run();
  // The whole record is replaced, so no count or first mismatch of an earlier run carries over.
  r = verify_run{};
  r.device_name = device_name;
  r.file_name = file_name;
  r.expected_blocks = expected_blocks;
  r.checks_enabled = checks_enabled;
  r.note = note;
  r.state = fw_verify_streaming;
}

// Reads the library's current checksum and the device's current echo, so it has to be called after
// its block was sent and before the next one goes out.
void fw_verify_block(int32_t index, uint32_t flash_address, const uint8_t* data, int32_t length) {
  fw_verify_block_answer(index, flash_address, data, length, uint8_t(get_fw_checksum_16() & 0xFF),
                         get_modbus_reserved_answer());
}

void fw_verify_block_answer(int32_t index, uint32_t flash_address, const uint8_t* data, int32_t length,
                            uint8_t library_sum, uint16_t echo) {
  verify_run& r = run();
  // An empty or null block is ignored and does not count as unpaired.
  if (r.state != fw_verify_streaming || !r.checks_enabled || length <= 0 || !data) return;
  // The sum is kept modulo 256 and the XOR is over the same bytes. The bytes F0 20 01 give sum 11
  // and XOR D1, so as a first block the echo 0xD111 confirms it and also fits the running checksum
  // with the block included.
  uint8_t sum = 0, x = 0;
  for (int32_t i = 0; i < length; ++i) {
    sum = uint8_t(sum + data[i]);
    x ^= data[i];
  }
  // The library summed other bytes than these: the echo belongs to another block.
  if (library_sum != sum) {
    ++r.unpaired;
    return;
  }
  const uint8_t echoed_sum = uint8_t(echo & 0xFF);
  const uint8_t echoed_xor = uint8_t(echo >> 8);
  if (echoed_sum == sum) {
    ++r.confirmed;
  } else {
    ++r.mismatched;
    if (r.first_index < 0) {
      r.first_index = index;
      r.first_address = flash_address;
      r.first_sent = sum;
      r.first_answer = echoed_sum;
    }
  }
  const uint8_t updated = uint8_t(r.running_xor ^ x);
  ++r.tracked;
  if (r.agrees_after && echoed_xor != updated) r.agrees_after = false;
  // running_xor does not contain this block yet, which is what this reading expects, so the update
  // has to come after the test.
  if (r.agrees_before && echoed_xor != r.running_xor) r.agrees_before = false;
  r.running_xor = updated;
}

// Fixes the verdict: the state is no longer streaming, so answers that arrive later are ignored.
void fw_verify_settle() {
  verify_run& r = run();
  if (r.state == fw_verify_streaming) r.state = verdict_of(r);
}

// Only a proven mismatch forbids the install. An unverified image is let through, so a device that
// reports no checksums can still be updated.
bool fw_verify_commit_allowed() { return fw_verify_verdict() != fw_verify_mismatch; }

void fw_verify_finish() {
  fw_verify_settle();
  verify_run& r = run();
  // May be called more than once; a run gets one journal entry, and none is written when no run
  // was begun.
  if (r.journalled || r.state == fw_verify_none) return;
  r.journalled = true;
  fw_verification_journal("stream " + r.device_name + " " + r.file_name, fw_verify_verdict_text());
}

fw_verify_state fw_verify_verdict() { return verdict_of(run()); }

std::string fw_verify_verdict_text() {
  const verify_run& r = run();
  // While blocks still go out the text tells how far the device has confirmed them.
  switch (r.state == fw_verify_streaming ? fw_verify_streaming : verdict_of(r)) {
    case fw_verify_none:
      return "no firmware was streamed";
    case fw_verify_streaming:
      return "streaming - " + std::to_string(r.confirmed) + " of " + std::to_string(r.expected_blocks) +
             " blocks confirmed by the device so far";
    case fw_verify_verified:
      return "IMAGE VERIFIED before commit: the device returned the same checksum for every one of the " +
             std::to_string(r.confirmed) + " blocks of this image. " + running_checksum_sentence(r) + ".";
    // Blocks are counted from 1 in the text, so first_index 0 reads as block 1.
    case fw_verify_mismatch:
      return "IMAGE REFUSED - the device did NOT receive what we sent. " + std::to_string(r.mismatched) + " of " +
             std::to_string(r.confirmed + r.mismatched) + " compared blocks disagreed; first at block " +
             std::to_string(r.first_index + 1) + " (flash offset 0x" + hex_digits(r.first_address, 6) +
             "): sent checksum 0x" + hex_digits(uint32_t(r.first_sent), 2) + ", device answered 0x" +
             hex_digits(uint32_t(r.first_answer), 2) +
             ". The device was NOT told to install it and is still running its previous firmware - re-flash it.";
    case fw_verify_unverified:
      break;
  }
  // The reasons for an unverified image are ruled out one after another. At the last return some
  // blocks matched, none differed and at least one was unpaired.
  if (!r.checks_enabled)
    return "IMAGE UNVERIFIED - " + r.note +
           ". Nothing was checked; this is the behaviour that existed before verification, not a pass.";
  if (r.confirmed == 0 && r.mismatched > 0)
    return "IMAGE UNVERIFIED - this device never once returned a matching block checksum (" +
           std::to_string(r.mismatched) +
           " blocks), i.e. its firmware does not report one. Not a pass and not a failure: nothing could be checked.";
  if (r.confirmed == 0) return "IMAGE UNVERIFIED - no block could be compared.";
  // With nothing unpaired, the only reason left is that fewer blocks were confirmed than expected.
  if (r.unpaired == 0)
    return "IMAGE PARTLY VERIFIED - only " + std::to_string(r.confirmed) + " of the " +
           std::to_string(r.expected_blocks) +
           " blocks of this image were confirmed by the device (none disagreed). The rest was never compared, so the "
           "image as a whole is NOT claimed verified.";
  return "IMAGE PARTLY VERIFIED - " + std::to_string(r.confirmed) + " blocks agreed and none disagreed, but " +
         std::to_string(r.unpaired) +
         " block(s) could not be paired with a device answer, so the image as a whole is NOT claimed verified.";
}

std::string fw_verify_short_text() {
  const verify_run& r = run();
  // Empty while blocks still go out, although verdict_of could already judge the counts.
  if (r.state == fw_verify_streaming) return {};
  switch (verdict_of(r)) {
    case fw_verify_verified:
      return "image VERIFIED (all " + std::to_string(r.confirmed) + " blocks)";
    case fw_verify_mismatch:
      return "IMAGE MISMATCH - COMMIT REFUSED";
    case fw_verify_unverified:
      // The fraction appears only when it says something: 40 of 100 is shown, while a full count
      // with an unpaired block gets the plain text.
      if (r.confirmed >= 1 && r.confirmed < r.expected_blocks)
        return "image UNVERIFIED (" + std::to_string(r.confirmed) + "/" + std::to_string(r.expected_blocks) +
               " blocks confirmed)";
      return "image UNVERIFIED";
    default:
      return {};
  }
}

// ---- Restart watch ----

void fw_confirm_arm(trobot_vodudoduz_parameters* device, bool committed, bool multi_device_run,
                    const std::string& image_name, const std::string& device_name) {
  // The old watch is wiped before the device is tested, so a null device leaves the watch idle and
  // still uses up the stated version and the table permission.
  confirm_watch& w = watch();
  w.state = fw_confirm_idle;
  w.banner.clear();
  w.short_text.clear();
  w.cpu_id.clear();
  w.device_name.clear();
  w.before = version3{};
  w.expected = w.stated;
  w.source = w.stated.set ? "stated" : "";
  w.stated = version3{};
  // The setting and the permission are both needed; the table itself is not read until decide.
  w.table_usable = gparams().fw_expect_from_table && w.table_allowed;
  w.from_table = false;
  w.table_allowed = false;
  // A stated version takes precedence over the one in the image name.
  if (!w.expected.set && !image_name.empty()) {
    if (auto v = version_from_file_name(image_name)) {
      w.expected = {true, v->major, v->minor, v->build};
      w.source = "from the image name " + image_name;
    }
  }
  if (!device) return;
  // An identifier never read shows as all zeros: nothing to recognise the device by.
  if (device->rows.cpu_id) w.cpu_id = device->rows.cpu_id->cpu_id_text();
  if (w.cpu_id == "000000") w.cpu_id.clear();
  w.device_name = std::string(trim_below_33(device_name));
  // Falls back from the given name to the display name and then to a plain word, so no text is
  // left without a name.
  if (w.device_name.empty()) w.device_name = device_display_name(device);
  if (w.device_name.empty()) w.device_name = "device";
  // Copied now, because the version read after the restart replaces these numbers in the device
  // record.
  if (device->version_known) w.before = {true, device->firmware_major, device->firmware_minor, device->firmware_build};
  w.committed = committed;
  w.multi = multi_device_run;
  w.flash_time = now_local_days();
  w.flash_tick = tick_ms();
  w.reread_tick = 0;
  w.rereads = 0;
  w.deadline_tick = w.flash_tick + uint64_t(kFwConfirmWindowS) * 1000;
  w.verdict_tick = 0;
  w.corrected = false;
  w.phase = -1;
  fw_verification_journal("watch armed " + w.device_name,
                          "cpu id to watch for = \"" + w.cpu_id + "\"  (window " + std::to_string(kFwConfirmWindowS) +
                              " s, committed=" + (committed ? "True" : "False") + ")");
  // From here on fw_confirm_tick acts on the watch.
  w.state = fw_confirm_waiting;
  w.short_text = committed ? "confirming..." : "checking the device survived...";
  w.banner = "WAITING FOR " + w.device_name +
             " TO RESTART - the version will be read back from the device; nothing is confirmed until it is";
}

// All waiting is measured here, so it must be called regularly. Only idle and confirmed stop the
// search; after a failed or missing answer it goes on, which lets a late version read correct the
// verdict.
void fw_confirm_tick() {
  confirm_watch& w = watch();
  if (w.state == fw_confirm_confirmed) {
    // A confirmed verdict stays for 60 s and then clears itself.
    if (w.verdict_tick != 0 && tick_ms() > w.verdict_tick + 60000) fw_confirm_clear();
    return;
  }
  if (w.state == fw_confirm_idle) return;
  trobot_vodudoduz_parameters* d = find_watched_device();
  int32_t phase = 1;
  if (d) {
    // A version read before the flash proves nothing about the new image, so only an answer time
    // later than flash_time reaches phase 4.
    if (!d->version_known || d->last_version_answer <= 0) phase = 2;
    else if (d->last_version_answer > w.flash_time) phase = 4;
    else phase = 3;
  }
  // Only a change of phase is journalled, not every tick.
  if (phase != w.phase) {
    w.phase = phase;
    fw_verification_journal("watch " + w.device_name, phase_text(phase, w.cpu_id));
  }
  // Phases 2 and 3 imply that a device was found, so the pointer is valid here.
  if (phase == 2 || phase == 3) reread(*d);
  if (phase == 4) {
    // A fresh read is judged even after the deadline has passed.
    decide(*d);
  } else if (w.state == fw_confirm_waiting && tick_ms() > w.deadline_tick) {
    time_out_verdict();
  }
}

fw_confirm_state_value fw_confirm_current_state() { return watch().state; }
std::string fw_confirm_banner() { return watch().banner; }
std::string fw_confirm_short_text() { return watch().short_text; }

void fw_confirm_clear() {
  confirm_watch& w = watch();
  // The id and the versions stay in the record, but idle keeps fw_confirm_tick from using them.
  w.state = fw_confirm_idle;
  w.banner.clear();
  w.short_text.clear();
  w.corrected = false;
}

void fw_confirm_clear_if_confirmed() {
  if (watch().state == fw_confirm_confirmed) fw_confirm_clear();
}

void fw_confirm_clear_if_failed() {
  const fw_confirm_state_value s = watch().state;
  // A waiting or confirmed watch is left alone. Clearing one of these three also ends the search,
  // so a later answer no longer corrects it.
  if (s == fw_confirm_failed || s == fw_confirm_no_answer || s == fw_confirm_not_confirmed) fw_confirm_clear();
}

// Holds until the next arming takes it over or fw_expect_clear drops it.
void fw_expect_state(int32_t major, int32_t minor, int32_t build) { watch().stated = {true, major, minor, build}; }
void fw_expect_clear() { watch().stated = version3{}; }
std::string fw_expect_text() {
  const version3& s = watch().stated;
  return s.set ? version_of(s) : std::string();
}
void fw_expect_allow_table(bool allowed) { watch().table_allowed = allowed; }

std::string version_text_or_unknown(int32_t major, int32_t minor, int32_t build) {
  // Tested before the casts below, since -1 as uint8_t would turn into version 255.
  if (major < 0) return "?";
  return firmware_version_text(uint8_t(major), uint8_t(minor), build);
}

void fw_verification_journal(const std::string& text1, const std::string& text2) {
  log_event("firmware verification", text1 + ": " + text2);
}

// Goes further than fw_confirm_clear: the verification run, a stated version and the table
// permission are dropped as well.
void fw_verification_reset() {
  run() = verify_run{};
  watch() = confirm_watch{};
}

}  // namespace vz
