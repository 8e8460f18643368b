// The modem's router parameter bits a script may change (Advanced NIA mode, the update-rate
// boost), the supervisor that confirms an advnia change from the next read of the block, the
// one that keeps Advanced NIA mode on where it must always be on, and the two that keep the
// RHU's rows in step with the modem.
#include "automation/commands/router_commands.h"

#include <string>

#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_file_unit.h"
#include "automation/command_file/command_files.h"
#include "automation/commands/command_families.h"
#include "automation/commands/command_notices.h"
#include "automation/commands/command_text.h"
#include "automation/commands/radio_channel.h"
#include "automation/journal/events_journal.h"
#include "base/queue/async_queue_db.h"
#include "base/settings/global_params.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/block_operations.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/network_gates.h"
#include "devices/params/identity_rows.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/block_requests.h"
#include "firmware/fw_start.h"
#include "live/stream/fix_rate.h"
#include "live/stream/stream_processor.h"
#include "live/stream/stream_state.h"
#include "tessaro.h"

namespace vz {

namespace {

// Seconds on the mono_now clock for the whole wait, the queued write and the read after it
// together. The timeout answer spells out "10 s" as plain text, so a new value here needs that
// text changed too.
constexpr double kAdvniaConfirmSeconds = 10;
constexpr double kAdvniaAlwaysPeriod = 5;
constexpr double kRhuReadDeferral = 3;

// The one advnia change that awaits its answer. It goes through two phases: in_flight while the
// write is still queued, then waiting alone until the block is read again. There is a single slot,
// so a second advnia command replaces wanted and deadline of the first.
struct advnia_wait {
  bool waiting = false;
  bool in_flight = false;
  bool wanted = false;
  double deadline = 0;
};
advnia_wait& wait() {
  static advnia_wait w;
  return w;
}

// Memory of the always-on check between calls. In last_check and next_retry the value 0 means "not
// set", so the first check and the first write are not delayed; writes counts the writes since the
// modem was last seen ON.
struct advnia_always_state {
  double last_check = 0;
  int writes = 0;
  double next_retry = 0;
};
advnia_always_state& always() {
  static advnia_always_state a;
  return a;
}

const char* on_off(bool on) { return on ? "on" : "off"; }
const char* on_off_upper(bool on) { return on ? "ON" : "OFF"; }

// Null when there is no list or it has no device 0. Callers ask for it anew on each call and keep
// no pointer between calls, because the modem object can go away while a confirmation waits.
trobot_vodudoduz_parameters* device0_of_list() {
  trobots_list* list = robots_list();
  return list ? list->device0() : nullptr;
}

// Answers at once only when the command fails. After an accepted write it arms the wait and
// returns silently; the OK or NOT applied line comes later from advnia_confirm_supervisor.
void cmd_advnia(const std::string& raw) {
  const std::string word = lower_ascii(text_after_first_blank(raw));
  if (word != "on" && word != "off") return write_command_result("ERROR advnia: usage: advnia on|off");
  trobot_vodudoduz_parameters* d0 = device0_of_list();
  if (!d0 || !d0->rows.advanced_nia_mode) return write_command_result("ERROR advnia: no modem");
  const bool on = word == "on";
  // The row is set before the write because write_router_params gets only the device and no value
  // of its own for this bit.
  d0->rows.advanced_nia_mode->set_enabled(on);
  write_router_params(*d0, false, false);
  events_journal_add(std::string("ADVNIA: ") + on_off(on) + " requested");
  // A non-empty refusal text means the write was not accepted. The command then answers here and
  // arms no wait, since no readback could be credited to it.
  if (!router_write_refusal().empty())
    return write_command_result(std::string("NOT applied: advnia ") + on_off(on) + " - " + router_write_refusal() +
                                " (retry after the modem answers)");
  advnia_wait& w = wait();
  w.waiting = true, w.in_flight = true, w.wanted = on, w.deadline = mono_now() + kAdvniaConfirmSeconds;
}

// Moves the wait on by at most one phase per call and writes the single answer that ends it. The
// first phase ends when the write request has left the queue, the second when router_read turns
// true again; the reported bit is then compared with the wanted one. Losing the modem or passing
// the deadline ends the wait from either phase.
void advnia_confirm_supervisor() {
  advnia_wait& w = wait();
  if (!w.waiting) return;
  trobot_vodudoduz_parameters* d0 = device0_of_list();
  if (!d0) {
    w.waiting = false;
    return write_command_result(
        "NOT confirmed: advnia - the modem object was lost while waiting for the readback");
  }
  if (w.in_flight) {
    // A request that cannot be found counts as finished just like one that is no longer queued, so
    // the wait moves on to the readback in both cases.
    const auto* write = d0->find_request<trobot_async_router_params_write>();
    if (!write || !write->is_queued()) {
      w.in_flight = false;
      // Only a read made after the write counts.
      d0->router_read = false;
    }
  } else if (d0->router_read) {
    w.waiting = false;
    const bool reported = d0->rows.advanced_nia_mode && d0->rows.advanced_nia_mode->is_enabled();
    if (reported == w.wanted)
      return write_command_result(std::string("OK advnia: Advanced NIA mode confirmed ") +
                                  on_off_upper(w.wanted) +
                                  " by the modem (flags2 read back); off = classic NIA, the modem "
                                  "solves the rovik itself");
    return write_command_result(std::string("NOT applied: advnia ") + on_off(w.wanted) +
                                " - modem still reports " + on_off_upper(reported) +
                                " after the write (retry)");
  }
  // Tested after the phases, so a read that arrives late but before this call still wins. With a
  // deadline of 110 and a call at 110.2, a router_read that is already true gives the confirmed or
  // NOT applied answer, because that branch returns before this line.
  if (w.waiting && mono_now() > w.deadline) {
    w.waiting = false;
    write_command_result(std::string("NOT confirmed: advnia ") + on_off(w.wanted) +
                         " - no router read within 10 s");
  }
}

// Writes the mode back to ON when the block shows it OFF, with growing pauses between tries. It
// stands back while an advnia command waits for its confirmation, so that its own write cannot mix
// with the one being confirmed.
void advnia_always_supervisor() {
  if (!gparams().advnia_always || wait().waiting) return;
  advnia_always_state& a = always();
  const double now = mono_now();
  if (a.last_check != 0 && now - a.last_check < kAdvniaAlwaysPeriod) return;
  // Stamped before the conditions below are tested, so a check that stops at one of them also uses
  // up the 5-second period.
  a.last_check = now;
  trobot_vodudoduz_parameters* d0 = device0_of_list();
  // Only a live, active modem whose router block has been read gets past here. Without router_read
  // the row does not tell what the modem holds, and a device from a log, a closed port or a
  // running firmware update rules out a write.
  if (!d0 || !d0->active || d0->from_log || !netgate::port_open() || !device_type_is_modem(d0->type_code) ||
      device_is_rhu(d0) || fw_update_is_running() || fw_update_busy() || !d0->router_read ||
      !d0->rows.advanced_nia_mode || d0->rows.advanced_nia_mode->not_applicable)
    return;
  if (d0->rows.advanced_nia_mode->is_enabled()) {
    // The count is above 0 only if this supervisor has written, so a modem that was ON from the
    // start causes neither a journal line nor a notice.
    if (a.writes > 0) {
      events_journal_add("ADVNIA ALWAYS: confirmed ON by the modem after " + std::to_string(a.writes) + " write(s)");
      command_notices_link()->post_notice(
          notice_slot::advnia_always,
          "Advanced NIA mode switched on (always on in this system) - confirmed by the modem", 8, kNoticeGreen);
    }
    // Clearing both makes a later OFF start over with an immediate write and the short pauses.
    a.writes = 0, a.next_retry = 0;
    return;
  }
  if (a.next_retry != 0 && now < a.next_retry) return;
  d0->rows.advanced_nia_mode->set_enabled(true);
  write_router_params(*d0, false, false);
  ++a.writes;
  // The pause depends on the count just raised. A first write at 100 allows the next from 105; a
  // second at 105 allows one from 135; a third at 135 allows one from 195, and after that the
  // pause stays 60 seconds.
  a.next_retry = now + (a.writes == 1 ? 5 : a.writes == 2 ? 30 : 60);
  events_journal_add("ADVNIA ALWAYS: the modem reported Advanced NIA OFF - written ON (try " +
                     std::to_string(a.writes) + ") " + router_write_refusal());
  // The first two writes post the orange notice; from the third on it is red and names the count,
  // as the modem has then reported OFF after repeated writes.
  if (a.writes <= 2)
    command_notices_link()->post_notice(
        notice_slot::advnia_always,
        "Advanced NIA mode was OFF in the modem - switching it on (always on in this system)", 8, kNoticeOrange);
  else
    command_notices_link()->post_notice(notice_slot::advnia_always,
                                        "Advanced NIA mode: the modem still reports OFF after " +
                                            std::to_string(a.writes) +
                                            " writes (it is always on in this system) - still trying",
                                        70, kNoticeRed);
}

// Splits the rest of the line at its first blank: "rhu on" gives target "rhu" and value "on",
// while "rhu" alone has no blank and gets the usage answer. Every refusal comes before the row is
// touched, so a refused command changes nothing and leaves no BOOST line in the journal.
void cmd_boost(const std::string& raw) {
  const std::string rest = text_after_first_blank(raw);
  const size_t blank = rest.find(' ');
  const std::string target = lower_ascii(trim_command_text(rest.substr(0, blank)));
  const std::string value = blank == std::string::npos ? "" : lower_ascii(trim_command_text(rest.substr(blank + 1)));
  if (blank == std::string::npos || (value != "on" && value != "off"))
    return write_command_result("ERROR boost: usage: boost <modem|rhu> on|off");
  trobots_list* list = robots_list();
  if (!list || !list->device0()) return write_command_result("ERROR boost: no devices");
  trobot_vodudoduz_parameters* unit = nullptr;
  if (target == "modem" || target == "main") {
    unit = list->device0();
  } else if (target == "rhu") {
    // The walk visits the whole list; the test on unit keeps the first active RHU and passes over
    // later ones.
    list->for_each_device([&](trobot_vodudoduz_parameters& d) {
      if (!unit && d.active && device_is_rhu(&d)) unit = &d;
    });
  } else {
    return write_command_result("ERROR boost: target must be \"modem\" or \"rhu\"");
  }
  if (!unit) return write_command_result("ERROR boost: no " + target + " in the device list");
  const std::string name = device_display_name(unit);
  if (!unit->router_read)
    return write_command_result("REFUSED boost: the router parameters of " + name +
                                " have never been READ, so writing them back would send values the Vodudoduz does "
                                "not have. Nothing was written.");
  if (!device_is_normal_modem(*unit))
    return write_command_result("REFUSED boost: " + name + " (usecase " + std::to_string(unit->variant) +
                                ") is not a plain modem, and write_router_parameters silently drops router writes "
                                "for such a unit (device_is_normal_modem gate). Nothing was written - the Vodudoduz "
                                "cannot change this unit's router settings at all until that gate learns about RHU "
                                "units.");
  const bool on = value == "on";
  events_journal_add("BOOST: " + name + " -> " + on_off(on));
  if (unit->rows.update_rate_boost) unit->rows.update_rate_boost->set_enabled(on);
  write_router_params(*unit, false, false);
  write_command_result(std::string("OK boost: update-rate boost -> ") + on_off(on) + " on " + name +
                       " (router parameters written). This bit is persisted and is inside the settings the device "
                       "checksums for \"-d\", so \"status\" should show def=no while it is on and def=-d again once "
                       "it is off - with no defaults apply.");
}

// Does nothing when either device lacks the row. The no_data flag is copied along with the value,
// so a modem row without data also shows as empty on the RHU instead of passing on a stale number.
template <class Row>
void mirror_row(Row* to, const Row* from) {
  if (!to || !from) return;
  to->set_value(from->value());
  to->no_data = from->no_data;
}

// The fused-track rate the RHU shows: the mobile beacons' stream rate, or, when positions
// come from the mobile beacon alone, the rate of its own fused records (0 without one).
double sensor_fusion_rate_hz() {
  if (!gparams().rovik_only_source) return rovik_stream_rate_hz();
  trate_result own, fusion;
  fix_rates().rovik_fix_rates(own, fusion);
  return fusion.valid ? fusion.rate : 0;
}

// With a separate modem as device 0 its rows are copied to the RHU on each call. Without one, or
// when the RHU itself is device 0, there is no source: the architecture falls back to the
// remembered value and the other copied rows are emptied.
void rhu_mirror_supervisor() {
  trobot_vodudoduz_parameters* rhu = port_rhu();
  if (!rhu) return;
  trobot_vodudoduz_parameters* d0 = device0_of_list();
  tdevice_rows& r = rhu->rows;
  if (d0 && d0 != rhu) {
    const tdevice_rows& m = d0->rows;
    if (r.architecture && m.architecture) {
      mirror_row<tvodudoduz_parameter_enum>(r.architecture, m.architecture);
      r.architecture->not_applicable = true;
      // Remembered only when the modem row has data, so an unread row cannot overwrite the last
      // known architecture that the branch without a modem shows.
      if (!m.architecture->no_data) gparams().system_architecture_last = m.architecture->value();
    }
    mirror_row<tvodudoduz_parameter_enum>(r.advanced_nia_mode, m.advanced_nia_mode);
    mirror_row(r.location_update_mode, m.location_update_mode);
    mirror_row(r.location_update_rate, m.location_update_rate);
    mirror_row(r.rovik_update_rate, m.rovik_update_rate);
    mirror_row(r.system_update_rate, m.system_update_rate);
    if (r.sensor_fusion_rate) {
      const double rate = sensor_fusion_rate_hz();
      // A rate of 0 stands for "no fused rate at present" and is shown as no data, not as a
      // measured 0 Hz.
      if (rate <= 0) {
        r.sensor_fusion_rate->set_no_data();
      } else {
        r.sensor_fusion_rate->set_value(rate);
        r.sensor_fusion_rate->clear_no_data();
      }
    }
    // The rate rows change without an edit: their cells are shown anew.
    for (tvodudoduz_parameter* row : std::initializer_list<tvodudoduz_parameter*>{
             r.rovik_update_rate, r.system_update_rate, r.sensor_fusion_rate})
      if (row) row->refresh_value_cell();
    // The RHU's RSSI rows speak of the mobile beacon it takes fused records from.
    const int32_t rovik = last_fusion_rovik_address();
    // Only 1 to 254 is taken over, which also keeps the cast to uint8_t exact. With any other
    // value the RHU keeps the address it had.
    if (rovik >= 1 && rovik <= 254) rhu->reported_address = uint8_t(rovik);
    return;
  }
  if (r.architecture) {
    r.architecture->set_value(gparams().system_architecture_last);
    r.architecture->clear_no_data();
    r.architecture->not_applicable = true;
  }
  for (tvodudoduz_parameter* row : std::initializer_list<tvodudoduz_parameter*>{
           r.advanced_nia_mode, r.location_update_mode, r.location_update_rate, r.rovik_update_rate,
           r.system_update_rate})
    if (row) row->set_no_data();
}

// Carries out a read that was put off earlier, once the queue is idle and 3 seconds have passed
// since it was deferred. When either condition fails it returns with the flag still set and is
// tried again on the next call.
void rhu_param_read_supervisor() {
  trobot_vodudoduz_parameters* rhu = port_rhu();
  if (!rhu || !rhu->rhu_pp_deferred) return;
  const tasync_queue* queue = get_async_queue();
  // A missing queue counts as idle.
  if (queue && queue->busy) return;
  if (mono_now() - rhu->rhu_pp_deferred_time < kRhuReadDeferral) return;
  // Cleared before the read, so each deferral leads to one read, even when that read ends with
  // valid=false.
  rhu->rhu_pp_deferred = false;
  refresh_rhu_pp_rows(*rhu);
  events_journal_add(std::string("RHU PP READ (deferred from Read all): valid=") + true_false(rhu->rhu_pp_valid));
}

}  // namespace

// A waiting advnia is dropped without an answer, and the zeroed last_check lets the next always-on
// check run without delay.
void router_supervisors_reset() {
  wait() = {};
  always() = {};
}

// The command and its supervisor belong together: cmd_advnia never reports success itself, so
// without the advnia_confirm slot an accepted advnia would stay unanswered.
void add_router_commands(command_dispatcher& d) {
  d.set_handler("advnia", cmd_advnia);
  d.set_handler("boost", cmd_boost);
  set_supervisor(supervisor_slot::advnia_confirm, advnia_confirm_supervisor);
  set_supervisor(supervisor_slot::rhu_param_read, rhu_param_read_supervisor);
  set_supervisor(supervisor_slot::rhu_mirror, rhu_mirror_supervisor);
  set_supervisor(supervisor_slot::advnia_permanent, advnia_always_supervisor);
}

}  // namespace vz
