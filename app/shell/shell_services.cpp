#include "app/shell/shell_services.h"

#include "app/logs/actions_log.h"
#include "app/logs/events_log.h"
#include "app/messages/message_slots.h"
#include "app/shell/action_timers.h"
#include "app/shell/build_profile.h"
#include "app/shell/busy_predicates.h"
#include "app/shell/devices_monitor.h"
#include "app/shell/message_router.h"
#include "app/shell/modifier_keys.h"
#include "app/strings/string_table.h"

namespace vz {

void init_shell_services(const api_version_query& query) {
  create_build_profile();
  action_timers();
  busy_lists_init();
  router_init();
  global_state_init(query);
  modifier_keys_init();
  strings_init();
  create_message_slots();
  actions_log_init();
  events_log_init();
  devices_monitor_init();
}

}  // namespace vz
