/*
 * Hands the address of a device that registered again on to note_reregistration, keeping nothing.
 */
#include "automation/links/live_reregistration_on_channel_sweep.h"

#include "automation/commands/channel_sweep.h"

namespace vz {

void live_reregistration_on_channel_sweep::device_reregistered(int32_t address) { note_reregistration(address); }

}  // namespace vz
