/*
 * Picks a private folder for the user and claims the first free numbered lock file in it. The
 * claim lives in a process-wide descriptor and name, which another_instance_running uses to skip
 * its own slot while it probes the others. Take the slot before probing, or this copy has no name
 * to skip.
 */
#include "app/shell/instance_slots.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace vz {

namespace {

int g_slot_fd = -1;
std::string g_slot_name;
bool g_other_found = false;

// A folder only this user can enter; anything else could let another user hold or fake
// our slots.
bool private_folder(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

std::string slot_file(const std::string& folder, int n) {
  return folder + instance_slot_name(n) + ".lock";
}

}  // namespace

std::string instance_slot_name(int n) {
  std::string name = "Korvane Vodudoduz";
  if (n > 0) name += std::to_string(n);
  return name;
}

std::string user_runtime_folder() {
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg == '/') {
    std::string folder = xdg;
    if (private_folder(folder)) return folder.back() == '/' ? folder : folder + "/";
  }
  const std::string folder = (std::filesystem::temp_directory_path() /
                              ("vodudoduz-" + std::to_string(getuid())))
                                 .string();
  // A folder left by an earlier run is accepted here, but it still has to pass the private_folder
  // check below.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return private_folder(folder) ? folder + "/" : std::string{};
}

int take_instance_slot() {
  g_slot_name.clear();
  const std::string folder = user_runtime_folder();
  if (folder.empty()) return -1;
  for (int n = 0; n < kInstanceSlots; ++n) {
    const std::string path = slot_file(folder, n);
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // The new slot is already locked when the old one is given up, so a repeated call never
      // leaves a gap without a slot.
      if (g_slot_fd >= 0) close(g_slot_fd);
      g_slot_fd = fd;  // held until the process ends
      g_slot_name = instance_slot_name(n);
      return n;
    }
    close(fd);
  }
  return -1;
}

std::string instance_mutex_name() { return g_slot_name; }

bool another_instance_running() {
  g_other_found = false;
  const std::string folder = user_runtime_folder();
  if (folder.empty()) return false;
  for (int n = 0; n < kInstanceSlots; ++n) {
    // flock conflicts between two separate opens even within one process, so probing its own slot
    // would report this copy as another one.
    if (instance_slot_name(n) == g_slot_name) continue;
    int fd = open(slot_file(folder, n).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;  // never taken
    // The probe asks for a shared lock, so two copies probing at once do not mistake each other
    // for a slot holder.
    const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);  // closing drops the probe's own lock
    if (held) {
      g_other_found = true;
      break;
    }
  }
  return g_other_found;
}

bool other_instance_found() { return g_other_found; }

}  // namespace vz
