/*
 * Runs a chain of timed steps from one supervisor, each step scheduling the next through a due
 * time in a shared state: modem restart, check for old units, sleep broadcast, wake broadcast.
 * Apart from the chain, it periodically expels old units, but not while a re-race wake is due. The
 * wake broadcast starts the latency tracking, which a second supervisor follows until the marked
 * devices are awake or the limit passes. Both states are unlocked statics, so all calls belong on
 * one thread.
 */
#include "automation/commands/twin_guard.h"

#include <array>
#include <ctime>
#include <vector>

#include "automation/command_file/command_file_unit.h"
#include "automation/command_file/command_files.h"
#include "automation/commands/command_text.h"
#include "automation/commands/radio_channel.h"
#include "automation/commands/status_report.h"
#include "automation/journal/events_journal.h"
#include "base/settings/global_params.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/network_blocks.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "map/data/range_matrix.h"
#include "map/data/submap_model.h"
#include "tessaro.h"

namespace vz {

namespace {

constexpr int kExpelEveryTicks = 30;
constexpr double kExpelSpacing = 150;
constexpr double kReraceWakeAfter = 25;
constexpr double kOutcomeCheckAfter = 45;
constexpr double kFreezeRestartAfter = 10;
constexpr double kFreezeWindow = 90;
constexpr double kFirstRebindAfter = 8;
constexpr double kLatencyLimit = 300;
constexpr uint8_t kSleepKind = 0;
constexpr uint8_t kWakeKind = 2;

// The times are mono seconds and 0 means nothing is due; for last_expulsion it means none was made
// yet. A step clears its own due time before acting, so it runs once per scheduling.
struct guard_state {
  long ticks = 0;
  double last_expulsion = 0;
  double rerace_wake = 0;
  double outcome_check = 0;
  double freeze_restart = 0;
  freeze_rebind rebind;
};
guard_state& guard() {
  static guard_state g;
  return g;
}

// The marks are indexed by radio address, not by record, so no device pointer is kept between
// ticks.
struct latency_state {
  bool armed = false;
  double broadcast = 0;     // mono seconds
  std::string clock_text;   // hh:nn:ss of the broadcast
  std::array<bool, 256> marked{};
};
latency_state& latency() {
  static latency_state l;
  return l;
}

trobot_vodudoduz_parameters* device0() {
  trobots_list* list = robots_list();
  return list ? list->device0() : nullptr;
}

// Device 0 is left out, so the modem itself can be neither expelled nor marked for the latency.
template <class F>
void for_each_listed(F&& f) {
  trobots_list* list = robots_list();
  if (!list) return;
  list->for_each_device([&](trobot_vodudoduz_parameters& d) {
    if (&d != list->device0()) f(d);
  });
}

// A unit whose version is not known yet is not counted as old, and neither is one that sleeps.
bool is_pre8(const trobot_vodudoduz_parameters& d) {
  return d.version_known && !d.sleeping && d.is_awake() && device_type_is_beacon(d.type_code) &&
         d.firmware_major < 8;
}

// The units are gathered first so that the removals run after the list walk, not inside it. The
// pointers are borrowed from the list and are meant for the current step only.
std::vector<trobot_vodudoduz_parameters*> pre8_units() {
  std::vector<trobot_vodudoduz_parameters*> out;
  for_each_listed([&](trobot_vodudoduz_parameters& d) {
    if (is_pre8(d)) out.push_back(&d);
  });
  return out;
}

void expulsion_step(double now) {
  guard_state& g = guard();
  ++g.ticks;
  // Three gates: every 30th tick, more than 150 s since the last expulsion, and no re-race wake
  // due. After an expulsion at 1000 s, the next can come on the first 30th tick past 1150 s.
  if (!gparams().twin_guard_expel_pre8 || g.ticks % kExpelEveryTicks != 0 ||
      !(g.last_expulsion == 0 || now - g.last_expulsion > kExpelSpacing) || g.rerace_wake != 0)
    return;
  const auto units = pre8_units();
  if (units.empty()) return;
  const int address = radio_address_of(*units.back());
  if (address > 0) {
    tsubmaps_list& submaps = main_submaps();
    for (int32_t i = 0; i < submaps.count(); ++i) {
      tsubmap* s = submaps.at(i);
      if (!s->has_beacon(uint8_t(address))) continue;
      events_journal_add("TWIN-GUARD: pre-8.x unit on addr " + std::to_string(address) + " found INSIDE submap " +
                         std::to_string(s->id()) + " - removing the membership");
      s->remove_beacon(uint8_t(address));
      if (trobot_vodudoduz_parameters* d0 = device0()) write_submap_params(*d0, 0, false, 0);
    }
  }
  // Stamped only when units were found, so a search that finds none does not start the 150 s
  // spacing.
  g.last_expulsion = now;
  for (trobot_vodudoduz_parameters* d : units) {
    events_journal_add("TWIN-GUARD: expelling pre-8.x unit, addr " + std::to_string(radio_address_of(*d)) + " cpu " +
                       device_cpu_text(*d) + " - removed from the network (auto, radio-only)");
    remove_from_network(*d);
  }
}

void rerace_wake_step(double now) {
  guard_state& g = guard();
  if (g.rerace_wake == 0 || now < g.rerace_wake) return;
  g.rerace_wake = 0;
  trobot_vodudoduz_parameters* d0 = device0();
  if (!d0 || !force_sleep_wake(*d0, kWakeKind, true)) return;
  main_range_matrix().clear();
  // Taken in the same step as the broadcast, while the records still show which devices were
  // asleep.
  wake_latency_snapshot();
  events_journal_add("TWIN-GUARD: re-race wake sent (the NIA unit wins the registration race)");
}

void outcome_step(double now) {
  guard_state& g = guard();
  if (g.outcome_check == 0 || now < g.outcome_check || !gparams().twin_guard_expel_pre8) return;
  g.outcome_check = 0;
  if (!pre8_units().empty()) {
    events_journal_add("TWIN-GUARD: a pre-8.x unit holds a registered address after the restart - re-racing with "
                       "sleep/wake");
    trobot_vodudoduz_parameters* d0 = device0();
    if (d0 && force_sleep_wake(*d0, kSleepKind, true)) main_range_matrix().clear();
  }
  // The wake is scheduled even when no old unit was found and no sleep was sent. Counted from the
  // freeze's call, the earliest times are: restart at 10 s, this check at 55 s, wake at 80 s.
  g.rerace_wake = now + kReraceWakeAfter;
}

void freeze_restart_step(double now) {
  guard_state& g = guard();
  if (g.freeze_restart == 0 || now < g.freeze_restart) return;
  g.freeze_restart = 0;
  trobot_vodudoduz_parameters* d0 = device0();
  if (!d0) return;
  // The port is noted before the reset, because afterwards the program may be bound to another
  // one. With a restart at 100 s, the first rebind is due at 108 s and the window ends at 190 s.
  g.rebind.port_name = "COM" + std::to_string(get_modem_comport_num());
  g.rebind.window_end = now + kFreezeWindow;
  g.rebind.first_rebind = now + kFirstRebindAfter;
  force_reset(*d0, false);
  g.outcome_check = now + kOutcomeCheckAfter;
  events_journal_add("FREEZEMAP: modem restart issued (live distance ring revival); twin race outcome check in 45 s; "
                     "the Vodudoduz will be re-bound to " + g.rebind.port_name +
                     " if it falls to another port meanwhile");
}

std::string clock_text_now() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char buf[16];
  std::strftime(buf, sizeof buf, "%H:%M:%S", &local);
  return buf;
}

}  // namespace

