#include "devices/blocks/identification.h"

#include <algorithm>
#include <vector>

#include "base/device_helpers/device_type_helpers.h"
#include "base/settings/global_params.h"
#include "devices/blocks/main_modem_guard.h"
#include "devices/blocks/network_blocks.h"
#include "devices/links/device_events.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/robots_list.h"
#include "devices/requests/async_items.h"
#include "base/util/mono_clock.h"

namespace vz {

namespace {

bool all_zero(const uint8_t* p, size_t n) {
  return std::all_of(p, p + n, [](uint8_t b) { return b == 0; });
}

// Address-by-CPU: a unit that merely claims an address is admitted (its box checked and
// the devices mask rewritten) while the rule is on, as it is unless the operator turned it
// off. With the rule off the operator still learns of the new unit from the journal, and
// decides about the box.
void address_by_cpu_rule(trobot_vodudoduz_parameters& d, bool changed, bool had_id, const std::string& old_text) {
  if (!changed || !had_id || d.radio_address == 0 || is_ext_unit(&d)) return;
  if (!d.use_checkbox || d.use_checkbox->checked) return;
  if (!gparams().address_by_cpu) {
    journal("ADDRESS-BY-CPU: address " + std::to_string(d.radio_address) + " now answered by CPU " +
            uid_short_hex(d.cpu_id.data()) + " (was " + old_text +
            ") - not admitted: automatic admission is off, the device stays disabled");
    return;
  }
  d.set_use_checked(true);
  journal("ADDRESS-BY-CPU: address " + std::to_string(d.radio_address) + " now answered by CPU " +
          uid_short_hex(d.cpu_id.data()) + " (was " + old_text +
          ") - the old unit's disabled state is not inherited; device-enabled mask written");
  if (d.owner && d.owner->device0()) write_devices_submaps_mask(*d.owner->device0());
}

bool journal_milestone(int32_t count) {
  return count == 1 || count == 10 || count == 100 || count == 1000 || count == 10000;
}

// A unit on a port of its own answers for the first time: the journal names it with the
// version it reported and what its identification cost.
void journal_first_identification(trobot_vodudoduz_parameters_ext& unit) {
  unit.first_identified_at = mono_now();
  journal("IDENT " + device_port_text(&unit) + ": named \"" + display_name_of(unit) +
          "\" type=" + std::to_string(unit.type_code) + " usecase=" + std::to_string(unit.variant) + " raw " +
          firmware_version_text(unit.firmware_major, unit.firmware_minor, unit.firmware_build) + " shown " +
          firmware_version_status_text(unit) + " (asked=" + std::to_string(unit.ident_asked) +
          " failed=" + std::to_string(unit.ident_failed) + ")");
}

// A unit on a port whose identification answers with another CPU id than before. One such
// answer may be a stray (an answer meant for another request that came late on a busy
// line), so the unit changes identity only when the next identification agrees; until then
// the record stays as it was.
struct unconfirmed_identity {
  const trobot_vodudoduz_parameters* record;
  std::array<uint8_t, 12> cpu_id;
};

std::vector<unconfirmed_identity>& unconfirmed_identities() {
  static std::vector<unconfirmed_identity> pending;
  return pending;
}

bool is_port_unit(trobot_vodudoduz_parameters& d) {
  return d.is_device0() || dynamic_cast<trobot_vodudoduz_parameters_ext_usb*>(&d) != nullptr;
}

// True when the answer may change the record now; false when it waits for a second one.
bool identity_change_confirmed(trobot_vodudoduz_parameters& d, const std::array<uint8_t, 12>& answered) {
  auto& pending = unconfirmed_identities();
  const auto it = std::find_if(pending.begin(), pending.end(),
                               [&](const unconfirmed_identity& u) { return u.record == &d; });
  const bool had_id = !all_zero(d.cpu_id.data(), d.cpu_id.size());
  // A record made anew at a forgotten one's place has no id yet: the entry goes with it.
  if (!had_id || d.stale_mark || answered == d.cpu_id || !is_port_unit(d)) {
    if (it != pending.end()) pending.erase(it);
    return true;
  }
  if (it != pending.end() && it->cpu_id == answered) {
    pending.erase(it);
    return true;
  }
  if (it != pending.end()) it->cpu_id = answered;
  else pending.push_back({&d, answered});
  journal("IDENTITY UNCONFIRMED " + device_port_text(&d) + ": cpu " + uid_short_hex(d.cpu_id.data()) +
          " answered as cpu " + uid_short_hex(answered.data()) +
          " - kept until a second identification agrees");
  return false;
}

}  // namespace

void version_read_failed(trobot_vodudoduz_parameters& d) {
  auto* unit = dynamic_cast<trobot_vodudoduz_parameters_ext_usb*>(&d);
  if (!unit || unit->firmware_major != 0) return;
  ++unit->ident_failed;
  if (!journal_milestone(unit->ident_failed)) return;
  journal("IDENT " + device_port_text(unit) + ": identification read NOT answered (failed=" +
          std::to_string(unit->ident_failed) + " of asked=" + std::to_string(unit->ident_asked) + ")");
}

short_cpu_id short_id_of(const std::array<uint8_t, 12>& cpu_id) { return {cpu_id[0], cpu_id[2], cpu_id[4]}; }

bool short_id_of_text(std::string_view text, short_cpu_id& out) {
  if (text.size() != 6) return false;
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  short_cpu_id id{};
  for (size_t pair = 0; pair < 3; ++pair) {
    const int hi = digit(text[2 * pair]), lo = digit(text[2 * pair + 1]);
    if (hi < 0 || lo < 0) return false;
    id[2 - pair] = uint8_t(hi * 16 + lo);
  }
  out = id;
  return true;
}

bool apply_version_answer(trobot_vodudoduz_parameters& d, const versions_and_id& a) {
  std::array<uint8_t, 12> answered{};
  std::copy(std::begin(a.cpu_id), std::end(a.cpu_id), answered.begin());
  if (!identity_change_confirmed(d, answered)) return false;
  d.stale_mark = false;
  d.demo_mark = false;
  const bool had_id = !all_zero(d.cpu_id.data(), d.cpu_id.size());
  const std::string old_text = uid_short_hex(d.cpu_id.data());
  const bool changed = answered != d.cpu_id;
  // Another unit answers at the address: what waits to be written was edited for the one
  // before. It is not written to the newcomer, and the operator is told so.
  if (changed && had_id) d.drop_pending_block_writes();
  d.cpu_id = answered;
  if (d.rows.cpu_id) {
    d.rows.cpu_id->cpu_id = answered;
    d.rows.cpu_id->clear_no_data();
  }
  address_by_cpu_rule(d, changed, had_id, old_text);

  trobot_vodudoduz_parameters::version_answer identity;
  identity.fw_major = a.fw_major;
  identity.fw_minor = a.fw_minor;
  identity.fw_build = a.fw_build;
  identity.type_code = a.device_type;
  identity.hw_code = a.hw_code & 0xFF;
  identity.hw_variant = a.hw_variant;
  identity.embedded_reported = true;
  identity.embedded_major = a.sbc_fw_major;
  identity.embedded_minor = a.sbc_fw_minor;
  identity.embedded_build = a.sbc_fw_build;
  auto* unit = dynamic_cast<trobot_vodudoduz_parameters_ext*>(&d);
  const bool first_identification = unit && d.firmware_major == 0;
  // The read reports no sleeping state of its own: the routed list's stands. The read
  // admits no unit either: the use box is the operator's, or the rule's above.
  d.apply_version_answer(identity, d.sleeping, false, true);
  d.version_requested_answered = true;
  if (first_identification) journal_first_identification(*unit);
  // The main-modem guard follows the unit on the main port (others are left alone there).
  identity_changed_on_main_port(d);
  // Another unit now answers on the address: what was read of the old one is no longer
  // the device's, so its blocks are read again before any of them is written.
  if (changed && had_id) {
    d.mark_identification_unread();
    d.version_requested_answered = true;
  }
  device_links().rows->refresh_caption(d);
  // An open test bench shows the selected unit by its identity: one whose identity comes
  // after the bench opened (or changes) is shown then, not left as an unknown unit.
  if (changed) device_events().refresh_test_benches.notify(false);
  // A unit in its bootloader has no blocks to read.
  if (a.hw_code & 0x10) d.mark_identification_read();
  return changed;
}

std::string unit_letter(const trobot_vodudoduz_parameters& d, const short_cpu_id& s) {
  std::vector<short_cpu_id> units;
  for (const auto& u : d.other_units)
    if (!all_zero(u.data(), u.size())) units.push_back(u);
  const short_cpu_id own = short_id_of(d.cpu_id);
  if (std::find(units.begin(), units.end(), own) == units.end()) units.push_back(own);
  const auto below = std::count_if(units.begin(), units.end(), [&](const short_cpu_id& u) { return u != s && u < s; });
  return std::string(1, char('a' + below));
}

std::string revision_letter(const trobot_vodudoduz_parameters& d) {
  const short_cpu_id own = short_id_of(d.cpu_id);
  if (all_zero(own.data(), own.size())) return {};
  return unit_letter(d, own);
}

}  // namespace vz
