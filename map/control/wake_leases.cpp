/*
 * Writes one expiry line into each file the setting names. write_wake_leases splits the setting,
 * has wake_lease_target turn each entry into a resolved path, and hands that path to write_whole.
 * Whichever step fails fills in the reason for the log, and the remaining entries are still
 * handled.
 */
#include "map/control/wake_leases.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base/logs/events_log.h"
#include "base/settings/settings_readers.h"
#include "base/util/date_time.h"
#include "base/util/replace_file.h"

namespace vz {

namespace fs = std::filesystem;

namespace {

// The rename replaces a link rather than writing through it; a link already standing
// there is refused all the same, so that the operator hears of it.
bool write_whole(const std::string& path, const std::string& text, std::string& reason) {
  struct stat st{};
  // lstat describes the link itself, where stat would follow it. A file that does not exist yet
  // makes lstat fail and is simply written.
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    reason = "is a symbolic link";
    return false;
  }
  try {
    replace_file(path, text);
  } catch (const std::system_error& e) {
    reason = e.what();
    return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> wake_lease_entries(const std::string& setting) {
  std::vector<std::string> out;
  size_t at = 0;
  // An empty piece yields no entry, so "a;;b" gives a and b; after the last piece at passes the
  // size and ends the loop.
  while (at <= setting.size()) {
    size_t end = setting.find(';', at);
    if (end == std::string::npos) end = setting.size();
    std::string entry(trim_below_33(std::string_view(setting).substr(at, end - at)));
    if (!entry.empty()) out.push_back(std::move(entry));
    at = end + 1;
  }
  return out;
}

std::string wake_lease_line(double local_days) {
  const calendar_time t = decode_date_time(local_days);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d\n", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return text;
}

bool wake_lease_target(const std::string& folder, const std::string& entry, std::string& path,
                       std::string& reason) {
  if (folder.empty() || entry.empty() || entry.find('\0') != std::string::npos) {
    reason = "no file name";
    return false;
  }
  std::error_code ec;
  const fs::path base = fs::weakly_canonical(fs::path(folder), ec);
  if (ec) {
    reason = "the data folder cannot be found";
    return false;
  }
  fs::path given(entry);
  // This must come before lexically_normal, which would fold ".." away; even "x/../y" is refused.
  for (const fs::path& part : given)
    if (part == "..") {
      reason = "leaves the program's data folder";
      return false;
    }
  const fs::path full = (given.is_absolute() ? given : base / given).lexically_normal();
  // The folder the file goes to, with its links resolved, must be the data folder or lie
  // below it.
  const fs::path parent = fs::weakly_canonical(full.parent_path(), ec);
  if (ec || full.filename().empty()) {
    reason = "no file name";
    return false;
  }
  // Whole path parts are compared, so /data2 does not count as lying in /data. All parts of base
  // must be matched.
  const auto [b, p] = std::mismatch(base.begin(), base.end(), parent.begin(), parent.end());
  if (b != base.end()) {
    reason = "lies outside the program's data folder";
    return false;
  }
  // Only the parent is resolved; the last name is kept as given, so that write_whole can still see
  // a link there.
  path = (parent / full.filename()).string();
  return true;
}

int write_wake_leases(const std::string& setting, const std::string& folder, double now_days, int minutes) {
  // Days are the unit: 90 minutes become 0.0625.
  const float fraction = float(minutes) / 1440.0f;
  const std::string line = wake_lease_line(now_days + double(fraction));
  int written = 0;
  for (const std::string& entry : wake_lease_entries(setting)) {
    std::string path, reason;
    if (!wake_lease_target(folder, entry, path, reason) || !write_whole(path, line, reason)) {
      log_event("wake lease not written", entry + ": " + reason);
      continue;
    }
    ++written;
  }
  return written;
}

}  // namespace vz