// Each step of the chain runs before the one that schedules it, so a newly set time is first
// looked at on the next tick. The expulsion comes first and still sees a wake that falls due in
// this tick, so the two never share one.
void twin_guard_supervisor() {
  const double now = mono_now();
  expulsion_step(now);
  rerace_wake_step(now);
  outcome_step(now);
  freeze_restart_step(now);
}

// A new snapshot replaces a tracking still under way; its remaining marks are dropped without a
// journal line.
void wake_latency_snapshot() {
  latency_state& l = latency();
  l.broadcast = mono_now();
  l.clock_text = clock_text_now();
  l.marked.fill(false);
  for_each_listed([&](trobot_vodudoduz_parameters& d) {
    const int a = radio_address_of(d);
    if (d.sleeping && a >= 0 && a <= 255) l.marked[size_t(a)] = true;
  });
  l.armed = true;
}

void wake_latency_supervisor() {
  latency_state& l = latency();
  if (!l.armed || !robots_list()) return;
  const double since = mono_now() - l.broadcast;
  bool pending = false;
  for_each_listed([&](trobot_vodudoduz_parameters& d) {
    const int a = radio_address_of(d);
    if (a < 0 || a > 255 || !l.marked[size_t(a)]) return;
    // Awake alone is not enough: the device must also have its init confirmed, so the logged time
    // runs until then, to the precision of the tick.
    if (!d.sleeping && d.is_awake() && d.init_confirmed()) {
      events_journal_add("WAKE-LATENCY: dev " + std::to_string(a) + " awake after " + fixed_text(since, 1) +
                         " s (wake broadcast of " + l.clock_text + ")");
      l.marked[size_t(a)] = false;
    } else {
      pending = true;
    }
  });
  // Devices that woke in this very pass lost their mark above and are not reported as failed. A
  // marked device that has left the list does not count as pending, but is named here if its mark
  // is still set.
  if (since > kLatencyLimit) {
    for (int a = 0; a < 256; ++a)
      if (l.marked[size_t(a)]) events_journal_add("WAKE-LATENCY: dev " + std::to_string(a) + " did NOT wake within 300 s");
    l.armed = false;
  } else if (!pending) {
    l.armed = false;
  }
}

