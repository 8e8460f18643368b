/*
 * Forwards the device code's reports to the event journal and to the router-timings completion.
 */
#include "automation/links/automation_link_on_events_journal.h"

#include "automation/commands/router_timings.h"
#include "automation/journal/events_journal.h"

namespace vz {

void automation_link_on_events_journal::journal_write(const std::string& text) { events_journal_write(text); }

void automation_link_on_events_journal::router_timings_done(bool ok, uint8_t status, const std::string& device_name) {
  // Without an armed hook the result is dropped here.
  if (portion17_hook_armed()) on_portion17_done(ok, status, device_name);
}

}  // namespace vz
