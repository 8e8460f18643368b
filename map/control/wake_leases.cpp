#include "map/control/wake_leases.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/logs/events_log.h"
#include "base/settings/settings_readers.h"
#include "base/util/date_time.h"

namespace vz {

namespace fs = std::filesystem;

namespace {

// Writes the whole text into a fresh file beside the target and renames it over the
// target; the rename replaces a link rather than writing through it.
bool write_whole(const std::string& path, const std::string& text, std::string& reason) {
  struct stat st{};
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    reason = "is a symbolic link";
    return false;
  }
  const std::string temp = path + ".tmp" + std::to_string(getpid());
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
  if (!ok) reason = std::strerror(errno);
  if (close(fd) != 0 && ok) {
    ok = false;
    reason = std::strerror(errno);
  }
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    reason = std::strerror(errno);
  }
  if (!ok) unlink(temp.c_str());
  return ok;
}

}  // namespace

std::vector<std::string> wake_lease_entries(const std::string& setting) {
  std::vector<std::string> out;
  size_t at = 0;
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
  const auto [b, p] = std::mismatch(base.begin(), base.end(), parent.begin(), parent.end());
  if (b != base.end()) {
    reason = "lies outside the program's data folder";
    return false;
  }
  path = (parent / full.filename()).string();
  return true;
}

int write_wake_leases(const std::string& setting, const std::string& folder, double now_days, int minutes) {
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
