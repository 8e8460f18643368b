/*
 * Keeps the host program's folder behind a mutex, works out the library's folder afresh on each
 * call, and formats local time for the logs.
 */
#include "tessaro/core/library_folder.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "tessaro.h"
#include "wire/home_folder.h"

namespace tessaro {

namespace {

// Built on first use, so calls made during load-time initialisation find it ready.
std::mutex& host_folder_lock() {
  static std::mutex m;
  return m;
}
std::string& host_folder() {
  static std::string f;
  return f;
}

}  // namespace

void set_host_folder(const std::string& folder) {
  std::lock_guard<std::mutex> g(host_folder_lock());
  host_folder() = folder;
}

std::string library_folder() {
  std::string host;
  {
    std::lock_guard<std::mutex> g(host_folder_lock());
    host = host_folder();
  }
  const char* home = std::getenv("TESSARO_HOME");
  // An empty TESSARO_HOME counts as unset, so a named host folder still applies.
  if (host.empty() || (home && *home)) return home_folder("TESSARO_HOME", executable_name());
  return host;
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

extern "C" void set_host_program_folder(const char* folder) {
  // Null becomes the empty text that forgets the folder; the loop below turns "/data//" into
  // "/data" but keeps a lone "/".
  std::string f = folder ? std::string(folder, strnlen(folder, 4096)) : std::string{};
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  tessaro::set_host_folder(f);
}
