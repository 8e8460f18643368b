// Read-only reports of the radio state, so that a script can check what the radio commands
// did: one device's main radio block as the program holds it, the profile and channel of
// every present device, and the modem's own list of the devices it routes.
#include <cstdio>
#include <exception>

#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_files.h"
#include "automation/commands/command_families.h"
#include "automation/commands/command_text.h"
#include "automation/commands/radio_channel.h"
#include "automation/commands/status_report.h"
#include "base/device_helpers/device_type_helpers.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/async_items.h"

namespace vz {

namespace {

// A missing row prints as "?" instead of being skipped, so each report line keeps all its keys and
// a script can find them by name. The same holds for int_row, code_of and text_of.
template <class Row>
std::string fixed_row(const Row* row, int decimals) {
  return row ? fixed_text(row->value(), decimals) : "?";
}
template <class Row>
std::string int_row(const Row* row) {
  return row ? std::to_string(row->value()) : "?";
}
std::string code_of(const tvodudoduz_parameter_enum* row) { return row ? std::to_string(row->code()) : "?"; }
// Unlike the helpers around it, this one has no "?": a missing row gives false, exactly as a row
// that is switched off does.
std::string on_of(const tvodudoduz_parameter_enabling* row) { return true_false(row && row->is_enabled()); }
std::string text_of(const tvodudoduz_parameter* row) { return row ? row->value_text() : "?"; }

// Formats what is already in memory and requests nothing from the device. The registers_read flag
// goes into the first line but does not hold the values back, so the reader has to weigh them by
// was_read. Without a row set that first line is the whole report.
std::vector<std::string> radioregs_lines(const trobot_vodudoduz_parameters& d, const std::string& name) {
  const tradio_settings_set& set = d.radio_block;
  const tradio_set_rows* r = set.rows.get();
  std::vector<std::string> lines{"OK radioregs " + name + ": was_read=" + true_false(set.registers_read)};
  if (!r) return lines;
  // The chip number indexes freq_if, deviation and chanbw below, so a value outside 0..2 is
  // replaced by 0 before use. A chip() of 5, for example, reads element 0 of each array.
  const int chip = r->chip() >= 0 && r->chip() < 3 ? r->chip() : 0;
  const tvodudoduz_parameter_frequency_offset* offset =
      chip == chip_cc1101 ? r->offset_cc1101 : r->offset_cc1200_cc1120;
  lines.push_back("channel_index=" + (r->channel ? std::to_string(r->channel->index) : "?") +
                  " channr=" + (r->channel ? std::to_string(r->channel->raw) : "?"));
  // The profile comes from the device's own parameter rows, while the other values of this report
  // come from the row set of the radio block.
  lines.push_back("base_freq=" + fixed_row(r->fbase, 3) + " profile=" + code_of(d.rows.radio_profile));
  lines.push_back("modulation=" + (r->modulation ? std::to_string(r->modulation->index) : "?") +
                  " tx_power=" + (r->patable ? std::to_string(r->patable->reg) : "?") +
                  " tx_power2=" + int_row(r->tx_power_dbm));
  lines.push_back("chan_spacing=" + fixed_row(r->chan_spacing, 3));
  lines.push_back("if_cc1200=" + int_row(r->freq_if[chip]) + " offset=" + fixed_row(offset, 2) +
                  " deviation=" + fixed_row(r->deviation[chip], 3) + " bandwidth=" + fixed_row(r->chanbw[chip], 3) +
                  " cca=" + (r->cca_mode ? std::to_string(r->cca_mode->value()) : "?"));
  lines.push_back("dc_block=" + on_of(r->dc_blocking) + " manchester=" + on_of(r->manchester) +
                  " whitening=" + on_of(r->whitening) + " fec=" + on_of(r->fec));
  return lines;
}

// The command word itself is words[0], so "radioregs 12" gives addr 12 from words[1]. With no
// second word addr stays -1, which stands for device0, and the header then says "modem" instead of
// "adr 12".
void cmd_radioregs(const std::string& raw) {
  const auto words = split_single_blanks(trim_command_text(raw));
  const int addr = words.size() > 1 ? int_or(words[1], -1) : -1;
  trobots_list* list = robots_list();
  if (!list) return write_command_result("ERROR radioregs: no device list");
  trobot_vodudoduz_parameters* d = nullptr;
  if (addr == -1) {
    d = list->device0();
  } else {
    list->for_each_device([&](trobot_vodudoduz_parameters& x) {
      // The walk goes on after a match, so the !d test is what keeps the first device found at
      // that address. device0 is left out here because it is reached through -1 only.
      if (!d && &x != list->device0() && radio_address_of(x) == addr) d = &x;
    });
  }
  if (!d) return write_command_result("ERROR radioregs: device not found");
  write_command_result_lines(radioregs_lines(*d, addr == -1 ? "modem" : "adr " + std::to_string(addr)));
}

// The texts are in code order, not in order of speed: code 2 is "500 kbps", 3 is "400 kbps" and 4
// is "200 kbps". A code outside 0..4 is shown as a number, for example "unknown id 7".
std::string radioinfo_kbps_text(int code) {
  static const char* const texts[] = {"38 kbps", "100 kbps", "500 kbps", "400 kbps", "200 kbps"};
  return code >= 0 && code < 5 ? texts[code] : "unknown id " + std::to_string(code);
}

// The code is printed beside its text, as in "1 (100 kbps)". A missing row is taken as code -1 and
// so prints "-1 (unknown id -1)".
std::string profile_text(const tvodudoduz_parameter_enum* row) {
  const int code = row ? row->code() : -1;
  return std::to_string(code) + " (" + radioinfo_kbps_text(code) + ")";
}

std::vector<std::string> radioinfo_lines() {
  std::vector<std::string> lines{"RADIOINFO"};
  trobots_list* list = robots_list();
  if (!list) {
    lines.push_back("robots_list is nil - vodudoduz not ready");
    return lines;
  }
  auto channel_of = [](const tradio_settings_set& set) {
    // Both the row set and its channel row may be absent, so both are tested before the raw
    // channel number is read.
    return set.rows && set.rows->channel ? std::to_string(set.rows->channel->raw) : std::string("?");
  };
  auto carrier_of = [](const tradio_settings_set& set) {
    return set.rows ? text_of(set.rows->fcarrier) : std::string("?");
  };
  if (trobot_vodudoduz_parameters* d0 = list->device0())
    lines.push_back("modem   prof=" + profile_text(d0->rows.radio_profile) + "  ch=" + channel_of(d0->radio_block) +
                    "  f=" + carrier_of(d0->radio_block) + "  [USB-live]");
  list->for_each_device([&](trobot_vodudoduz_parameters& d) {
    // device0 already has its line above. Of the others, a device is listed if it is awake or
    // marked as sleeping; the rest are passed over.
    if (&d == list->device0() || !(d.is_awake() || d.sleeping)) return;
    const std::string link = device_link_state_text(d);
    std::string line = "dev " + std::to_string(radio_address_of(d)) + "  link=" + link;
    // Both branches print the same row; only the label differs. "prof=" is used while the link
    // state is "ok", and "cached=" warns that the device is not confirming the value at present.
    line += link == "ok" ? "  prof=" + profile_text(d.rows.radio_profile)
                         : "  cached=" + profile_text(d.rows.radio_profile) + " - not confirmed by the device now";
    line += "  ch=" + channel_of(d.radio_block) + " f=" + carrier_of(d.radio_block);
    const tradio_settings_set& tx = d.radio_tx_block;
    // The separate transmit block is reported for IMU variants only, and only once its rows exist.
    // Its profile is taken from radio_profile_stream, not from the radio_profile row used above.
    if (tx.rows && device_is_imu_variant(d.type_code, d.variant)) {
      // With valid registers the channel, carrier and profile are given as values. Otherwise the
      // line names the read policy and marks the channel as cached, and the carrier is left out.
      if (tx.regs_valid())
        line += "  tx: ch=" + channel_of(tx) + " f=" + carrier_of(tx) + " prof=" + code_of(d.rows.radio_profile_stream);
      else
        line += "  tx: not read (TX block under the " + tx_radio_block_policy_text() +
                " read policy since start; cached ch=" + channel_of(tx) + " prof=" + code_of(d.rows.radio_profile_stream) +
                ")";
      line += " read=" + tx.read_state_text() + " blocked=" + (tx.blocked ? "TRUE" : "FALSE");
    }
    lines.push_back(line);
  });
  return lines;
}

void cmd_radioinfo(const std::string&) {
  std::vector<std::string> lines;
  try {
    lines = radioinfo_lines();
  } catch (...) {
    // What was gathered until then is written.
  }
  if (lines.empty()) lines.push_back("RADIOINFO");
  write_command_result_lines(lines);
}

// The one command here that performs a read for its answer; the other two print what the program
// holds. A read that returns false and one that throws get different words, ERROR and EXCEPTION,
// so a script can tell them apart.
void cmd_routed(const std::string&) {
  trobots_list* list = robots_list();
  if (!list || !list->device0()) return write_command_result("ERROR routed: no devices");
  routed_devices_list2 routed{};
  try {
    if (!read_routed_list(routed))
      return write_command_result("ERROR routed: the modem did not answer the routed-devices read");
  } catch (const std::exception& e) {
    return write_command_result(std::string("EXCEPTION routed: ") + e.what());
  }
  std::vector<std::string> lines{"ROUTED n=" + std::to_string(routed.count)};
  // The count comes with the answer while the array has a fixed size, so the loop stops at
  // whichever is smaller. The header prints the count as received, so n can be larger than the
  // number of lines below it.
  for (int i = 0; i < routed.count && i < TESSARO_ROUTED_LIST_ENTRIES; ++i) {
    const routed_device_entry2& e = routed.entries[i];
    char line[160];
    // The version is made of bytes 1, 2 and 4; byte 3 is left out of it because it supplies the
    // type and the dup and sleeping marks. The flags are at least two hex digits, so 10 prints as
    // $0a.
    std::snprintf(line, sizeof(line), "  adr=%d  fw=%d.%d.%d opt=%d  type=%d  flags=$%2.2x  dup=%s  sleeping=%s",
                  e.byte0, e.byte1, e.byte2, e.byte4, e.byte5, e.byte3_low, e.byte6, true_false(e.byte3_bit6 != 0),
                  true_false(e.byte3_bit7 != 0));
    lines.push_back(line);
  }
  write_command_result_lines(lines);
}

}  // namespace

void add_radio_report_commands(command_dispatcher& d) {
  d.set_handler("radioregs", cmd_radioregs);
  d.set_handler("radioinfo", cmd_radioinfo);
  d.set_handler("routed", cmd_routed);
}

}  // namespace vz
