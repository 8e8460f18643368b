// Two units on one radio address: one of them put to sleep by its CPU id, and the RHU given
// an address no other active unit holds.
#include <cctype>

#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_files.h"
#include "automation/commands/command_families.h"
#include "automation/commands/command_notices.h"
#include "automation/commands/command_text.h"
#include "automation/commands/radio_channel.h"
#include "automation/commands/status_report.h"
#include "automation/journal/events_journal.h"
#include "base/settings/global_params.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/address_dialogs.h"
#include "devices/blocks/identification.h"
#include "devices/blocks/network_blocks.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

namespace vz {

namespace {

void cmd_cpusleep(const std::string& raw) {
  const std::string rest = text_after_first_blank(raw);
  const size_t blank = rest.find(' ');
  if (blank == std::string::npos) return write_command_result("ERROR cpusleep: usage: cpusleep <addr> <cpu6hex>");
  const int addr = int_or(rest.substr(0, blank), -1);
  std::string cpu = trim_command_text(rest.substr(blank + 1));
  for (char& c : cpu) c = char(std::toupper(static_cast<unsigned char>(c)));
  // An address beyond one byte would reach another unit once cut to the command's byte.
  if (addr <= 0 || addr > 254 || cpu.size() != 6) return write_command_result("ERROR cpusleep: bad args");
  // The text is the one status and the device bar show; the units compare it as their id.
  short_cpu_id unit{};
  if (!short_id_of_text(cpu, unit)) return write_command_result("ERROR cpusleep: cpu id is not 6 hex digits: " + cpu);
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  if (!d0) return write_command_result("ERROR cpusleep: no modem");
  const std::string a = std::to_string(addr);
  events_journal_add("CPUSLEEP: unit cpu " + cpu + " on addr " + a + " (DIRECT)");
  send_cpu_gated_command(*d0, uint8_t(addr), unit, kCpuGatedSleep, 0);
  write_command_result("OK cpusleep (DIRECT): only the unit with CPU " + cpu + " on addr " + a +
                       " goes to sleep - the other unit(s) stay awake");
}

void cmd_rhuaddr(const std::string& raw) {
  const int addr = int_or(text_after_first_blank(raw), -1);
  if (addr < 2 || addr > 254) return write_command_result("ERROR rhuaddr: usage rhuaddr <2..254>");
  trobot_vodudoduz_parameters* rhu = port_rhu();
  if (!rhu || !rhu->rows.device_address) return write_command_result("ERROR rhuaddr: no RHU");
  trobot_vodudoduz_parameters* holder = nullptr;
  if (trobots_list* list = robots_list())
    list->for_each_device([&](trobot_vodudoduz_parameters& d) {
      if (!holder && &d != rhu && d.active && radio_address_of(d) == addr) holder = &d;
    });
  const std::string a = std::to_string(addr);
  if (holder) return write_command_result("ERROR rhuaddr: address " + a + " belongs to " + device_display_name(holder));
  const std::string cpu = device_cpu_text(*rhu);
  events_journal_add("RHUADDR: RHU " + cpu + " address " + std::to_string(radio_address_of(*rhu)) + " -> " + a);
  rhu->rows.device_address->set_value(addr);
  rhu->rows.device_address->set_modified_as(true, false);
  mark_radio_block_for_write(*rhu, rhu->radio_block);
  write_command_result("OK rhuaddr: queued " + a + " for the RHU (cpu " + cpu +
                       ") - read it back with \"status\" in ~15 s");
}

struct duplicate_state {
  std::string computed;
  double computed_since = 0;  // mono seconds
  std::string reported;
};
duplicate_state& duplicates() {
  static duplicate_state s;
  return s;
}

bool takes_part(const trobot_vodudoduz_parameters& d) {
  return d.active && (!is_ext_unit(&d) || d.radio_block.registers_read);
}

bool is_local(const trobot_vodudoduz_parameters& d) { return d.is_device0() || is_ext_usb_unit(&d); }

bool cpu_id_read(const trobot_vodudoduz_parameters& d) {
  for (uint8_t byte : d.cpu_id)
    if (byte != 0) return true;
  return false;
}

// One unit seen twice: by its CPU id, or reached both by radio and over its own port. Two
// ids that were both read settle it; while one of the records has not read its id yet (a
// unit on its own port answers its version later than the radio record), only the ways
// the unit is reached and its model can tell.
bool same_unit(const trobot_vodudoduz_parameters& a, const trobot_vodudoduz_parameters& b) {
  const bool a_read = cpu_id_read(a), b_read = cpu_id_read(b);
  if (a_read && b_read) return a.cpu_id == b.cpu_id;
  if (is_local(a) == is_local(b)) return false;
  const trobot_vodudoduz_parameters& local = is_local(a) ? a : b;
  return !device_is_plain_modem(local) && device_button_caption(a) == device_button_caption(b);
}

std::string duplicates_text() {
  std::vector<trobot_vodudoduz_parameters*> taking;
  if (trobots_list* list = robots_list())
    list->for_each_device([&](trobot_vodudoduz_parameters& d) {
      if (takes_part(d)) taking.push_back(&d);
    });
  std::string text;
  for (size_t i = 0; i < taking.size(); ++i)
    for (size_t j = i + 1; j < taking.size(); ++j) {
      const trobot_vodudoduz_parameters& a = *taking[i];
      const trobot_vodudoduz_parameters& b = *taking[j];
      const int address = radio_address_of(a);
      if (address != radio_address_of(b) || same_unit(a, b)) continue;
      const std::string ca = device_button_caption(a), cb = device_button_caption(b);
      text += ca != cb ? ca + " and " + cb + " share address " + std::to_string(address) + "; "
                       : ca + " " + std::to_string(address) + "; ";
    }
  return text;
}

}  // namespace

void duplicate_address_check() {
  duplicate_state& s = duplicates();
  const double now = mono_now();
  std::string text = duplicates_text();
  if (text != s.computed) {
    s.computed = text;
    s.computed_since = now;
  }
  // A new set of duplicates is told only once it held for the confirmation time.
  if (!text.empty() && now - s.computed_since < gparams().dup_address_confirm_sec) text = s.reported;
  if (text != s.reported) {
    s.reported = text;
    events_journal_add("DUPLICATE ADDRESS: " + (text.empty() ? std::string("none any more") : text));
  }
  command_notices_link()->show_notice(!text.empty(), notice_slot::duplicate_address,
                                      "Two devices on one address: " + text, 5, kNoticeRed);
}

void duplicate_address_reset() { duplicates() = {}; }

void add_address_guard_commands(command_dispatcher& d) {
  d.set_handler("cpusleep", cmd_cpusleep);
  d.set_handler("rhuaddr", cmd_rhuaddr);
}

}  // namespace vz
