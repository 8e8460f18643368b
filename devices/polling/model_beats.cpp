#include "devices/polling/model_beats.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

#include "base/queue/async_queue_db.h"
#include "base/queue/standing_exchange.h"
#include "base/settings/global_params.h"
#include "base/state/global_state.h"

#include "devices/checks/devices_problems.h"
#include "devices/checks/system_check.h"
#include "devices/polling/polling_scheduler.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/modem_requests.h"

namespace vz {

namespace {

model_beat_parts parts;  // set once the beats start
bool started = false;

trobots_list* list() { return parts.list ? parts.list() : nullptr; }

void max_rate_beat();
void high_rate_beat();

constexpr int32_t kMaxRateSubscriber = 33;

// While the 10 ms beat would ask for the coordinates pack and nothing else, the exchange
// worker asks it on its own clock at the beat's interval and hands the answers back once
// per map frame, and the beat rests: the GUI thread no longer wakes a hundred times a
// second for it. A pack due while the queue has work waits until it is idle (the worker
// is told); a long queue (where the beat passes most of its ticks) or a window that reads
// at the beat stands it down and the beat takes over as before.
struct standing_packs {
  bool up = false;
  coordinates_pack_reads::asked asked;
  int32_t interval_ms = 0;
  int32_t frame_rate = 0;
  bool queue_idle = false;  // at the last look
};
standing_packs standing;

bool queue_idle_now() {
  const tasync_queue* q = get_async_queue();
  return q->count() == 0 && !q->busy && !q->exclusive;
}

bool same_asks(const coordinates_pack_reads::asked& a, const coordinates_pack_reads::asked& b) {
  return a.options == b.options && a.ranges_option == b.ranges_option && a.modem == b.modem;
}

// Stands the packs up, keeps them or stands them down; true while they stand.
bool look_at_standing_packs() {
  trobots_list* l = list();
  const int32_t interval = action_timers().subscriber_interval(kMaxRateSubscriber);
  trobot_async_read_devices_coordinates_pack* item = nullptr;
  if (parts.scheduler && l && !app_closing() && interval > 0 &&
      get_async_queue()->count() <= tpolling_scheduler::kLongQueue && parts.scheduler->max_rate_asks_only_packs())
    item = &l->device0()->request<trobot_async_read_devices_coordinates_pack>();
  if (!item || item->is_queued() || !item->may_stand()) {
    if (standing.up) exchange_stand_down();
    standing.up = false;
    return false;
  }
  const coordinates_pack_reads::asked asked = item->asked_now();
  const int32_t rate = std::clamp(int32_t(gparams().map_refresh_rate), 1, 100);
  if (standing.up && same_asks(asked, standing.asked) && interval == standing.interval_ms && rate == standing.frame_rate)
    return true;
  exchange_stand(item->standing_run(), interval / 1000.0, 1.0 / rate);
  standing.up = exchange_standing();  // no worker: the beat keeps the packs
  standing.asked = asked;
  standing.interval_ms = interval;
  standing.frame_rate = rate;
  return standing.up;
}

// Before the beats start both rest.
void rest_or_wake() {
  const bool stands = look_at_standing_packs();
  rest_or_wake_fast_beats(action_timers(), parts.scheduler && list() ? parts.scheduler : nullptr, &max_rate_beat,
                          &high_rate_beat, stands);
}

// The queue changed: the packs look again when it turned idle or busy.
void queue_changed() {
  const bool idle = queue_idle_now();
  const bool long_queue = get_async_queue()->count() > tpolling_scheduler::kLongQueue;
  if (idle == standing.queue_idle && !(long_queue && standing.up)) return;
  standing.queue_idle = idle;
  if (started) rest_or_wake();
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
  exchange_standing_look() = &queue_changed;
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
