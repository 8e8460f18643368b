#include "tessaro/core/library_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>

namespace tessaro {

std::string library_folder() {
  if (const char* home = std::getenv("TESSARO_HOME"); home && *home) {
    std::string f = home;
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    return f;
  }
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) return ".";
  std::string exe(path, size_t(n));
  auto slash = exe.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return exe.substr(0, slash);
}

std::string library_file(const std::string& name) { return library_folder() + "/" + name; }

std::string local_date_time_text() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof(buf), "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

}  // namespace tessaro
