// The RHU and view-plane commands: how the program takes the RHU's data, whether the
// modem's fixes are passed to it, its processing mode and post-processing parameters
// (written and read back, so an answer says what the RHU holds), and the map's view plane.
#include <QAction>

#include "app/shell/main_menu.h"
#include "app/shell/main_window.h"
#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_files.h"
#include "automation/commands/command_devices.h"
#include "automation/commands/command_families.h"
#include "automation/commands/command_hooks.h"
#include "base/settings/global_params.h"
#include "devices/blocks/block_operations.h"
#include "devices/blocks/rhu_pp_params.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "diagnostics/imu/rhu_exchange.h"
#include "live/stream/radio_relay.h"

namespace vz {

namespace {

void answer(const std::string& text) { write_command_result(text); }

// The argument of a word the dispatcher takes by its first characters: the line from the
// given position on, trimmed.
std::string tail_from(const std::string& raw, size_t position) {
  // The position is the length of the command word, 7 for "rhufeed": "rhufeed 1" gives "1", and so
  // does "rhufeed1", as no blank is required. The size test turns a bare word into an empty
  // argument, and also guards substr, which throws for a position past the end.
  return raw.size() > position ? trim_command_text(std::string_view(raw).substr(position)) : std::string();
}

// Looks through the device list on each call and keeps no pointer between commands. The first RHU
// on an extra USB port wins; without a list or a match the result is null.
trobot_vodudoduz_parameters* find_usb_rhu() {
  trobots_list* list = robots_list();
  if (!list) return nullptr;
  trobot_vodudoduz_parameters* found = nullptr;
  list->for_each_device([&](trobot_vodudoduz_parameters& d) {
    if (!found && is_ext_usb_unit(&d) && device_is_rhu(&d)) found = &d;
  });
  return found;
}

void cmd_rhustream(const std::string& raw) {
  const command_rest r = split_at_first_blank(raw);
  const std::string arg = r.has_blank ? lower_ascii(r.rest) : std::string("status");
  global_params& g = gparams();
  // Reads the settings by reference at the moment it is called, so the same helper shows the
  // values before a change and after it.
  auto pair = [&] {
    return std::string("rhu_state_poll=") + (g.rhu_state_poll ? "1" : "0") +
           " rhu_fusion_to_map=" + (g.rhu_fusion_to_map ? "1" : "0");
  };
  if (arg == "status" || arg.empty()) {
    answer("OK rhustream: " + pair() + " (on = poll 0 + draw 1; off = poll 1 + draw 0)");
    return;
  }
  if (arg != "on" && arg != "off") {
    answer("ERROR rhustream: usage: rhustream on|off|status");
    return;
  }
  const bool on = arg == "on";
  const bool old_poll = g.rhu_state_poll, old_draw = g.rhu_fusion_to_map;
  // The two settings are set as opposites: on means no state poll and the fusion drawn on the map,
  // off means the reverse.
  g.rhu_state_poll = !on;
  g.rhu_fusion_to_map = on;
  if (!write_settings_now()) {
    // If the settings could not be written, the old pair is put back, so the running program does
    // not go on with values that would be gone after a restart.
    g.rhu_state_poll = old_poll, g.rhu_fusion_to_map = old_draw;
    answer(settings_not_written("rhustream"));
    return;
  }
  // The menu tick is brought in line with the settings just stored. The window, its menu and the
  // item may each be absent, and the command succeeds without them.
  if (Tmainform* form = main_form())
    if (tmain_menu* menu = form->mainmenu())
      if (QAction* item = menu->item("rhu_stream_item")) item->setChecked(g.rhu_fusion_without_state_poll());
  command_journal("RHUSTREAM " + arg + ": " + pair() + " (persisted)");
  answer("OK rhustream " + arg + ": " + pair() +
         " - persisted to global_params.ini; the RHU gate opens 5 s after its port goes silent");
}

// Only "0" and "1" change the feed. No argument, or any other text, changes nothing and just
// reports the present state.
void cmd_rhufeed(const std::string& raw) {
  const std::string arg = lower_ascii(tail_from(raw, 7));
  if (arg == "0") relay().rhu_feed_set(false);
  if (arg == "1") relay().rhu_feed_set(true);
  answer("OK rhufeed: " + relay().rhu_feed_text());
}

// Prints byte 11 and bytes 20 to 47, 29 values in all, so the block must hold at least 48 bytes.
std::string block_text(const trobot_vodudoduz_parameters& rhu) {
  std::string t = "b11=" + std::to_string(rhu.rhu_pp_block[11]);
  for (int i = 20; i <= 47; ++i) t += " b" + std::to_string(i) + "=" + std::to_string(rhu.rhu_pp_block[size_t(i)]);
  return t;
}

// The RHU and its blocks read afresh into its rows, or the refusal answered.
trobot_vodudoduz_parameters* read_rhu(const std::string& word) {
  trobot_vodudoduz_parameters* rhu = find_usb_rhu();
  if (!rhu) {
    answer("ERROR " + word + ": no RHU on an extra USB port");
    return nullptr;
  }
  // The rows are refreshed before either command edits one, so a write that changes one value
  // starts from what the RHU holds now and not from an older copy.
  if (!refresh_rhu_pp_rows(*rhu)) {
    answer("ERROR " + word + ": the RHU did not answer the 0x1120 read");
    return nullptr;
  }
  return rhu;
}

// The RHU is read before the argument is checked, so a missing or silent RHU is reported ahead of
// a bad value.
void cmd_rhumode(const std::string& raw) {
  const std::string arg = tail_from(raw, 7);
  trobot_vodudoduz_parameters* rhu = read_rhu("rhumode");
  if (!rhu) return;
  if (arg.empty()) {
    answer("OK rhumode: RHU " + block_text(*rhu) + " (255 = default: mode 5, or mode 2 on an older RHU)");
    return;
  }
  const auto mode = whole_number(arg);
  if (!mode || *mode < 0 || *mode > 5) {
    answer("ERROR rhumode: value 0..5 (5 = layers)");
    return;
  }
  // Copied before the write, because the block is looked at again afterwards. The journal keeps it
  // as the way back: going from 2 to 5 logs "return = rhumode 2".
  const int old = rhu->rhu_pp_block[11];
  command_journal("RHUMODE: byte11 " + std::to_string(old) + " -> " + std::to_string(*mode) +
                  " (return = rhumode " + std::to_string(old) + ")");
  tvodudoduz_parameter* row = find_rhu_row(rhu->rhu_pp, "mode");
  // Preset for the case of a missing row: the condition below then stops at the null test and the
  // setter, which would give its own reason, is not called.
  std::string error = "no RHU row \"mode\"";
  if (!row || !rhu_row_set_value_text(row, std::to_string(*mode), error)) {
    answer("ERROR rhumode: " + error);
    return;
  }
  std::string report;
  const bool written = write_rhu_pp(*rhu, report);
  const int now = rhu->rhu_pp_block[11];
  // Confirmed only if the write reported success and byte 11 now equals the requested mode. If
  // either fails, the answer is "NOT applied" with the byte as it stands.
  if (written && now == *mode)
    answer("OK rhumode: confirmed b11=" + std::to_string(now) + " (read back from the RHU)");
  else
    answer("NOT applied: rhumode " + report + " b11=" + std::to_string(now));
}

void cmd_rhuparam(const std::string& raw) {
  const std::string arg = tail_from(raw, 8);
  trobot_vodudoduz_parameters* rhu = read_rhu("rhuparam");
  if (!rhu) return;
  if (arg.empty() || lower_ascii(arg) == "status") {
    const rhu_exchange_state& x = rhu_exchange();
    std::string text = "OK rhuparam: RHU mode " + std::to_string(rhu_rows_current_mode(rhu->rhu_pp)) +
                       "  block 0x1122: " + (x.block_1122_read ? "read" : "NOT read") + " (tries " +
                       std::to_string(x.block_1122_tries) + ")\r\n";
    for (const tvodudoduz_parameter* row : rhu->rhu_pp.rows) text += rhu_row_status_line(row) + "\r\n";
    answer(text);
    return;
  }
  // "rhuparam mode 5" splits into the key "mode" and the value "5". The value keeps the case it
  // was typed in, since only the comparison with "status" above uses a lower-cased copy.
  const command_rest kv = split_at_first_blank(arg);
  if (!kv.has_blank || kv.rest.empty()) {
    answer("ERROR rhuparam: usage rhuparam status | rhuparam <key> <value|default>");
    return;
  }
  tvodudoduz_parameter* row = find_rhu_row(rhu->rhu_pp, kv.word);
  if (!row) {
    answer("ERROR rhuparam: unknown key \"" + kv.word + "\" (rhuparam status lists them)");
    return;
  }
  std::string error;
  // A value the row refuses ends the command here, before anything is sent to the RHU.
  if (!rhu_row_set_value_text(row, kv.rest, error)) {
    answer("ERROR rhuparam " + kv.word + ": " + error);
    return;
  }
  std::string report;
  if (write_rhu_pp(*rhu, report))
    answer("OK rhuparam " + kv.word + ": " + report + " now " + rhu_row_status_line(row));
  else
    answer("NOT applied: rhuparam " + kv.word + ": " + report);
}

// Serves both ways: it names the current plane in the answers, and cmd_viewdir compares the
// argument with its words for 0..2 to find the plane wanted.
const char* plane_word(int plane) {
  switch (plane) {
    case 0: return "xy";
    case 1: return "yz";
    case 2: return "xz";
    default: return "other";
  }
}

void cmd_viewdir(const std::string& raw) {
  const std::string arg = lower_ascii(tail_from(raw, 7));
  const command_hooks& h = device_command_hooks();
  trobots_list* list = robots_list();
  // The plane stays empty without a hook, a device list or a device0, and all of these are
  // answered as "no map view".
  std::optional<int> plane = h.view_plane && list && list->device0() ? h.view_plane() : std::nullopt;
  if (!plane || !h.click_view_plane) {
    answer("ERROR viewdir: no map view");
    return;
  }
  if (arg.empty()) {
    answer(std::string("OK viewdir: ") + plane_word(*plane));
    return;
  }
  int wanted = -1;
  // Only 0..2 are tried, so the word "other" cannot be asked for.
  for (int p = 0; p < 3; ++p)
    if (arg == plane_word(p)) wanted = p;
  if (wanted < 0) {
    answer("ERROR viewdir: xy | yz | xz");
    return;
  }
  // The plane is changed by clicks and read back after each one. If the clicks step 0, 1, 2, going
  // from 0 to 2 takes two; already being on the wanted plane takes none. The limit of four ends
  // the loop when the view does not follow, and an empty read-back ends it at once.
  for (int clicks = 0; clicks < 4 && plane && *plane != wanted; ++clicks) {
    h.click_view_plane();
    plane = h.view_plane();
  }
  if (plane && *plane == wanted)
    answer(std::string("OK viewdir: confirmed ") + plane_word(wanted) + " (read back)");
  else
    answer("NOT applied: viewdir " + arg + " - the plane is " + plane_word(plane.value_or(-1)));
}

}  // namespace

void add_rhu_commands(command_dispatcher& d) {
  d.set_handler("rhustream", cmd_rhustream);
  d.set_handler("rhufeed", cmd_rhufeed);
  d.set_handler("rhumode", cmd_rhumode);
  d.set_handler("rhuparam", cmd_rhuparam);
  d.set_handler("viewdir", cmd_viewdir);
}

}  // namespace vz
