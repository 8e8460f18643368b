/*
 * Brings up the shell's services in one pass whose order matters: the timers are touched before
 * the first subscription here, and the devices monitor comes last.
 */
#include "app/shell/shell_services.h"

#include "base/logs/actions_log.h"
#include "base/logs/events_log.h"
#include "base/messages/message_slots.h"
#include "base/timers/action_timers.h"
#include "base/state/build_profile.h"
#include "base/state/busy_predicates.h"
#include "app/shell/devices_monitor.h"
#include "base/state/message_router.h"
#include "app/shell/modifier_keys.h"
#include "base/strings/string_table.h"
#include "app/widgets/desktop_services.h"

namespace vz {

void init_shell_services(const api_version_query& query) {
  create_build_profile();
  action_timers();
  busy_lists_init();
  router_init();
  global_state_init(query);
  install_desktop_services();
  // Runs on timer 1, 1000 ms by default; the same number 28 identifies the subscriber and picks
  // its name.
  action_timers().subscribe(1, &refresh_foreground_flag, 28, timer_subscriber_name(28));
  modifier_keys_init();
  strings_init();
  create_message_slots();
  actions_log_init();
  events_log_init();
  devices_monitor_init();
}

}  // namespace vz
