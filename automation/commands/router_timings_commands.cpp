// The router-timings command: the bound modem's six router-timing settings read from its
// default-settings template, and one of them changed there and sent to the modem alone as
// the masked router-timings portion.
#include <filesystem>

#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_files.h"
#include "automation/commands/command_devices.h"
#include "automation/commands/command_families.h"
#include "automation/commands/router_timings.h"
#include "automation/commands/status_report.h"
#include "base/device_helpers/device_type_helpers.h"
#include "base/util/data_folders.h"
#include "devices/blocks/network_blocks.h"
#include "devices/defaults/defaults_settings.h"
#include "devices/defaults/defaults_unit.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "tessaro.h"

namespace vz {

namespace {

// Compared with ">", so this is the last version refused: 8636 does not get the portion, 8637
// does.
constexpr int32_t kPortion17Version = 8636;    // 8.63.7 and newer take the portion and its tail
// Also the last version refused: 8640 is the first to get the second tail. As it is above the
// other limit, a modem with the second tail takes the portion as well.
constexpr int32_t kSecondTailVersion = 8639;   // 8.64.0 and newer take the second tail
constexpr uint8_t kMiscDefaultExtMasked = 250;
// Written by hand for the usage texts; it has to follow the command keys of the table in
// router_timings.cpp.
constexpr const char* kKeyList =
    "ext_rq_us_delay_ms, exchange_timeout_ms_500k, lost_retry_max, wake_burst_tr_keep, sleep_cmd_us_pause_ms, "
    "ah_tr_guard";

void answer(const std::string& text) { write_command_result(text); }

// Adds the slash only when the folder lacks one. An empty folder gives the bare file name, which
// then refers to the working directory.
std::string template_path() {
  std::string folder = defaults_folder();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + kRouterTimingsTemplate;
}

// Each entry begins with a blank, so the text can follow a word directly, as in the journal line,
// or be trimmed first, as in the OK answer. "(absent)" marks a value whose key the loader did not
// see.
std::string key_summary(const trobot_vodudoduz_parameters& d0) {
  std::string out;
  for (int i = 0; i < kRouterTimingKeys; ++i) {
    bool seen = false;
    const int32_t v = router_timing_value(d0, i, seen);
    out += std::string(" ") + router_timing_keys(i).command_key + "=" + std::to_string(v) + (seen ? "" : "(absent)");
  }
  return out;
}

// Reloads the defaults first, so the listed values are those the files hold now; without a
// defaults file they are whatever the device record already held. What the modem itself runs with
// is told only by the readback line at the end.
void modemtimings_status(trobot_vodudoduz_parameters& d0, bool portion17, bool tail2) {
  bool found = false;
  const std::string defaults = defaults_template_name(d0, found);
  if (found) load_defaults_file(&d0, defaults, true);
  std::vector<std::string> lines;
  lines.push_back("OK modemtimings status: modem " + name_of(d0) + " " + device_version_text(d0) +
                  " portion17=" + true_false(portion17) + " tail=" + true_false(portion17) +
                  " tail2=" + true_false(tail2) +
                  " (sent only to a modem >= 8.63.7 - the first of our line proven to parse the portion with its "
                  "6-byte tail; version by the one decoder device_version_cardinal_ext)");
  lines.push_back("  template: " + template_path() +
                  (found ? " (loaded as " + std::filesystem::path(defaults).filename().string() + ")"
                         : std::string(" (NO defaults file found for this modem)")));
  // Without the include line the template's values never reach the loaded defaults, so the list
  // below would mislead without this warning.
  if (found && !defaults_file_includes_template(defaults)) lines.push_back("  !! NOT INCLUDED: " + include_missing_text(defaults));
  for (int i = 0; i < kRouterTimingKeys; ++i) {
    const router_timing_key& k = router_timing_keys(i);
    bool seen = false;
    const int32_t v = router_timing_value(d0, i, seen);
    lines.push_back(std::string("  ") + k.command_key + " = " + std::to_string(v) +
                    (seen ? "" : " (key absent in the template - the modem keeps its built-in default)") + "   [" +
                    k.template_key + ", " + std::to_string(k.min) + ".." + std::to_string(k.max) + "]  \"" +
                    k.caption + "\"" + options_as_lines(k.options));
  }
  lines.push_back("  " + modemtimings_readback_text());
  std::string text;
  // CR LF stands between lines and not after the last, since the whole report is given as one
  // answer.
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
  answer(text);
}

// Checks in the order arguments, modem version, connection, files, so that every refusal before
// the rewrite can truthfully say nothing changed. Then come four steps that depend on each other:
// rewrite the template, reload the defaults, make sure the key was seen, send the portion.
void cmd_modemtimings(const std::string& raw) {
  // Armed before anything is checked, so even a status call or a mistyped key arms it for the rest
  // of the run.
  arm_portion17_hook();
  const command_rest r = split_at_first_blank(raw);
  // A bare "modemtimings" means status. The rest is lowered because router_timing_index compares
  // exactly, so keys may be typed in either case.
  const std::string arg = r.has_blank ? lower_ascii(r.rest) : std::string("status");
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  if (!d0) {
    answer("ERROR modemtimings: no modem object");
    return;
  }
  if (!device_type_is_modem_or_tarnex(d0->type_code)) {
    answer("ERROR modemtimings: device 0 is not a modem (type " + std::to_string(d0->type_code) + ")");
    return;
  }
  const int32_t version = d0->firmware_version_number();
  const bool portion17 = version > kPortion17Version;
  const bool tail2 = version > kSecondTailVersion;
  if (arg == "status" || arg.empty()) {
    modemtimings_status(*d0, portion17, tail2);
    return;
  }
  // "lost_retry_max 3" gives the word "lost_retry_max" and the rest "3"; a key without a value
  // ends in the usage answer.
  const command_rest kv = split_at_first_blank(arg);
  if (!kv.has_blank || kv.rest.empty()) {
    answer(std::string("ERROR modemtimings: usage: modemtimings status | modemtimings <key> <value>; keys: ") + kKeyList);
    return;
  }
  const std::string& key = kv.word;
  const int index = router_timing_index(key);
  if (index < 0) {
    answer("ERROR modemtimings: unknown key \"" + key + "\"; keys: " + kKeyList);
    return;
  }
  const router_timing_key& k = router_timing_keys(index);
  const auto value = whole_number(kv.rest);
  // Text that is not a number and a number out of range get the same answer, with the range and
  // the options. For wake_burst_tr_keep 2 passes and 3 is refused.
  if (!value || *value < k.min || *value > k.max) {
    answer("ERROR modemtimings " + key + ": value \"" + kv.rest + "\" is not " + std::to_string(k.min) + ".." +
           std::to_string(k.max) + "; options:" + options_as_lines(k.options));
    return;
  }
  const std::string modem = name_of(*d0) + " " + device_version_text(*d0);
  if (!portion17) {
    answer("ERROR modemtimings: the modem " + modem +
           " is below 8.63.7 - the portion is not sent to it (an older modem would apply nothing of the tail and "
           "this write would be a silent no-op). Nothing changed.");
    return;
  }
  // Index 4 and 5 are the keys that router_timing_value takes from the second tail.
  if (index >= 4 && !tail2) {
    answer("ERROR modemtimings " + key + ": the modem " + modem +
           " is below 8.64.0 - it has no second tail (this key would be sent to nobody). Nothing changed.");
    return;
  }
  if (!robot_port_opened()) {
    answer("ERROR modemtimings: the modem port is not open. Nothing changed.");
    return;
  }
  // Tested before the rewrite, because a send that is dropped unnoticed would leave the template
  // with a value the modem never got.
  if (!d0->init_confirmed() || !get_modem_version_available()) {
    answer("ERROR modemtimings: the modem is not initialised yet (write_misc_command would drop the write "
           "silently). Nothing changed.");
    return;
  }
  bool found = false;
  const std::string defaults = defaults_template_name(*d0, found);
  if (!found) {
    answer("ERROR modemtimings " + key +
           ": no defaults file found for the modem (find_defaults_file) - nothing changed, nothing sent");
    return;
  }
  // Also has to come before the rewrite: a template that is not included could be changed without
  // the reload ever seeing the new value.
  if (!defaults_file_includes_template(defaults)) {
    answer("ERROR modemtimings " + key + ": " + include_missing_text(defaults) + ". Nothing changed, nothing sent.");
    return;
  }
  std::string message;
  template_change change;
  if (!template_rewrite_key(template_path(), k.template_key, std::to_string(*value), message, &change)) {
    answer("ERROR modemtimings " + key + ": the template was not changed - " + message);
    return;
  }
  // A failure past the rewrite puts the template back (and the modem's rows with it), so
  // a failed command leaves every file as it found it.
  auto refuse = [&](const std::string& text) {
    // The undo comes before the reload; the other way round the device record would take the
    // changed value from the template once more. If the undo fails, the answer says so, as the
    // template then still holds the new line.
    const bool undone = template_change_undo(change);
    load_defaults_file(d0, defaults, true);
    answer("ERROR modemtimings " + key + ": template " + message + text + " - nothing sent (" +
           (undone ? "the template is back as it was" : "the template could NOT be put back") +
           "; see _def_trace.txt)");
  };
  // Brings the rewritten line into the device record, from which the check below and both
  // summaries read.
  if (!load_defaults_file(d0, defaults, true))
    return refuse(", but the modem defaults could not be reloaded from " + defaults);
  bool seen = false;
  // Only seen matters here and the value is dropped. A clear bit means the loaded defaults do not
  // carry the key, so sending would change nothing on the modem.
  router_timing_value(*d0, index, seen);
  if (!seen)
    return refuse(", the defaults reloaded from " + defaults + ", but the loader does NOT see the key " +
                  k.template_key + " (mask bit clear) - the portion would be a no-op on the modem");
  const std::vector<uint8_t> payload(200, 0);
  // The last step that can fail and be undone. From here the template keeps the new value, and OK
  // means the portion was queued, not that the modem applied it; on_portion17_done journals the
  // outcome.
  if (!send_misc_command(*d0, kMiscDefaultExtMasked, payload.data(), payload.size(), 0))
    return refuse(", the defaults reloaded, but the modem did not take the portion request");
  // Taken after the reload, so it shows the new value along with the other five as they now stand
  // in the defaults.
  const std::string summary = key_summary(*d0);
  const std::string name = name_of(*d0);
  const std::string kv_text = key + "=" + std::to_string(*value);
  command_journal("MODEMTIMINGS " + kv_text + " (headless): template " + message + "; portion 17 queued to " + name +
                  " with" + summary);
  answer("OK modemtimings " + kv_text + ": template " + message + "; the modem defaults reloaded (" +
         trim_command_text(summary) + ", tail_mask=" + std::to_string(router_timing_tail_mask(*d0)) +
         "); portion 17 (1 + 133 bytes: the 8.43.2 part + the tail, masked) queued to " + name +
         " as MISC_CMD_DEFAULT_EXT_MASKED - the result lands in the journal as \"MODEMTIMINGS PORTION 17 -> ... "
         "ok=\". The modem applies it at run time (its RAM copy) and saves it to flash with its next save (the "
         "radio portion of a full applydefaults). " +
         modemtimings_readback_text());
}

}  // namespace

void add_router_timings_commands(command_dispatcher& d) { d.set_handler("modemtimings", cmd_modemtimings); }

}  // namespace vz
