// Wake-lease files: one line telling outside programs until when the map is meant to stay
// awake ("2026-12-12 18:40:05" and a line end, local time). The setting lists the files,
// separated by ";". The program writes them only inside its own data folder, never through
// a symbolic link, and always whole: a temporary file beside the target is renamed over
// it. A file that cannot be written is logged and skipped.
#pragma once

#include <string>
#include <vector>

namespace vz {

// The non-empty entries of the setting, spaces around each trimmed, in order.
std::vector<std::string> wake_lease_entries(const std::string& setting);

// The lease line of a day-based local date-time.
std::string wake_lease_line(double local_days);

// Where an entry may be written: a relative entry lies in the folder; an absolute one must
// already lie inside it. False with the reason for an entry that leaves the folder (also
// by "..") or names the folder itself.
bool wake_lease_target(const std::string& folder, const std::string& entry, std::string& path,
                       std::string& reason);

// Writes every file of the setting with the expiry now + minutes; answers how many were
// written. Refusals and failures go to the events log.
int write_wake_leases(const std::string& setting, const std::string& folder, double now_days, int minutes);

}  // namespace vz
