// Whether a file exists, answered from a cache that a background thread refreshes four
// times a second, so that a slow or disconnected network folder never blocks the caller.
// Only the first question about a name tests the disk directly.
#pragma once

#include <cstdint>
#include <string>

namespace vz {

// Exact, case-sensitive names. A name that cannot be tested counts as absent.
bool file_present(const std::string& file_name);

// Probe passes completed since the start (a pass tests every registered name).
uint64_t file_probe_passes();

// Stops the probe thread at exit (waits up to 3 s); a later question starts it again.
void file_probe_shutdown();

}  // namespace vz
