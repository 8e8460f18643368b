#include "automation/commands/usb_ports.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include "app/shell/port_connection.h"
#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_file_unit.h"
#include "automation/command_file/command_files.h"
#include "automation/command_file/identity_gate.h"
#include "automation/commands/command_devices.h"
#include "automation/commands/command_families.h"
#include "automation/commands/command_text.h"
#include "automation/commands/status_report.h"
#include "automation/commands/twin_guard.h"
#include "automation/journal/events_journal.h"
#include "base/device_helpers/device_type_helpers.h"
#include "base/queue/async_queue_db.h"
#include "base/queue/exchange_worker.h"
#include "base/settings/global_params.h"
#include "base/state/ports_left.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/main_modem_guard.h"
#include "devices/blocks/network_gates.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/async_items.h"
#include "firmware/fw_port_hold.h"
#include "firmware/fw_start.h"
#include "tessaro.h"

namespace vz {

namespace {

constexpr double kIdleCheckEvery = 10;     // s between checks while on the main modem
constexpr double kRoundPause = 60;         // s after a full round of trials
constexpr double kHoldProbeEvery = 0.150;  // s between two probe passes of the hold
constexpr double kHoldByHand = 3600;       // s of a window opened by "usbhold on"
constexpr double kHoldAuto = 3650.0 * 86400;
// A time-out spent this long ago or less belongs to the tick running now: no second one.
constexpr double kTickShare = 0.5;
constexpr int kEntries = TESSARO_PORT_LIST_ENTRIES;

struct prefer_state {
  double last_check = -1;
  int patience = 0;
  std::string main_port;
  int trial_cursor = 0;
  int trials = 0;
  bool single_port_noted = false;
  double pause_until = 0;
  double last_switch = -1;
  bool was_away = false;
  size_t probe_cursor = 0;
  // Re-asks of unnamed port units, by port; a port marked for recreation is not counted
  // again until its unit is made anew.
  std::map<std::string, int> reasks;
  std::set<std::string> recycled;
};

struct hold_state {
  bool armed = false;
  double deadline = 0;
  double last_probe = -1;
  int hits = 0;
  std::string last;
  bool auto_noted = false;
  bool off_for_run = false;
  bool by_hand = false;
  std::vector<std::string> released_ports;
  size_t cursor = 0;
};

struct scan_state {
  bool running = false;
  std::vector<usb_port_entry> entries;
  size_t next = 0;
  std::vector<std::string> lines;
};

struct usb_state {
  prefer_state prefer;
  hold_state hold;
  scan_state scan;
  bool operator_latch = false;
  std::string operator_port;
  double silent_at = -1;  // mono seconds the last probe time-out ended
  bool pass_running = false;  // a probe pass is in flight (see probe_pass)
  unsigned scan_runs = 0;     // "usbscan" reports begun
};

usb_state& state() {
  static usb_state s;
  return s;
}

void journal(const std::string& text) { events_journal_add(text); }

bool same_name(const std::string& a, const std::string& b) { return lower_ascii(a) == lower_ascii(b); }

trobot_vodudoduz_parameters* device_zero() {
  trobots_list* list = robots_list();
  return list ? list->device0() : nullptr;
}

template <class F>
void for_each_port_unit(F&& f) {
  trobots_list* list = robots_list();
  if (!list) return;
  for (const auto& unit : list->units())
    if (auto* usb = dynamic_cast<trobot_vodudoduz_parameters_ext_usb*>(unit.get())) f(*usb);
}

std::string port_of(const trobot_vodudoduz_parameters& d) { return trim_command_text(device_port_name(&d)); }

// The 16-byte name field the library's by-name selections take.
bool select_by_name(const std::string& name) {
  char field[16] = {};
  std::memcpy(field, name.data(), std::min(name.size(), sizeof field));
  return kv_select_port_by_name(field) != 0;
}

std::string cpu24(const versions_and_id& id) {
  std::string out;
  char part[3];
  for (uint8_t b : id.cpu_id) {
    std::snprintf(part, sizeof part, "%02X", unsigned(b));
    out += part;
  }
  return out;
}

std::string version_of(const versions_and_id& id) {
  std::string v = firmware_version_text(id.fw_major, id.fw_minor, id.fw_build);
  return !v.empty() && v[0] == 'v' ? v.substr(1) : v;
}

std::string identity_text(const std::string& port, const versions_and_id& id) {
  return port + " type=" + std::to_string(id.device_type) + " ver=" + version_of(id) + " cpu=" + cpu24(id);
}

// What one probe of a port found: refused (busy or gone), no answer (a time-out spent),
// or the unit's identity.
struct probe_result {
  enum kind_t { refused, silent, answered } kind = refused;
  versions_and_id id{};
};

void note_silence() { state().silent_at = mono_now(); }
bool silence_spent_this_tick() {
  const double at = state().silent_at;
  return at >= 0 && mono_now() - at <= kTickShare;
}

// The library's part of an identity read (the exchange worker's thread, or at once).
probe_result read_identity(uint8_t options) {
  probe_result r;
  r.id.request_options = options;
  uint8_t ok = 0;
  mb_read_versions_and_id(255, &r.id, &ok);
  r.kind = ok ? probe_result::answered : probe_result::silent;
  return r;
}

// The 16-byte name field for the one-exchange choice of a port. A port is chosen by its
// name, not its list index: the list may be made again, on the GUI thread, between the
// pass's start and a probe that waited on the worker.
bool select_single_exchange_by_name(const std::string& name) {
  char field[16] = {};
  std::memcpy(field, name.data(), std::min(name.size(), sizeof field));
  return kv_select_port_by_name_single_exchange(field) != 0;
}

// Tenths of a second the port's stream reader keeps off the line while a probe asks.
constexpr float kReaderPauseTenths = 5.0f;

// The library's part of a probe.
probe_result probe_port(const std::string& name, uint8_t options) {
  // The port's stream reader would take the answer for itself.
  serial_stream_read_pause_4time_name(name.c_str(), kReaderPauseTenths);
  if (!select_single_exchange_by_name(name)) return {};
  return read_identity(options);
}

// One probe pass over ports: the request queue held from its start to its end, so that no
// queued request goes out between the selection of a port and its read, and each library
// call through the exchange runner, so that the window never waits for a silent port (a
// probe that gets no answer takes a whole time-out). The ports are visited once in list
// order from the cursor; a visit that spent a time-out ends the pass, and the next pass
// begins after its port. While one pass is in flight no other starts.
class probe_pass : public std::enable_shared_from_this<probe_pass> {
 public:
  // Hands on whether the pass goes on to the next port.
  using step = std::function<void(bool go_on)>;
  using visit_fn = std::function<void(probe_pass&, const usb_port_entry&, step)>;
  // At the end, the hold given back; `error` names an exception that ended the pass.
  using ended_fn = std::function<void(const std::string* error)>;

