#include "devices/polling/model_beats.h"

#include <QCoreApplication>
#include <QTimer>

#include "devices/checks/devices_problems.h"
#include "devices/checks/system_check.h"
#include "devices/polling/polling_scheduler.h"
#include "devices/records/robots_list.h"

namespace vz {

namespace {

model_beat_parts parts;  // set once the beats start
bool started = false;

trobots_list* list() { return parts.list ? parts.list() : nullptr; }

void max_rate_beat();
void high_rate_beat();

// Before the beats start both rest.
void rest_or_wake() {
  rest_or_wake_fast_beats(action_timers(), parts.scheduler && list() ? parts.scheduler : nullptr, &max_rate_beat,
                          &high_rate_beat);
}

void medium_rate_beat() {
  if (parts.scheduler && list()) parts.scheduler->medium_rate_tick();
  if (parts.poll_floors) parts.poll_floors();
  rest_or_wake();
}
void max_rate_beat() {
  if (parts.scheduler && list()) parts.scheduler->max_rate_tick();
  rest_or_wake();
}
void high_rate_beat() {
  if (parts.scheduler && list()) parts.scheduler->high_rate_tick();
  rest_or_wake();
}
void system_status_beat() {
  if (!parts.check || !list()) return;
  parts.check->run();
  list()->refresh_boost_row();
}
void devices_problems_beat() {
  if (trobots_list* l = list()) check_devices_problems(*l, *mismatch_window_link());
}
void connection_flags_beat() {
  if (trobots_list* l = list()) l->refresh_connection_flags();
}

}  // namespace

const std::vector<model_beat>& model_beat_plan() {
  static const std::vector<model_beat> plan = {
      {10, 2, &medium_rate_beat},       // "Medium rate devices communication"
      {23, 1, &devices_problems_beat},  // "Check devices problems"
      {33, 7, &max_rate_beat},          // "Maximum rate devices communication"
      {34, 8, &high_rate_beat},         // "High rate devices communication"
      {35, 3, &system_status_beat},     // "System status polling"
      {43, 3, &connection_flags_beat},  // "Check devices no connection status"
  };
  return plan;
}

void start_model_beats(const model_beat_parts& with) {
  if (started) return;
  started = true;
  parts = with;
  for (const model_beat& b : model_beat_plan())
    action_timers().subscribe(b.timer, b.callback, b.index, timer_subscriber_name(b.index));
  // A plain timer, not an action timer's subscriber: the countdown keeps its 100 ms ticks
  // whatever the operator does with the action timers.
  auto* commit = new QTimer(QCoreApplication::instance());
  commit->setInterval(kCommitBeatMs);
  QObject::connect(commit, &QTimer::timeout, [] {
    if (trobots_list* l = list()) l->commit_beat();
  });
  commit->start();
}

void rest_or_wake_model_beats() { rest_or_wake(); }

void run_system_status_beat() { system_status_beat(); }

}  // namespace vz
