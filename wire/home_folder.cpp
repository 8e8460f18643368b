/*
 * Gathers the environment values and the executable's path into a home_folder_facts, lets
 * home_folder_by_rule decide from those facts alone, without touching the system, then creates the
 * chosen folder.
 */
#include "wire/home_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace tessaro {

namespace {

std::string without_slash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

std::string environment(const char* name) {
  const char* v = name ? std::getenv(name) : nullptr;
  return v ? v : "";
}

std::string executable_path() {
  char path[4096];
  // readlink writes no terminating null, so the string is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  return n > 0 ? std::string(path, size_t(n)) : std::string{};
}

}  // namespace

std::string home_folder_by_rule(const home_folder_facts& f, const std::string& name) {
  if (!f.variable.empty()) return without_slash(f.variable);
  if (!f.exe_folder.empty() && f.exe_folder_writable) return without_slash(f.exe_folder);
  std::string data = f.xdg_data_home;
  if (data.empty()) data = f.user_home.empty() ? "/tmp" : without_slash(f.user_home) + "/.local/share";
  // Only this branch appends the name: user_home "/home/u/" and name "kv" give
  // "/home/u/.local/share/kv".
  return without_slash(data) + "/" + name;
}

std::string executable_name() {
  const std::string exe = executable_path();
  const auto slash = exe.rfind('/');
  return slash == std::string::npos ? exe : exe.substr(slash + 1);
}

std::string home_folder(const char* variable, const std::string& name) {
  home_folder_facts f;
  f.variable = environment(variable);
  const std::string exe = executable_path();
  // For "/kv" the slash is at 0 and substr would give an empty, thus unknown, folder.
  if (const auto slash = exe.rfind('/'); slash != std::string::npos) f.exe_folder = slash ? exe.substr(0, slash) : "/";
  f.exe_folder_writable = !f.exe_folder.empty() && access(f.exe_folder.c_str(), W_OK) == 0;
  f.xdg_data_home = environment("XDG_DATA_HOME");
  f.user_home = environment("HOME");
  const std::string folder = home_folder_by_rule(f, name);
  std::error_code ec;
  // With ec a failure does not throw; the path is returned even if the folder could not be
  // created.
  std::filesystem::create_directories(folder, ec);
  return folder;
}

}  // namespace tessaro