  static bool running() { return state().pass_running; }

  // Takes the queue hold and starts visiting; false, with nothing done, when the queue
  // could not be held. `cursor` may be null (the pass then visits from the first port).
  static bool start(std::vector<usb_port_entry> ports, size_t* cursor, visit_fn visit, ended_fn ended) {
    // The command file's guard setting decides whether a hold is needed at all.
    async_queue_hold_guard() = gparams().gui_exchange_guard;
    if (!async_queue_try_hold()) return false;
    auto pass = std::make_shared<probe_pass>();
    pass->ports_ = std::move(ports);
    pass->cursor_ = cursor;
    pass->start_ = cursor && !pass->ports_.empty() ? *cursor % pass->ports_.size() : 0;
    pass->visit_ = std::move(visit);
    pass->ended_ = std::move(ended);
    state().pass_running = true;
    pass->guarded([&] { pass->next(); });
    return true;
  }

  // A library call of the visit: `call` through the exchange runner, then `then` on the
  // GUI thread once it is over.
  void ask(std::function<void()> call, std::function<void()> then) {
    run_exchange(std::move(call), [pass = shared_from_this(), then = std::move(then)] { pass->guarded(then); });
  }

  // A probe of the port with the read's options; `then` gets what it found.
  void probe(const usb_port_entry& e, uint8_t options, std::function<void(const probe_result&)> then) {
    auto found = std::make_shared<probe_result>();
    ask([found, name = e.name, options] { *found = probe_port(name, options); },
        [found, then = std::move(then)] {
          if (found->kind == probe_result::silent) note_silence();
          then(*found);
        });
  }

 private:
  void next() {
    const size_t n = ports_.size();
    if (visited_ == n) {
      if (cursor_ && n) *cursor_ = 0;
      return finish(nullptr);
    }
    const size_t i = (start_ + visited_++) % n;
    visit_(*this, ports_[i], [pass = shared_from_this(), i, n](bool go_on) {
      if (go_on) return pass->next();
      if (pass->cursor_) *pass->cursor_ = (i + 1) % n;
      pass->finish(nullptr);
    });
  }

