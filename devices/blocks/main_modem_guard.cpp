/*
 * Remembers which units have answered on the main port and decides from that whether writes may go
 * out. Identification answers enter through identity_changed_on_main_port, and the checks before a
 * write read the shared state it leaves. Two identities are tracked apart: the accepted main
 * modem, which can be replaced after a long absence, and the unit chosen on the port, against
 * which a foreign unit is recognised. accept_foreign_unit brings the two together.
 */
#include "devices/blocks/main_modem_guard.h"

#include "base/device_helpers/device_type_helpers.h"
#include "base/logs/events_log.h"
#include "base/settings/global_params.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/network_gates.h"
#include "devices/links/device_links.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

namespace vz {

namespace {

constexpr int kNotifySeconds = 30;
constexpr uint32_t kNotifyRed = 0x0000FF;
constexpr size_t kMaxText = 255;

std::string clipped(std::string text) {
  if (text.size() > kMaxText) text.resize(kMaxText);
  return text;
}

// The unit's short CPU-id text when it is a valid one, else empty.
std::string valid_cpu_text(const trobot_vodudoduz_parameters& d) {
  // A text that is not a valid id becomes empty, which the callers treat as not known yet and not
  // as a different unit.
  std::string text = netgate::cpu_text(d);
  return is_cpu_id_text(text) ? text : std::string();
}

bool modem_not_rhu(uint8_t type, uint8_t variant) {
  return device_type_is_modem(type) && !hw_variant_is_rhu(variant);
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

main_modem_guard_state& main_modem_guard() {
  static main_modem_guard_state state;
  return state;
}

void reset_main_modem_guard() { main_modem_guard() = main_modem_guard_state{}; }

// Works on device 0. Besides adopting or replacing the main modem it renews the time the modem was
// last seen, so the absence is measured between calls.
bool check_main_modem_changed() {
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d = list ? list->device0() : nullptr;
  if (!d || d->type_code == 0 || d->type_code == 255) return false;
  if (!device_type_is_modem(d->type_code) || hw_variant_is_rhu(d->variant)) return false;
  main_modem_guard_state& g = main_modem_guard();
  const double now = mono_now();
  const std::string t = valid_cpu_text(*d);
  if (!g.main_modem_cpu.empty() && !t.empty() && t != g.main_modem_cpu) {
    const int32_t rebind = gparams().main_modem_rebind_s;
    const double absent = g.main_modem_seen > 0 ? now - g.main_modem_seen : 0;
    const bool confirmed = g.port_cpu == t && modem_not_rhu(g.port_type, g.port_variant);
    // A rebind time of zero or less turns the replacement off. The absence must be longer than the
    // limit: with 60, a modem gone for 60 s is kept and one gone for 61 s can be replaced. While
    // another valid id answers, main_modem_seen is not renewed, so the absence keeps growing.
    if (rebind <= 0 || g.main_modem_seen <= 0 || absent <= rebind || !confirmed) return false;
    journal("MAIN MODEM CHANGED: " + g.main_modem_cpu + " -> " + t + " (previous modem absent " +
            std::to_string(int64_t(absent)) + " s > main_modem_rebind_s=" + std::to_string(rebind) + " s)");
    g.main_modem_cpu = t;
    g.main_modem_seen = now;
    return true;
  }
  if (!g.main_modem_cpu.empty()) {
    // Reached when the id matches or when no valid id is known at the moment; both renew the time.
    g.main_modem_seen = now;
  } else if (!t.empty() && t == g.port_cpu && modem_not_rhu(g.port_type, g.port_variant)) {
    // The first main modem is taken only when its id is also the one last identified on the port.
    g.main_modem_cpu = t;
    g.main_modem_seen = now;
  }
  return true;
}

// The order matters: a stale unit is refused before its variant is trusted, and an allowed RHU
// passes without having a CPU id.
bool bound_unit_check(const trobot_vodudoduz_parameters* unit, bool allow_rhu, std::string& reason) {
  reason.clear();
  if (!unit) {
    reason = "no unit is bound";
    return false;
  }
  if (unit->stale_mark) {
    reason = "the bound unit has not reported its cpu id since the port changed";
    return false;
  }
  if (hw_variant_is_rhu(unit->variant)) {
    if (allow_rhu) return true;
    reason = "the bound unit is an RHU, not the main modem";
    return false;
  }
  const std::string text = valid_cpu_text(*unit);
  const main_modem_guard_state& g = main_modem_guard();
  if (!text.empty()) {
    // Until a main modem is known, a unit with a valid id passes.
    if (g.main_modem_cpu.empty() || hex_digits_equal(text, g.main_modem_cpu)) return true;
    reason = "the bound unit " + text + " is not the main modem " + g.main_modem_cpu;
    return false;
  }
  reason = "the bound unit has not reported its cpu id yet";
  return false;
}

bool router_write_refused(const trobot_vodudoduz_parameters* unit, bool notify) {
  std::string reason;
  // The notify argument is also passed as allow_rhu, so an RHU is accepted with notify set and
  // refused without it.
  if (bound_unit_check(unit, notify, reason)) return false;
  main_modem_guard_state& g = main_modem_guard();
  g.last_refusal = clipped(reason);
  // Only the log is limited to changes of reason; the map notice appears at each refusal that has
  // notify set.
  if (g.last_refusal != g.last_logged_refusal) {
    g.last_logged_refusal = g.last_refusal;
    log_event("ROUTER WRITE REFUSED", g.last_refusal);
  }
  if (notify) device_links().map_view->left_panel_message("Not written to the modem: " + reason, kNotifySeconds,
                                                          kNotifyRed);
  return true;
}

void identity_changed_on_main_port(trobot_vodudoduz_parameters& record) {
  // Only the unit on the main port has its identity kept here.
  trobots_list* list = robots_list();
  if (list && list->device0() != &record) return;
  main_modem_guard_state& g = main_modem_guard();
  const std::string t = valid_cpu_text(record);
  // Needs two valid ids that differ, so the first answer after forget_main_port_identity is no
  // change. It must run before port_cpu is overwritten at the end.
  if (list && !g.port_cpu.empty() && !t.empty() && g.port_cpu != t) {
    journal("IDENTITY CHANGED on the main port: cpu " + g.port_cpu + " -> " + t + " (type " +
            std::to_string(record.type_code) + " usecase " + std::to_string(record.variant) +
            ") - router / map / zones are read again");
    record.router_read = false;
    record.router_read_cpu.clear();
    record.mask_read = false;
    record.mask_read_cpu.clear();
  }
  if (list && !t.empty()) {
    // One valid identification uses up the mark; an answer without a valid id leaves it set for
    // the next.
    const bool reopened = g.port_reopened;
    g.port_reopened = false;
    // With A chosen, B is followed if the port was not reopened, but becomes foreign if it was.
    // Once a foreign unit is known, a third one replaces it as foreign and is not followed.
    if (g.chosen_port_cpu.empty() || (!reopened && g.foreign_cpu.empty() && t != g.chosen_port_cpu)) {
      // The first unit under the operator's choice, or one the open port changed to by
      // itself: it is followed as before.
      g.chosen_port_cpu = t;
      g.chosen_port_type = record.type_code;
    } else if (t == g.chosen_port_cpu) {
      if (!g.foreign_cpu.empty()) {
        log_event("MAIN PORT", "cpu " + t + " answers again on the port - writes go through again");
        g.foreign_cpu.clear();
        g.last_foreign_refusal.clear();
      }
    } else if (t != g.foreign_cpu) {
      g.foreign_cpu = t;
      g.foreign_type = record.type_code;
      g.last_foreign_refusal.clear();
      log_event("MAIN PORT", foreign_unit_text() + " - nothing is written until the operator takes it");
      // The foreign fields are already set, so the hook may build the text or accept the unit.
      if (foreign_unit_hook()) foreign_unit_hook()();
    }
  }
  // Also stored when empty, which makes the next valid id count as a first one.
  g.port_cpu = t;
  g.port_type = record.type_code;
  g.port_variant = record.variant;
}

void forget_main_port_identity() {
  main_modem_guard_state& g = main_modem_guard();
  g.port_cpu.clear();
  g.port_type = 0;
  g.port_variant = 0;
}

void main_port_reopened() { main_modem_guard().port_reopened = true; }

// Clearing the chosen id is enough to make the next valid unit the chosen one, even if the port
// was reopened.
void main_port_chosen() {
  main_modem_guard_state& g = main_modem_guard();
  g.chosen_port_cpu.clear();
  g.chosen_port_type = 0;
  g.foreign_cpu.clear();
  g.last_foreign_refusal.clear();
}

bool foreign_unit_on_main_port() { return !main_modem_guard().foreign_cpu.empty(); }

void accept_foreign_unit() {
  main_modem_guard_state& g = main_modem_guard();
  if (g.foreign_cpu.empty()) return;
  journal("MAIN MODEM TAKEN by the operator: " + g.chosen_port_cpu + " -> " + g.foreign_cpu);
  // The chosen fields are overwritten here, so the journal line naming the old unit has to come
  // first.
  g.chosen_port_cpu = g.foreign_cpu;
  g.chosen_port_type = g.foreign_type;
  // Setting the main modem directly spares the operator the absence check_main_modem_changed would
  // ask for.
  g.main_modem_cpu = g.foreign_cpu;
  g.main_modem_seen = mono_now();
  g.foreign_cpu.clear();
  g.last_foreign_refusal.clear();
}

std::string foreign_unit_text() {
  const main_modem_guard_state& g = main_modem_guard();
  if (g.foreign_cpu.empty()) return {};
  return "A different modem answers on the port: CPU id " + g.foreign_cpu + ", type " +
         std::to_string(g.foreign_type) + " (it was CPU id " + g.chosen_port_cpu + ", type " +
         std::to_string(g.chosen_port_type) + ")";
}

std::function<void()>& foreign_unit_hook() {
  static std::function<void()> hook;
  return hook;
}

bool write_refused_for_foreign_unit(const std::string& what) {
  main_modem_guard_state& g = main_modem_guard();
  if (g.foreign_cpu.empty()) return false;
  // Told once per unit while the notice stands; told again once it has run out.
  const double now = mono_now();
  // A notice given at 100 s is not repeated for the same unit until 130 s. The write is refused
  // either way.
  if (g.last_foreign_refusal != g.foreign_cpu || now - g.last_foreign_refusal_at >= kNotifySeconds) {
    g.last_foreign_refusal = g.foreign_cpu;
    g.last_foreign_refusal_at = now;
    log_event("WRITE REFUSED", what + ": " + foreign_unit_text());
    device_links().map_view->left_panel_message(
        "Not written: a different modem (CPU id " + g.foreign_cpu + ") answers on the port; nothing is written "
        "until you take it",
        kNotifySeconds, kNotifyRed);
  }
  return true;
}

bool check_block_cpu_before_write(const trobot_vodudoduz_parameters& record, const std::string& block,
                                  const std::string& read_cpu) {
  const std::string now_cpu = netgate::cpu_text(record);
  const main_modem_guard_state& g = main_modem_guard();
  // An empty id is refused even if the block was also read with an empty one.
  bool ok = !now_cpu.empty() && now_cpu == read_cpu;
  if (ok && netgate::is_device0_record(record) && !g.main_modem_cpu.empty()) ok = g.main_modem_cpu == now_cpu;
  if (ok) return true;
  journal("WRITE REFUSED: " + block + " - read from cpu " + quoted(read_cpu) + ", the unit now is cpu " +
          quoted(now_cpu) + ", the main modem cpu " + quoted(g.main_modem_cpu) + " - the block is read again");
  return false;
}

void set_tx_radio_block_policy(bool automatic, bool persist, const std::string& source) {
  gparams().radio_tx_auto_read = automatic;
  if (persist) save_global_params();
  // Comes after the new policy is stored, so that the records decide by it.
  if (trobots_list* list = robots_list()) list->read_tx_blocks_once();
  journal("TX-RADIO BLOCK POLICY: " + tx_radio_block_policy_text() + " (set by " + source +
          ", persisted=" + (persist ? "True" : "False") + ")" +
          " - manual = the stream block of a dual-radio rovik is read only when its" +
          " parameter group is expanded; auto = always read (the auto-block after failures stays)");
}

}  // namespace vz
