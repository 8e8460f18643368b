// Moving a radio to another channel or radio profile: the modem (an excursion to reach a
// device stranded elsewhere, answered with the command that returns it), the RHU's receive
// channel, one mobile beacon's stream channel, and the network-wide profile switch.
#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_files.h"
#include "automation/commands/command_families.h"
#include "automation/commands/command_text.h"
#include "automation/commands/radio_channel.h"
#include "automation/commands/status_report.h"
#include "automation/journal/events_journal.h"
#include "base/device_helpers/device_type_helpers.h"
#include "base/util/radio_change_log.h"
#include "devices/blocks/network_blocks.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

namespace vz {

namespace {

// Radio profile codes and their data rates, kbps.
constexpr int kProfileRates[] = {38, 100, 500, 400, 200};

// Turns a profile code into its rate, with -1 for a code outside the table, so an unknown current
// profile does not index past its end.
int rate_of_profile(int code) { return code >= 0 && code < 5 ? kProfileRates[code] : -1; }
// The inverse lookup: 500 is found at index 2, so the code is 2. A rate missing from the table
// gives -1, which cmd_setprofile answers as an unknown rate.
int profile_of_rate(int rate) {
  for (int code = 0; code < 5; ++code)
    if (kProfileRates[code] == rate) return code;
  return -1;
}

// An entry carries the code and the modem's system profile allows it.
bool row_offers_code(const tvodudoduz_parameter_enum& row, int code) {
  // codes and allowed run in parallel by index. An entry beyond the end of allowed counts as
  // permitted, so a row with no allowed flags offers every code it lists.
  for (size_t i = 0; i < row.codes.size(); ++i)
    if (row.codes[i] == code && (i >= row.allowed.size() || row.allowed[i])) return true;
  return false;
}

// Checks the channel, the modem and the band in that order, and only then lets
// modem_channel_switch journal and queue the write. A refusal leaves the channel row untouched.
void cmd_modemch(const std::string& raw) {
  const std::string arg = text_after_first_blank(raw);
  // The fallback -1 lies outside 0..255, so text that yields no number ends in the same error as a
  // number out of range.
  const int ch = int_or(arg, -1);
  if (ch < 0 || ch > 255) return write_command_result("ERROR modemch: bad channel \"" + arg + "\"");
  trobot_vodudoduz_parameters* d0 = active_modem();
  // The channel row is tested here although modem_channel_switch tests it again, because the band
  // refusal below reads its raw value.
  if (!d0 || !d0->radio_block.rows || !d0->radio_block.rows->channel)
    return write_command_result("ERROR modemch: the bound device is not an active modem");
  const band_verdict band = band_check(d0, ch);
  if (!band.ok) {
    events_journal_add("MODEMCH REFUSED: " + band.reason + " - the modem stays on channel " +
                       std::to_string(d0->radio_block.rows->channel->raw));
    return write_command_result("REFUSED modemch: " + band.reason + ". The modem stays where it was.");
  }
  const std::string f = fixed_text(band.frequency, 3);
  const int old = modem_channel_switch(ch, "excursion to call a device on another channel, " + f + " MHz");
  if (old < 0) return write_command_result("ERROR modemch: the bound device is not an active modem");
  // A band that passed can still carry a reason, namely that the system profile is unknown and
  // nothing was verified. It goes into the answer so that the operator sees the doubt.
  const std::string note = band.reason.empty() ? std::string() : "; " + band.reason;
  write_command_result("OK modemch: modem main channel " + std::to_string(old) + " -> " + std::to_string(ch) + " (" +
                       f + " MHz" + note + ") - write queued (USB); beacons on channel " + std::to_string(old) +
                       " cannot hear the modem until \"modemch " + std::to_string(old) + "\"");
}

// Changes the modem's profile row and sends it at once with send_misc_37, unlike the channel
// commands, which mark a radio block for a later write. Only the modem moves here; the whole
// network is moved by cmd_setprofile.
void cmd_modemprof(const std::string& raw) {
  const std::string arg = text_after_first_blank(raw);
  const int id = int_or(arg, -1);
  // The ids are the indexes of kProfileRates, so modemprof 2 selects the 500 kbps profile.
  if (id < 0 || id > 4) return write_command_result("ERROR modemprof: bad profile id \"" + arg + "\"");
  trobots_list* list = robots_list();
  if (!list || !list->device0()) return write_command_result("ERROR modemprof: no devices");
  trobot_vodudoduz_parameters* d0 = active_modem();
  if (!d0) return write_command_result("ERROR modemprof: the bound device is not an active modem");
  tvodudoduz_parameter_enum* row = d0->rows.radio_profile;
  // The command sends what the row holds: a code the row does not offer would leave the
  // row, and so the modem, where they are while the answer and the journal claim a move.
  if (!row || !row_offers_code(*row, id))
    return write_command_result("REFUSED modemprof: the modem offers no radio profile " + std::to_string(id) +
                                " - nothing was sent");
  // Taken before set_by_code replaces it, because the journal and the answer both name it as the
  // way back.
  const int old = row->code();
  events_journal_add("MODEMPROF: modem radio profile " + std::to_string(old) + " -> " + std::to_string(id) +
                     " (excursion to search a device on another profile; return = modemprof " + std::to_string(old) +
                     ")");
  // The row must be set before the send, which works from what the row holds.
  row->set_by_code(id);
  send_misc_37(*d0, false);
  write_command_result("OK modemprof: modem radio profile " + std::to_string(old) + " -> " + std::to_string(id) +
                       " - command queued (USB); beacons on profile " + std::to_string(old) +
                       " cannot hear the modem until \"modemprof " + std::to_string(old) + "\"");
}

void cmd_rhuch(const std::string& raw) {
  const std::string arg = text_after_first_blank(raw);
  const int ch = int_or(arg, -1);
  if (ch < 0 || ch > 255) return write_command_result("ERROR rhuch: bad channel \"" + arg + "\"");
  trobot_vodudoduz_parameters* rhu = nullptr;
  if (trobots_list* list = robots_list())
    list->for_each_device([&](trobot_vodudoduz_parameters& d) {
      // The walk over the list cannot be broken off from inside the callback, so the test on rhu
      // keeps the first match and ignores later ones.
      if (!rhu && d.active && device_is_rhu(&d)) rhu = &d;
    });
  if (!rhu) return write_command_result("ERROR rhuch: no active RHU in the device list");
  if (!rhu->radio_block.rows || !rhu->radio_block.rows->channel)
    return write_command_result("ERROR rhuch: RHU has no main radio block");
  tvodudoduz_parameter_channel& row = *rhu->radio_block.rows->channel;
  // Kept as text before set_channel overwrites the row; the journal, the answer and the return
  // command all quote it.
  const std::string old = std::to_string(row.raw);
  const std::string name = device_display_name(rhu);
  events_journal_add("RHUCH: " + name + " main (receive) channel " + old + " -> " + std::to_string(ch) +
                     " (return = rhuch " + old + ")");
  row.set_channel(ch);
  mark_radio_block_for_write(*rhu, rhu->radio_block);
  write_command_result("OK rhuch: " + name + " receive channel " + old + " -> " + std::to_string(ch) +
                       " - write queued (USB); return = \"rhuch " + old + "\"");
}

// Both conditions are needed: the TX block must have a channel row, and the device must be an IMU
// variant. cmd_streamch dereferences the TX rows without a further test and relies on this.
bool has_stream_block(const trobot_vodudoduz_parameters& d) {
  return d.radio_tx_block.rows && d.radio_tx_block.rows->channel && device_is_imu_variant(d.type_code, d.variant);
}

// With an address alone this reports the channels; with an address and a channel it queues a write
// of the stream block. "streamch 12 40" splits at the first blank into address 12 and channel 40.
void cmd_streamch(const std::string& raw) {
  const std::string rest = text_after_first_blank(raw);
  const size_t blank = rest.find(' ');
  // With no blank found, substr takes the whole text as the address, and the channel text below
  // stays empty, which selects the report.
  const std::string addr_text = trim_command_text(rest.substr(0, blank));
  const std::string ch_text = blank == std::string::npos ? std::string() : trim_command_text(rest.substr(blank + 1));
  const int addr = int_or(addr_text, -1);
  if (addr < 1 || addr > 254) return write_command_result("ERROR streamch: bad address \"" + addr_text + "\"");
  trobot_vodudoduz_parameters* d = find_active_device(addr);
  const std::string a = std::to_string(addr);
  if (!d) return write_command_result("ERROR streamch: no ACTIVE device at address " + a);
  if (!has_stream_block(*d)) return write_command_result("ERROR streamch: device " + a + " has no stream (TX) radio block");
  tradio_settings_set& tx = d->radio_tx_block;
  const std::string name = device_display_name(d);
  const std::string cur = std::to_string(tx.rows->channel->raw);
  // The main channel is for the report only, so a device without that row shows a question mark
  // instead of failing the command.
  const std::string main =
      d->radio_block.rows && d->radio_block.rows->channel ? std::to_string(d->radio_block.rows->channel->raw) : "?";
  const std::string policy = tx_radio_block_policy_text();
  if (ch_text.empty()) {
    // Without valid registers the channel in the row is merely a cached value. The answer then
    // says NOT READ and names the read policy instead of presenting it as measured.
    if (tx.regs_valid())
      return write_command_result("OK streamch: " + name + " stream channel=" + cur + " main channel=" + main);
    return write_command_result("OK streamch: " + name + " stream channel=NOT READ (TX block under the " + policy +
                                " read policy since start; cached value " + cur + ") main channel=" + main);
  }
  const int ch = int_or(ch_text, -1);
  if (ch < 0 || ch > 255) return write_command_result("ERROR streamch: bad channel \"" + ch_text + "\"");
  events_journal_add("STREAMCH: " + name + " stream channel " + cur + " -> " + std::to_string(ch) +
                     " (return = streamch " + a + " " + cur + ")");
  const bool auto_policy = tx_radio_block_policy_auto();
  // The write goes on if the block's registers are valid, or if the policy is automatic and the
  // block is not blocked. Otherwise it is refused, because the block is written as a whole and its
  // other fields would go out with values that were not read from the device.
  if (!((!tx.blocked && auto_policy) || tx.regs_valid()))
    return write_command_result("NOT applied streamch: " + name +
                                " - its stream (TX) radio block was never read (manual read policy), a write of "
                                "unmeasured values is refused; the rovik stays on its channel");
  tx.rows->channel->set_channel(ch);
  mark_radio_block_for_write(*d, tx);
  const std::string head = "OK streamch: " + name + " stream channel " + cur + " -> " + std::to_string(ch) +
                           " - stream radio block write queued (radio); ";
  const std::string back = "return = \"streamch " + a + " " + cur + "\"";
  // The write is queued in this case too, but the device's new value will not be read back, so the
  // answer must not suggest that a confirmation will follow.
  if (!auto_policy || tx.blocked)
    return write_command_result(head + "read-back is blocked under the manual policy - not confirmable; " + back);
  write_command_result(head + back);
}

// Only checks and arms: the switch itself is carried out later by whatever is plugged into
// profile_switch_target. The argument is a rate, not a profile id, so "setprofile 100" arms id 1.
void cmd_setprofile(const std::string& raw) {
  const std::string arg = text_after_first_blank(raw);
  const int rate = int_or(arg, -1);
  const int id = profile_of_rate(rate);
  if (id < 0) return write_command_result("ERROR setprofile: unknown rate \"" + arg + "\" (use 38|100|200|400|500)");
  trobots_list* list = robots_list();
  if (!list || !profile_switch_target()) return write_command_result("ERROR setprofile: vodudoduz not ready");
  std::string refusal;
  list->for_each_device([&](trobot_vodudoduz_parameters& d) {
    // A return here moves on to the next device, so a refusal once set makes the rest of the walk
    // idle and the first obstacle is the one reported. Device 0 is exempt because the modem
    // follows last, and a unit neither awake nor sleeping does not hold up the switch.
    if (!refusal.empty() || &d == list->device0() || !(d.is_awake() || d.sleeping)) return;
    const std::string adr = std::to_string(radio_address_of(d));
    // Sleep is tested before the link state so that the answer names the real obstacle and its
    // cure, waking the device.
    if (d.sleeping) {
      refusal = "ERROR setprofile: dev " + adr +
                " is SLEEPING - it would be stranded on the old profile (the switch skips sleepers, the modem moves "
                "anyway). Wake everything first (\"wake\").";
      return;
    }
    const std::string state = device_link_state_text(d);
    if (state != "ok")
      refusal = "ERROR setprofile: dev " + adr + " link=" + state +
                " - it could miss the switch command. All listed devices must be link=ok.";
  });
  // One unfit device stops the whole operation before anything is logged or armed, so a refusal
  // leaves the network as it was.
  if (!refusal.empty()) return write_command_result(refusal);
  trobot_vodudoduz_parameters* d0 = list->device0();
  const int cur = d0 && d0->rows.radio_profile ? d0->rows.radio_profile->code() : -1;
  radio_change_log_note("setprofile " + std::to_string(rate) + " ARMED (profile id " + std::to_string(id) +
                            "). Current modem profile id=" + std::to_string(cur) +
                            ". REVERSE of this whole operation: setprofile " + std::to_string(rate_of_profile(cur)) +
                            " (beacons first, modem last - the switch loop enforces the order both ways)",
                        "API");
  // Flushed before arming, so that the way back is already handed to the log when the first beacon
  // moves.
  radio_change_log_flush();
  profile_switch_target()->arm_profile_switch(id);
  events_journal_add("setprofile " + std::to_string(rate) + " armed (id=" + std::to_string(id) +
                     "): beacons first, modem last, defaults updated by the switch itself");
  write_command_result_lines({"OK setprofile " + std::to_string(rate) + " kbps ARMED (profile id " +
                                  std::to_string(id) + ").",
                              "Order enforced by the main loop: all awake beacons first (their stored default changes "
                              "too), modem LAST after settling.",
                              "Beacons will vanish from the list until the modem follows - this is normal.",
                              "Verify with: radioinfo (expect every line at the new rate), then status + tracking."});
}

}  // namespace

void add_radio_channel_commands(command_dispatcher& d) {
  d.set_handler("modemch", cmd_modemch);
  d.set_handler("modemprof", cmd_modemprof);
  d.set_handler("rhuch", cmd_rhuch);
  d.set_handler("streamch", cmd_streamch);
  d.set_handler("setprofile", cmd_setprofile);
}

}  // namespace vz