  void finish(const std::string* error) {
    if (over_) return;
    over_ = true;
    async_queue_release_hold();
    state().pass_running = false;
    if (ended_) ended_(error);
  }

  // Runs a GUI-thread part of the pass; one that throws ends the pass, whose hold must not
  // stay taken.
  template <class F>
  void guarded(F&& part) {
    try {
      part();
    } catch (const std::exception& e) {
      const std::string what = e.what();
      finish(&what);
    } catch (...) {
      const std::string what = "unknown exception";
      finish(&what);
    }
  }

  std::vector<usb_port_entry> ports_;
  size_t* cursor_ = nullptr;
  size_t start_ = 0;
  size_t visited_ = 0;
  bool over_ = false;
  visit_fn visit_;
  ended_fn ended_;
};

// ---- Auto-prefer ----

bool modem_not_rhu(uint8_t type, uint8_t variant) {
  return device_type_is_modem(type) && !hw_variant_is_rhu(variant);
}

void switched_away(prefer_state& p, trobot_vodudoduz_parameters& d0) {
  p.last_switch = mono_now();
  d0.mark_stale("");
}

void back_on_main_modem(prefer_state& p, trobot_vodudoduz_parameters& d0) {
  p.patience = 0;
  // A network modem has no USB port to remember.
  const std::string bound = modem_via_udp() ? std::string() : bound_port_name();
  if (!bound.empty()) p.main_port = bound;
  global_params& g = gparams();
  // A pseudo-terminal's name is handed out anew each time: kept as the hint, the next start
  // would open whatever terminal has it then.
  const bool lasting = p.main_port.rfind("pts/", 0) != 0;
  if (lasting && !p.main_port.empty() && !same_name(p.main_port, g.main_modem_port_hint)) {
    // The hint is kept only when the settings file took it.
    if (persist_setting(g.main_modem_port_hint, p.main_port))
      journal("AUTO-PREFER: main modem port hint saved = " + p.main_port +
              " (opened first on the next port open)");
  }
  p.trials = 0;
  p.pause_until = 0;
  if (p.was_away) {
    p.was_away = false;
    d0.mark_stale("");
    d0.read_all_blocks(true);
    journal(
        "AUTO-PREFER: back on the main modem - Read all of the modem (its panel held the other unit's "
        "values)");
  }
  const int recycle_after = g.ident_recycle_after_reasks;
  for_each_port_unit([&](trobot_vodudoduz_parameters_ext_usb& unit) {
    if (unit.firmware_major != 0) return;
    const std::string port = port_of(unit);
    journal("IDENT re-ask: unit #" + std::to_string(unit.address) + " active=" + true_false(unit.active) +
            " still unnamed on the main modem");
    const int count = ++p.reasks[port];
    if (recycle_after > 0 && count >= recycle_after && !unit.recreate_on_port) {
      unit.recreate_on_port = true;
      p.reasks.erase(port);  // the unit made anew counts its own re-asks
      if (trobots_list* list = robots_list()) list->request_port_units_refresh();
      journal("IDENT " + port + ": still unnamed after " + std::to_string(count) +
              " re-asks - the unit is recreated on its port (ident_recycle_after_reasks)");
    }
    unit.request_identification("re-asked on the main modem, still unnamed");
    unit.request_version();
  });
}

bool return_by_identity(prefer_state& p, trobot_vodudoduz_parameters& d0) {
  const std::string stored = main_modem_guard().main_modem_cpu;
  bool done = false;
  for_each_port_unit([&](trobot_vodudoduz_parameters_ext_usb& unit) {
    if (done || !unit.active || unit.type_code == 0 || unit.type_code == 255) return;
    if (!modem_not_rhu(unit.type_code, unit.variant)) return;
    const std::string cpu = netgate::cpu_text(unit);
    if (!stored.empty() && is_cpu_id_text(cpu) && !same_name(cpu, stored)) return;
    const std::string port = port_of(unit);
    if (port.empty()) return;
    journal("AUTO-PREFER-MODEM: bound unit " + bound_unit_identity_text() +
            "; the main modem is identified on " + port + " (cpu " + cpu + ") - binding there by identity");
    journal("AUTO-PREFER: return to the main modem by identity -> " + port);
    switched_away(p, d0);
    if (select_by_name(port)) {
      done = true;
      return;
    }
    journal("AUTO-PREFER-MODEM: kv_select_port_by_name(" + port + ") refused - falling back to the probe");
  });
  return done;
}

// A probe of one idle port: a plain modem there is switched to; probed collects the ports
// whose unit answered as no main modem.
void prefer_visit(probe_pass& pass, prefer_state& p, const std::shared_ptr<std::string>& probed,
                  const std::shared_ptr<bool>& switched, const usb_port_entry& e, const probe_pass::step& next) {
  pass.probe(e, 0, [&pass, &p, probed, switched, e, next](const probe_result& r) {
    if (r.kind == probe_result::refused) {
      journal("AUTO-PREFER: probe of " + e.name + " - single exchange refused (port owned by a reader?)");
      return next(true);
    }
    if (r.kind == probe_result::silent) {
      journal("AUTO-PREFER: probe of " + e.name + " - no answer to the id read");
      return next(false);
    }
    const uint8_t type = r.id.device_type;
    if (modem_not_rhu(type, r.id.hw_variant)) {
      trobot_vodudoduz_parameters* d0 = device_zero();
      journal("AUTO-PREFER-MODEM: bound device type=" + std::to_string(d0 ? d0->type_code : 0) +
              " is not a modem; switching to " + e.name + " (modem type=" + std::to_string(type) + ")");
      if (d0) switched_away(p, *d0);
      *switched = true;
      return pass.ask([name = e.name] { select_by_name(name); }, [next] { next(false); });
    }
    if (device_type_is_modem(type))
      journal("AUTO-PREFER: probe of " + e.name + " - an RHU, not the main modem");
    else
      journal("AUTO-PREFER: probe of " + e.name + " - type " + std::to_string(type) + " is not a modem");
    *probed += upper_ascii(e.name) + "|";
    next(true);
  });
}

void trial(prefer_state& p, trobot_vodudoduz_parameters& d0, const std::vector<usb_port_entry>& entries,
           const std::string& probed) {
  const double now = mono_now();
  if (p.pause_until != 0 && now < p.pause_until) return;
  p.pause_until = 0;
  const int count = int(entries.size());
  if (count <= 1) {
    if (!p.single_port_noted) journal("AUTO-PREFER: trial - only one port present, nothing to try");
    p.single_port_noted = true;
    return;
  }
  p.single_port_noted = false;
  if (p.trials >= count) {
    p.trials = 0;
    p.pause_until = now + kRoundPause;
    journal("AUTO-PREFER: a full round of " + std::to_string(count) +
            " port trials found no main modem - 60 s pause, then again");
    return;
  }
  const bool skip_known = gparams().auto_prefer_skip_known_units;
  auto was_probed = [&](const std::string& name) {
    return skip_known && probed.find("|" + upper_ascii(name) + "|") != std::string::npos;
  };
  std::string candidate;
  if (p.trials == 0 && !p.main_port.empty() && !same_name(p.main_port, bound_port_name()) &&
      !port_is_known_unit(p.main_port) && !was_probed(p.main_port))
    candidate = p.main_port;
  if (candidate.empty()) {
    // Entries keep their list index; the search wraps over the whole list.
    std::map<int, const usb_port_entry*> by_index;
    for (const auto& e : entries) by_index[e.index] = &e;
    for (int k = 0; k < kEntries && candidate.empty(); ++k) {
      const int i = (p.trial_cursor + k) % kEntries;
      auto it = by_index.find(i);
      if (it == by_index.end()) continue;
      const usb_port_entry& e = *it->second;
      if (is_bound_port(e) || port_is_known_unit(e.name) || was_probed(e.name) || port_was_left(e.name)) continue;
      candidate = e.name;
      p.trial_cursor = (i + 1) % kEntries;
    }
  }
  if (candidate.empty()) return;
  ++p.trials;
  journal("AUTO-PREFER: trial " + std::to_string(p.trials) + "/" + std::to_string(count) +
          " - full switch to " + candidate + " (bound now: " + bound_unit_identity_text() +
          "); the identity is judged on the next check");
  journal("AUTO-PREFER-MODEM: trial full switch to " + candidate);
  switched_away(p, d0);
  if (!select_by_name(candidate))
    journal("AUTO-PREFER: trial - kv_select_port_by_name(" + candidate + ") refused");
}

// The probe of the idle ports, then, unless it switched to a modem there, the trial.
void probe_then_trial(prefer_state& p, const std::vector<usb_port_entry>& entries) {
  auto probed = std::make_shared<std::string>("|");
  auto switched = std::make_shared<bool>(false);
  auto then_trial = [&p, entries, probed, switched](const std::string*) {
    if (*switched) return;
    if (trobot_vodudoduz_parameters* d0 = device_zero()) trial(p, *d0, entries, *probed);
  };
  if (silence_spent_this_tick()) return then_trial(nullptr);
  std::vector<usb_port_entry> idle;
  for (const auto& e : entries)
    if (!is_bound_port(e) && !port_is_known_unit(e.name) && !port_was_left(e.name)) idle.push_back(e);
  const bool started = probe_pass::start(
      std::move(idle), &p.probe_cursor,
      [&p, probed, switched](probe_pass& pass, const usb_port_entry& e, const probe_pass::step& next) {
        prefer_visit(pass, p, probed, switched, e, next);
      },
      then_trial);
  if (!started) then_trial(nullptr);
}

// ---- The USB hold ----

void forget_release(hold_state& h, const std::string& port) {
  std::erase_if(h.released_ports, [&](const std::string& p) { return same_name(p, port); });
}

// A bootloader answered and nothing is to be flashed: a second read without the stay bit
// lets the board start its application.
void release_bootloader(probe_pass& pass, hold_state& h, const usb_port_entry& e, const std::string& who,
                        const probe_pass::step& next) {
  auto again = std::make_shared<probe_result>();
  pass.ask(
      [again, name = e.name, select = gparams().gui_exchange_guard] {
        if (select) select_single_exchange_by_name(name);
        *again = read_identity(0);
      },
      [&h, again, e, who, next] {
        if (again->kind == probe_result::silent) note_silence();
        bool known = false;
        for (const auto& p : h.released_ports) known = known || same_name(p, e.name);
        if (!known) {
          h.released_ports.push_back(e.name);
          journal("USBHOLD " + e.name + ": released (no flash pending) - " + who +
                  " answered as a bootloader; a second read with rq_options=0 (do not stay) was sent" +
                  (again->kind == probe_result::answered ? " (it answered - not what the L476 bootloader does)"
                                                         : " (no answer, as the bootloader source says)") +
                  ", the application starts at once. To hold a board for a rescue: usbhold on, then usbconnect " +
                  e.name + " and flash.");
        }
        // A bootloader leaves the release read unanswered: that time-out is this pass's one.
        next(again->kind == probe_result::answered);
      });
}

void hold_visit(probe_pass& pass, hold_state& h, bool stay, const usb_port_entry& e, const probe_pass::step& next) {
  pass.probe(e, 1, [&pass, &h, stay, e, next](const probe_result& r) {
    if (r.kind == probe_result::refused) return next(true);
    if (r.kind == probe_result::silent) {
      forget_release(h, e.name);
      return next(false);
    }
    ++h.hits;
    const std::string who = identity_text(e.name, r.id);
    h.last = who;
    const bool bootloader = hw_code_bootloader_bit(uint32_t(r.id.hw_code));
    if (!bootloader || stay) {
      forget_release(h, e.name);
      if (h.hits < 4 || h.hits % 50 == 0)
        journal(
            "USBHOLD HIT #" + std::to_string(h.hits) + ": " + who +
            " - answered a version read carrying rq_options=1" +
            (stay
                 ? ", which buys ~10 s in the bootloader instead of ~3 s (it is NOT a latch). Long enough to "
                   "bind (usbconnect " +
                       e.name +
                       ") and START a flash; the block writes then keep it there by feeding its watchdog."
                 : " (the bit only makes a bootloader answer; no flash pending, so a bootloader would be "
                   "released by a second read); a running application ignores the bit."));
      return next(true);
    }
    release_bootloader(pass, h, e, who, next);
  });
}

void hold_pass(hold_state& h, bool stay) {
  if (probe_pass::running() || silence_spent_this_tick() || state().scan.running) return;
  // The list is made under the library's transaction lock, which an exchange on the worker
  // holds until its answer or its time-out: taken now, the GUI thread would wait that out
  // (up to a second a pass while a device is silent). The pass comes again at the next tick.
  if (exchange_call_running()) return;
  const auto entries = usb_port_entries();
  if (!entries) return;
  const std::string chosen = trim_command_text(port_connection().chosen_port_name);
  std::vector<usb_port_entry> idle;
  for (const auto& e : *entries) {
    // A port the operator left for another is not opened again behind his back.
    if (is_bound_port(e) || port_used_by_device(e.name) || port_was_left(e.name)) continue;
    // A port the operator named is his: the hold never pins a board there.
    if ((!chosen.empty() && same_name(chosen, e.name)) ||
        (state().operator_latch && same_name(state().operator_port, e.name)))
      continue;
    idle.push_back(e);
  }
  probe_pass::start(
      std::move(idle), &h.cursor,
      [&h, stay](probe_pass& pass, const usb_port_entry& e, const probe_pass::step& next) {
        hold_visit(pass, h, stay, e, next);
      },
      nullptr);
}

// ---- "usbscan" ----

void scan_finish(scan_state& s) {
  s.running = false;
  s.lines.push_back("ports found=" + std::to_string(s.entries.size()));
  if (s.entries.empty()) s.lines.push_back("(no serial ports at all)");
  s.lines.push_back("bound now: " + bound_port_name());
  write_command_result_lines(s.lines);
  s.lines.clear();
  s.entries.clear();
}

// The port's line; a probe that spent its time-out ends the step unless it was the last port.
void scan_line(const std::string& line, bool spent, const probe_pass::step& next) {
  scan_state& s = state().scan;
  s.lines.push_back(line);
  ++s.next;
  next(!(spent && s.next < s.entries.size()));
}

// `run` tells the report this step belongs to: a "usbscan" given again meanwhile begins
// another.
void scan_visit(probe_pass& pass, unsigned run, const usb_port_entry& e, const probe_pass::step& next) {
  if (run != state().scan_runs || !state().scan.running) return next(false);
  std::string line =
      "port " + e.name + "  index=" + std::to_string(e.index) + "  status=" + std::to_string(e.state);
  if (is_bound_port(e)) {
    line +=
        "  device=BOUND (this Vodudoduz works through this port - not probed; see \"status\" for the "
        "device)";
    return scan_line(line, false, next);
  }
  if (const std::string in_use = port_in_use_text(e.name); !in_use.empty()) {
    line += "  device=IN USE by this Vodudoduz as an ext-USB unit: " + in_use + " (not probed)";
    return scan_line(line, false, next);
  }
  if (silence_spent_this_tick()) return next(false);
  pass.probe(e, 0, [run, line, next](const probe_result& r) mutable {
    if (run != state().scan_runs) return next(false);
    bool spent = false;
    if (r.kind == probe_result::refused) {
      line += "  select=FAILED (busy/gone)";
    } else if (r.kind == probe_result::answered) {
      line += "  device=KORVANE  type=" + std::to_string(r.id.device_type) + "  ver=" + version_of(r.id) +
              "  cpu=" + cpu24(r.id);
    } else {
      line += "  device=NO ANSWER (not Korvane, or link lost)";
      spent = true;
    }
    scan_line(line, spent, next);
  });
}

// Probes the ports still to list, until one spends its time-out; the report is written
// once every port has its line.
void scan_step() {
  scan_state& s = state().scan;
  if (!s.running || probe_pass::running()) return;
  const unsigned run = state().scan_runs;
  std::vector<usb_port_entry> rest(s.entries.begin() + std::ptrdiff_t(s.next), s.entries.end());
  probe_pass::start(
      std::move(rest), nullptr,
      [run](probe_pass& pass, const usb_port_entry& e, const probe_pass::step& next) {
        scan_visit(pass, run, e, next);
      },
      [run](const std::string* error) {
        scan_state& s = state().scan;
        if (run != state().scan_runs || !s.running) return;
        if (error) s.lines.push_back("EXCEPTION usbscan: " + *error);
        if (error || s.next >= s.entries.size()) scan_finish(s);
      });
}

void cmd_usbscan(const std::string&) {
  scan_state& s = state().scan;
  s = {};
  ++state().scan_runs;
  s.lines.push_back("USBSCAN");
  const auto entries = usb_port_entries();
  if (!entries) {
    s.lines.push_back("ERROR: kv_get_ports_list failed");
    write_command_result_lines(s.lines);
    s = {};
    return;
  }
  s.entries = *entries;
  s.running = true;
  scan_step();
}

// ---- "usbconnect" ----

void cmd_usbconnect(const std::string& raw) {
  const command_rest r = split_at_first_blank(raw);
  if (!r.has_blank) return write_command_result("ERROR usbconnect: usage: usbconnect <COMn | index>");
  // Linux port names are case-sensitive: the name stays as the operator wrote it.
  const std::string arg = r.rest;
  if (arg.empty()) return write_command_result("ERROR usbconnect: no port given");
  try {
    if (trobot_vodudoduz_parameters* d0 = device_zero()) d0->mark_stale("");
    const int64_t number = number_or_minus_one(arg);
    const bool by_index = number >= 0 && number <= 99;
    const bool ok = by_index ? kv_select_port(uint8_t(number)) != 0 : select_by_name(arg);
    if (!ok)
      return write_command_result("ERROR usbconnect: cannot switch to " + arg +
                                  " (no such port / not connectable) - run \"usbscan\" to list ports");
    state().operator_latch = true;
    state().operator_port = bound_port_name();
    take_port_back(state().operator_port);
    journal("USBCONNECT: user bound the Vodudoduz to " + arg);
    write_command_result("OK usbconnect: switched to " + arg + " - run \"status\" to see who lives there");
  } catch (const std::exception& e) {
    write_command_result("EXCEPTION usbconnect: " + std::string(e.what()));
  }
}

// ---- "usbhold" ----

void cmd_usbhold(const std::string& raw) {
  hold_state& h = state().hold;
  const std::string arg = lower_ascii(trim_command_text(text_after_first_blank(raw)));
  if (arg.empty() || arg == "status") {
    const bool pending = fw_update_is_running() || fw_port_hold_active();
    return write_command_result(
        std::string("OK usbhold: armed=") + true_false(h.armed) + " by_hand=" + true_false(h.by_hand) +
        " stay_bit=" + true_false(usb_hold_stay()) +
        " auto_release=" + true_false(gparams().usbhold_auto_release) +
        " flash_pending=" + true_false(pending) + " hits=" + std::to_string(h.hits) + " last=" + h.last +
        " (probes every port except the bound one, 150 ms apart, on the Vodudoduz timer; "
        "stay_bit = a bootloader found by the probe is left waiting: only while a flash is pending or after "
        "\"usbhold on\" with usbhold_auto_release=1, always with 0; "
        "stay_bit false = a bootloader is released by a second read with rq_options=0 the moment it is "
        "identified "
        "(the probe itself always carries rq_options=1, the only read a bootloader answers); "
        "released_ports=" +
        std::to_string(h.released_ports.size()) + ")");
  }
  if (arg == "on") {
    h.armed = true;
    h.by_hand = true;
    h.off_for_run = false;
    h.deadline = mono_now() + kHoldByHand;
    h.last_probe = -1;
    journal(
        "USBHOLD ARMED for 3600 s: every port except the bound one is probed every 150 ms with rq_options=1 "
        "(bootloader STAY). Return: usbhold off");
    return write_command_result(
        "OK usbhold: ARMED for 3600 s. A board that appears for a second in its bootloader is pinned by the "
        "first "
        "probe that reaches it. Watch with: usbhold status");
  }
  if (arg == "off") {
    h.armed = false;
    h.by_hand = false;
    h.off_for_run = true;
    journal("USBHOLD DISARMED after " + std::to_string(h.hits) + " hits");
    return write_command_result("OK usbhold: disarmed after " + std::to_string(h.hits) +
                                " hits; last=" + h.last);
  }
  write_command_result("ERROR usbhold: usage: usbhold on|off|status");
}

}  // namespace

// ---- Ports ----

std::optional<std::vector<usb_port_entry>> usb_port_entries() {
  port_list_buffer buffer{};
  if (!kv_get_ports_list(&buffer)) return std::nullopt;
  std::vector<usb_port_entry> out;
  for (int i = 0; i < kEntries; ++i) {
    const port_list_entry& e = buffer.entries[i];
    const std::string name = trim_command_text(std::string(e.name, strnlen(e.name, sizeof e.name)));
    if (name.empty()) continue;
    out.push_back({i, e.state == 1 ? 1 : 0, name});
  }
  return out;
}

std::string bound_port_name() {
  if (!robot_port_opened()) return {};
  char name[64];
  get_modem_port_name(name, sizeof name);
  return trim_command_text(name);
}

bool is_bound_port(const usb_port_entry& entry) {
  const std::string bound = bound_port_name();
  return !bound.empty() && same_name(bound, entry.name);
}

std::string port_in_use_text(const std::string& port) {
  std::string text;
  for_each_port_unit([&](trobot_vodudoduz_parameters_ext_usb& unit) {
    if (text.empty() && unit.active && same_name(port_of(unit), trim_command_text(port)))
      text = device_display_name(&unit) + " " + device_version_text(unit);
  });
  return text;
}

bool port_used_by_device(const std::string& port) {
  bool used = false;
  for_each_port_unit([&](trobot_vodudoduz_parameters_ext_usb& unit) {
    used = used || (unit.active && same_name(port_of(unit), trim_command_text(port)));
  });
  return used;
}

bool& port_bound_by_operator() { return state().operator_latch; }

// ---- The supervisors ----

void main_modem_auto_prefer_supervisor() {
  if (fw_update_is_running() || probe_pass::running()) return;
  prefer_state& p = state().prefer;
  trobot_vodudoduz_parameters* d0 = device_zero();
  const bool known_type = d0 && d0->type_code != 0 && d0->type_code != 255;
  const bool wrong = known_type && !check_main_modem_changed();
  const double now = mono_now();
  if (!wrong && p.last_check >= 0 && now - p.last_check < kIdleCheckEvery) return;
  if (wrong && p.last_switch >= 0 && now - p.last_switch < gparams().auto_prefer_trial_dwell_s) return;
  p.last_check = now;
  if (!d0) return;
  if (state().operator_latch) {
    if (!device_type_is_modem(d0->type_code) || hw_variant_is_rhu(d0->variant)) return;
    state().operator_latch = false;
    journal(
        "AUTO-PREFER: the operator bound the MAIN modem - the manual latch is released, so a modem restart "
        "is "
        "followed back to the modem from now on");
  }
  if (d0->type_code == 0) return;
  const bool on_main = d0->type_code != 255 && check_main_modem_changed();
  if (d0->type_code != 255 && !on_main) p.was_away = true;
  if (d0->type_code == 255) return;
  if (on_main) return back_on_main_modem(p, *d0);

  if (++p.patience < gparams().auto_prefer_patience_checks) return;
  if (return_by_identity(p, *d0)) return;
  // Not while an exchange holds the library's transaction lock (see hold_pass): the check
  // comes again.
  if (exchange_call_running()) {
    --p.patience;
    p.last_check = -1;
    return;
  }
  const auto entries = usb_port_entries();
  if (!entries) {
    journal("AUTO-PREFER: kv_get_ports_list failed");
    return;
  }
  probe_then_trial(p, *entries);
}

bool usb_hold_stay() {
  return !gparams().usbhold_auto_release || state().hold.by_hand || fw_update_is_running() ||
         fw_port_hold_active();
}

void usb_hold_supervisor() {
  hold_state& h = state().hold;
  const double now = mono_now();
  if (!h.armed && gparams().usb_hold_auto && !h.off_for_run) {
    h.armed = true;
    h.deadline = now + kHoldAuto;
    if (!h.auto_noted) {
      h.auto_noted = true;
      journal(
          gparams().usbhold_auto_release
              ? "USBHOLD AUTO: idle ports are probed continuously (global_params.ini usb_hold_auto=1); the "
                "bootloader-STAY bit rides the probe ONLY while a flash is pending or started or after "
                "\"usbhold "
                "on\" (usbhold_auto_release=1) - a board found in its bootloader with no flash pending is "
                "released "
                "at once. Switch off: set usb_hold_auto=0, or \"usbhold off\" for this session."
              : "USBHOLD AUTO: idle ports are probed continuously with rq_options=1 (global_params.ini "
                "usb_hold_auto=1, usbhold_auto_release=0). A board that comes up in its bootloader gets ~10 "
                "s "
                "instead of ~3 to be caught. Switch off: set usb_hold_auto=0, or \"usbhold off\" for this "
                "session.");
    }
  }
  if (h.armed && now > h.deadline) {
    h.armed = false;
    h.by_hand = false;
    journal("USBHOLD: window closed by its own time limit - no board was pinned");
  } else if (h.armed) {
    const bool stay = usb_hold_stay();
    if (h.last_probe < 0 || now - h.last_probe >= kHoldProbeEvery) {
      h.last_probe = now;
      try {
        hold_pass(h, stay);
      } catch (...) {
      }
    }
  }
  scan_step();
}

void add_usb_port_commands(command_dispatcher& d) {
  d.set_handler("usbscan", cmd_usbscan);
  d.set_handler("usbconnect", cmd_usbconnect);
  d.set_handler("usbhold", cmd_usbhold);
  set_supervisor(supervisor_slot::main_modem_port, main_modem_auto_prefer_supervisor);
  set_supervisor(supervisor_slot::usb_hold, usb_hold_supervisor);
}

void usb_ports_reset() { state() = usb_state{}; }

}  // namespace vz
