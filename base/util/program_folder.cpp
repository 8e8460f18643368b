#include "base/util/program_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace vz {

namespace {

std::string with_slash(std::string p) {
  if (p.empty() || p.back() != '/') p += '/';
  return p;
}

std::string executable_folder() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) return {};
  std::string exe(path, size_t(n));
  auto slash = exe.rfind('/');
  return slash == std::string::npos ? std::string{} : exe.substr(0, slash + 1);
}

}  // namespace

std::string exe_folder() {
  if (const char* home = std::getenv("VODUDODUZ_HOME"); home && *home) {
    std::error_code ec;
    std::filesystem::create_directories(home, ec);
    return with_slash(home);
  }
  std::string exe = executable_folder();
  if (!exe.empty() && access(exe.c_str(), W_OK) == 0) return exe;
  std::string data;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    data = xdg;
  } else if (const char* h = std::getenv("HOME"); h && *h) {
    data = std::string(h) + "/.local/share";
  } else {
    data = "/tmp";
  }
  std::string folder = with_slash(data) + "vodudoduz/";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder;
}

std::string program_file(const std::string& name) { return exe_folder() + name; }

}  // namespace vz