void twin_guard_schedule_freeze_restart() { guard().freeze_restart = mono_now() + kFreezeRestartAfter; }
// Stops only a restart not yet issued; an outcome check or rebind window already set stays.
void twin_guard_cancel_freeze_restart() { guard().freeze_restart = 0; }
bool twin_guard_freeze_restart_pending() { return guard().freeze_restart != 0; }
// Hands out the live state, so the caller's changes take effect here.
freeze_rebind& twin_guard_freeze_rebind() { return guard().rebind; }

bool main_modem_bound() {
  const trobot_vodudoduz_parameters* d0 = device0();
  return d0 && device_type_is_modem(d0->type_code) && !hw_variant_is_rhu(d0->variant);
}

// Names are compared trimmed and without regard to case, so "COM5 " matches "com5". The first unit
// on the port decides; type codes 0 and 255 do not count as known, which leaves such a port open
// to the auto-prefer probes and trials.
bool port_is_known_unit(const std::string& port) {
  if (!gparams().auto_prefer_skip_known_units) return false;
  trobots_list* list = robots_list();
  if (!list) return false;
  const std::string wanted = lower_ascii(trim_command_text(port));
  for (const auto& unit : list->units()) {
    const auto* usb = dynamic_cast<const trobot_vodudoduz_parameters_ext_usb*>(unit.get());
    if (!usb || lower_ascii(trim_command_text(usb->port_name)) != wanted) continue;
    if (usb->type_code == 0 || usb->type_code == 255) return false;
    if (device_type_is_modem(usb->type_code) && !hw_variant_is_rhu(usb->variant)) return false;
    return true;
  }
  return false;
}

void twin_guard_reset() {
  guard() = {};
  latency() = {};
}

void add_twin_guard_supervisors(command_dispatcher&) {
  set_supervisor(supervisor_slot::wake_latency, wake_latency_supervisor);
  set_supervisor(supervisor_slot::twin_guard, twin_guard_supervisor);
}

}  // namespace vz
