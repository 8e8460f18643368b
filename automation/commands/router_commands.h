// The router-parameter commands' program-wide state: the advnia confirmation that waits and
// the advnia-always retries.
#pragma once

namespace vz {

// Forgets a waiting confirmation and the retries (a new run, tests).
void router_supervisors_reset();

}  // namespace vz
