/*
 * Carries the user's files of an earlier installation over into the one that is starting, and
 * keeps a list of installations for next time. run asks for the target folders and their created
 * flags, then either copies from a recorded installation or goes through the searches around the
 * program folder, and records itself last. The searches read first_run_, targets_ and created_, so
 * run has to fill these beforehand. All copying ends in copy_absent, which refuses an existing
 * target; of two sources with the same file name the first one copied therefore wins.
 */
#include "base/util/previous_install.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/settings/global_params.h"
#include "base/settings/settings_readers.h"
#include "base/state/build_profile.h"
#include "base/util/date_time.h"
#include "base/util/program_folder.h"
#include "base/util/text_format.h"
#include "base/util/type_name.h"

namespace vz {

namespace fs = std::filesystem;

namespace {

constexpr int kListMax = 10;
// Limits for searches in big trees: the first applies to each folder listed, the second to a whole
// nearby search over all its levels.
constexpr int kContentEntriesMax = 200;
constexpr int kNearbyVisitsMax = 2000;

const char* const kForeignPrefixes[] = {"korvane_Kubrel2_SW_", "korvane_Brizo_SW_", "korvane_RCU_SW_",
                                        "korvane_distance_meter_SW_"};

// Where the program folder sits inside a package, in search order.
const char* const kPackagePlaces[] = {
    "01_Common_Indoor_positioning_SW/01_Vodudoduz/01_windows/Vodudoduz",
    "01_Common_Indoor_positioning_SW/01_Vodudoduz/01_windows/vodudoduz_64bit_exe",
    "01_Common_Indoor_positioning_SW/01_Vodudoduz/01_windows/vodudoduz_32bit_exe",
    "01_Vodudoduz/01_windows/Vodudoduz",
    "01_Vodudoduz/01_windows/vodudoduz_64bit_exe",
    "01_Vodudoduz/01_windows/vodudoduz_32bit_exe",
};

bool contains_ci(const std::string& text, const std::string& part) {
  return lower_ascii(text).find(lower_ascii(part)) != std::string::npos;
}

bool starts_ci(const std::string& text, const std::string& prefix) {
  return lower_ascii(text).rfind(lower_ascii(prefix), 0) == 0;
}

std::string with_slash(std::string p) {
  if (p.empty() || p.back() != '/') p += '/';
  return p;
}

std::string join(const std::string& folder, const std::string& name) { return with_slash(folder) + name; }

// The folder `levels` above the given one (without a trailing '/'); the root stays the root.
std::string levels_up(const std::string& folder, int levels) {
  fs::path p = fs::path(folder).lexically_normal();
  // A path ending in '/' has an empty last part, and without this step the first level up would
  // merely drop the slash: /a/b/ with one level gives /a.
  if (!p.has_filename()) p = p.parent_path();
  for (int i = 0; i < levels; ++i) p = p.parent_path();
  return p.string();
}

std::string base_name(const std::string& folder) {
  fs::path p = fs::path(folder).lexically_normal();
  if (!p.has_filename()) p = p.parent_path();
  return p.filename().string();
}

// A trailing '/' would make lstat follow a link: the name itself is examined.
bool lstat_ok(std::string path, struct stat& st) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return lstat(path.c_str(), &st) == 0;
}

bool is_real_dir(const std::string& path) {
  struct stat st {};
  return lstat_ok(path, st) && S_ISDIR(st.st_mode);
}

// A folder of this user that is no link: the only kind of folder anything is taken from.
bool own_real_dir(const std::string& path) {
  struct stat st {};
  return lstat_ok(path, st) && S_ISDIR(st.st_mode) && st.st_uid == getuid();
}

bool same_folder(const std::string& a, const std::string& b) {
  std::error_code ec1, ec2;
  // Links and dots are resolved for as much of the path as exists, so two spellings of one folder
  // compare equal. If that fails the texts are compared, with a trailing '/' ignored.
  const fs::path pa = fs::weakly_canonical(a, ec1), pb = fs::weakly_canonical(b, ec2);
  if (ec1 || ec2) return with_slash(a) == with_slash(b);
  return pa == pb;
}

// A link has both flags false, as list_dir does not follow it, so the searches and copies below
// pass over it.
struct dir_entry {
  std::string name;
  bool is_dir = false;  // a real folder, not a link to one
  bool is_file = false;
  int64_t mtime_ns = 0;
};

// The folder's entries in the order the file system lists them, "." and ".." left out.
std::vector<dir_entry> list_dir(const std::string& folder, int max_entries = -1) {
  std::vector<dir_entry> out;
  DIR* d = opendir(folder.c_str());
  if (!d) return out;
  int read = 0;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (max_entries >= 0 && ++read > max_entries) break;
    struct stat st {};
    if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    out.push_back({name, S_ISDIR(st.st_mode), S_ISREG(st.st_mode),
                   int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec});
  }
  closedir(d);
  return out;
}

int64_t mtime_ns(const std::string& path) {
  struct stat st {};
  if (!lstat_ok(path, st)) return 0;
  return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Copies a file of this user to a target that does not exist yet, keeping its
// modification time. The source is checked on the opened file, so a file swapped for a
// link or for another user's file after the listing is refused as well.
bool copy_absent(const std::string& source, const std::string& target) {
  const int in = open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st {};
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
    close(in);
    return false;
  }
  // O_EXCL makes the call fail when the name exists, even as a broken link. Test and creation are
  // one step, so a file that appears in between is not overwritten.
  const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (out < 0) {
    close(in);
    return false;
  }
  bool ok = true;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(in, buffer, sizeof(buffer));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    // write may take less than asked: of 65536 bytes read it may accept 40000, and the next round
    // sends the other 25536 from there.
    for (ssize_t done = 0; done < n && ok;) {
      const ssize_t w = write(out, buffer + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) ok = false;
      else done += w;
    }
    if (!ok) break;
  }
  if (ok) {
    // Set after the last write, since writing moves the modification time. A failure here is
    // ignored and the copy still counts.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out, times);
  }
  close(in);
  if (close(out) != 0) ok = false;
  if (!ok) unlink(target.c_str());  // no half file left behind
  return ok;
}

std::string list_time_text(double days) {
  const calendar_time t = decode_date_time(days);
  return int_to_str_pad4(t.year) + "-" + int_to_str_pad2(t.month) + "-" + int_to_str_pad2(t.day) + " " +
         int_to_str_pad2(t.hour) + ":" + int_to_str_pad2(t.minute) + ":" + int_to_str_pad2(t.second);
}

bool own_regular_file(const std::string& path) {
  struct stat st {};
  return lstat_ok(path, st) && S_ISREG(st.st_mode) && st.st_uid == getuid();
}

}  // namespace

// ---- Items ----

struct install_item {
  int target;             // index into the targets: 0 program folder, 1 maps, 2 floor plans, ...
  const char* subfolder;  // empty: the program folder itself
  const char* mask;       // a file name, or "*" for every file
};

namespace {

// The values index kTargetFolders, targets_ and created_ alike, and run loops from t_maps to
// t_config. A new target belongs between those two, at the same place in both lists.
enum target_index { t_program = 0, t_maps, t_floorplans, t_programs, t_config };
const char* const kTargetFolders[] = {nullptr, "maps", "floorplans", "movement_programs", "config"};

// The row with the null mask ends the table and stops the loops over it, so new rows go above it.
const install_item kItems[] = {
    {t_program, "", "global_params.ini"},
    {t_program, "", "roviks_list.ini"},
    {t_maps, "maps", "*"},
    {t_floorplans, "floorplans", "*"},
    {t_programs, "movement_programs", "*"},
    {t_config, "config", "*"},
    {0, nullptr, nullptr},
};

const install_item* items_begin() { return kItems; }

}  // namespace

// ---- Names ----

std::string edition_key(const tvodudoduz_profile& profile) {
  // typeid on the reference gives the class of the object itself, not the declared one: the class
  // tvodudoduz_profile_kubrel2 yields kubrel2. The key names this edition's section in the
  // installations list.
  std::string key = lower_ascii(short_type_name(typeid(profile)));
  const std::string prefix = "tvodudoduz_profile_";
  if (key.rfind(prefix, 0) == 0) key.erase(0, prefix.size());
  else if (key == "tvodudoduz_profile") key.clear();
  return key.empty() ? "unknown" : key;
}

std::string package_prefix(const tvodudoduz_profile& profile) {
  if (dynamic_cast<const tvodudoduz_profile_kubrel2*>(&profile)) return "korvane_Kubrel2_SW_";
  if (dynamic_cast<const tvodudoduz_profile_distance_meter*>(&profile)) return "korvane_distance_meter_SW_";
  return "korvane_SW_";
}

bool is_install_folder(const std::string& path) {
  struct stat st {};
  return is_real_dir(path) && lstat_ok(join(path, kInstallProgramFile), st) &&
         lstat_ok(join(path, kInstallLibraryFile), st) && is_real_dir(join(path, "defaults"));
}

// The whole path is searched, so an installation counts as foreign even when just a folder far
// above it bears another edition's prefix.
bool is_foreign_package(const std::string& path, const std::string& own_prefix) {
  for (const char* p : kForeignPrefixes)
    if (lower_ascii(p) != lower_ascii(own_prefix) && contains_ci(path, p)) return true;
  // The specific prefixes do not contain the general one, so a specific edition's own package name
  // does not match here.
  return lower_ascii(own_prefix) != lower_ascii("korvane_SW_") && contains_ci(path, "korvane_SW_");
}

std::string installs_list_path() {
  std::string base;
  // A relative value is ignored and HOME is tried next. With neither usable, the empty result
  // turns off both reading and writing of the list.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home == '/') base = std::string(home) + "/.local/share";
  if (base.empty()) return {};
  return with_slash(base) + "Korvane/vodudoduz_installs.ini";
}

// ---- The import ----

tprevious_install_import::tprevious_install_import(install_import_options options) : o_(std::move(options)) {
  o_.program_folder = with_slash(o_.program_folder);
}

void tprevious_install_import::log(const std::string& line) {
  if (log_) std::fprintf(log_, "%s\r\n", line.c_str());
}

bool tprevious_install_import::is_this_install(const std::string& folder) const {
  return same_folder(folder, o_.program_folder);
}

const std::string& tprevious_install_import::target_of(const item& it) const { return targets_[it.target]; }

// Decides whether a search may bring this item. A folder just created holds nothing of the user's
// yet, so it may be filled; a first run widens that for some pairs of search and item. Example: on
// a later start with global_params.ini gone, the siblings search leaves it alone while levels and
// content may fetch it.
bool tprevious_install_import::wanted(list_kind list, const item& it) const {
  const bool created = created_[it.target];
  std::error_code ec;
  // The link itself is looked at, so a broken link counts as present. The value matters just for
  // t_program, where the mask is a file name.
  const bool missing = !fs::exists(fs::symlink_status(o_.program_folder + it.mask, ec));
  switch (it.target) {
    case t_program:
      if (std::string(it.mask) == "roviks_list.ini") return first_run_;
      return list == list_kind::siblings ? first_run_ : missing || first_run_;
    case t_maps:
      return created;
    case t_floorplans:
      return list == list_kind::levels ? created || first_run_ : created;
    default:
      return list == list_kind::content ? created : created || first_run_;
  }
}

// Takes plain files directly in the folder, not those in subfolders. A refused or failed copy is
// passed over in silence, so copied_ and the log hold just the files really made.
void tprevious_install_import::copy_files(const std::string& source_folder, const item& it,
                                          const std::string& prefix) {
  const std::string& target = target_of(it);
  for (const auto& e : list_dir(source_folder)) {
    if (!e.is_file) continue;
    if (std::string(it.mask) != "*" && e.name != it.mask) continue;
    const std::string source = join(source_folder, e.name);
    const std::string to = target + e.name;
    if (!copy_absent(source, to)) continue;
    copied_.push_back(to);
    if (first_run_) log(prefix + source + " to " + to);
  }
}

// With copy false this is a probe: true when the source has a matching file. With copy true the
// answer is the same, so true does not mean that anything was copied, as the targets may exist
// already.
bool tprevious_install_import::copy_item_from(const std::string& program_folder, const item& it, bool copy) {
  // Only an installation of this user that has been started at least once.
  if (!own_real_dir(program_folder) || !is_real_dir(join(program_folder, "tmp"))) return false;
  const std::string source = *it.subfolder ? join(program_folder, it.subfolder) : with_slash(program_folder);
  const std::string& target = target_of(it);
  // An empty target means run found no usable folder for it; equal folders would mean copying from
  // itself.
  if (target.empty() || !own_real_dir(source) || same_folder(source, target)) return false;
  bool any = false;
  for (const auto& e : list_dir(source))
    if (e.is_file && (std::string(it.mask) == "*" || e.name == it.mask)) any = true;
  if (!any || !copy) return any;
  copy_files(source, it, "Copy from ");
  return true;
}

bool tprevious_install_import::copy_from_package(const std::string& package, const item& it, bool copy) {
  bool ok = false;
  // All places are tried even after a hit, and for equal file names the earlier place wins.
  for (const char* place : kPackagePlaces) {
    const std::string folder = join(package, place);
    if (is_real_dir(folder) && copy_item_from(folder, it, copy)) ok = true;
  }
  return ok;
}

// Looks for program folders directly in the package and, apart from that, in the first folder
// listed in it that bears the package prefix. In each of the two, the first folder with a matching
// file ends the search.
bool tprevious_install_import::copy_from_package_vodudoduz_dirs(const std::string& package, const item& it,
                                                                bool copy) {
  auto first_success = [&](const std::string& folder) {
    for (const auto& e : list_dir(folder))
      if (e.is_dir && contains_ci(e.name, "Vodudoduz") && copy_item_from(join(folder, e.name), it, copy))
        return true;
    return false;
  };
  const bool direct = first_success(package);
  bool nested = false;
  for (const auto& e : list_dir(package))
    if (e.is_dir && starts_ci(e.name, o_.package_prefix)) {
      nested = first_success(join(package, e.name));
      break;
    }
  return direct || nested;
}

void tprevious_install_import::import_list_siblings() {
  // Three levels up from /p/PKG/01_Vodudoduz/01_windows/Vodudoduz is the package /p/PKG, and four
  // levels up is /p, where its siblings lie.
  const std::string own = levels_up(o_.program_folder, 3);
  if (!contains_ci(base_name(own), o_.package_prefix)) return;
  const std::string parent = levels_up(o_.program_folder, 4);
  // Each item picks its own newest package, so maps and config may come from different ones.
  // Packages are probed first, and copying starts once the newest by folder time is known; on
  // equal times the first listed stays.
  for (const item* it = items_begin(); it->mask; ++it) {
    if (!wanted(list_kind::siblings, *it)) continue;
    std::string best;
    int64_t best_time = 0;
    for (const auto& e : list_dir(parent)) {
      if (!e.is_dir || !starts_ci(e.name, o_.package_prefix)) continue;
      const std::string candidate = join(parent, e.name);
      if (!copy_from_package(candidate, *it, false)) continue;
      if (best.empty() || e.mtime_ns > best_time) best = candidate, best_time = e.mtime_ns;
    }
    if (!best.empty()) copy_from_package(best, *it, true);
  }
}

void tprevious_install_import::import_list_levels() {
  // Arrangement 1 has the program folder directly in the package, arrangement 2 one folder deeper.
  // For /a/b/PKG/X and arrangement 1, own is /a/b/PKG, and the folders searched are /a/b and /a.
  for (int arrangement = 1; arrangement <= 2; ++arrangement) {
    const std::string own = levels_up(o_.program_folder, arrangement);
    if (!contains_ci(base_name(own), o_.package_prefix)) continue;
    for (const item* it = items_begin(); it->mask; ++it) {
      if (!wanted(list_kind::levels, *it)) continue;
      std::string best;
      int64_t best_time = 0;
      for (int up = arrangement + 1; up <= arrangement + 2; ++up) {
        const std::string searched = levels_up(o_.program_folder, up);
        for (const auto& e : list_dir(searched)) {
          if (!e.is_dir || !starts_ci(e.name, o_.package_prefix)) continue;
          const std::string candidate = join(searched, e.name);
          if (same_folder(candidate, own) || !copy_from_package_vodudoduz_dirs(candidate, *it, false)) continue;
          if (best.empty() || e.mtime_ns > best_time) best = candidate, best_time = e.mtime_ns;
        }
      }
      if (!best.empty()) copy_from_package_vodudoduz_dirs(best, *it, true);
    }
  }
}

// Starts inside the program folder and climbs up to three levels. The first hit in listing order
// is taken, with no look at its age, so a nearer installation beats a newer one.
std::string tprevious_install_import::find_install_by_content() const {
  std::string folder = o_.program_folder;
  for (int level = 0; level <= 3; ++level) {
    if (level > 0) {
      const std::string up = levels_up(folder, 1);
      if (same_folder(up, folder)) break;  // the root
      folder = up;
    }
    for (const auto& e : list_dir(folder, kContentEntriesMax)) {
      if (!e.is_dir || lower_ascii(e.name) == "old") continue;
      const std::string candidate = join(folder, e.name);
      if (is_install_folder(candidate) && own_real_dir(candidate) && !is_this_install(candidate))
        return with_slash(candidate);
    }
  }
  return {};
}

void tprevious_install_import::import_list_by_content() {
  if (!o_.by_content) return;
  const std::string source = find_install_by_content();
  if (source.empty()) return;
  for (const item* it = items_begin(); it->mask; ++it) {
    if (!wanted(list_kind::content, *it)) continue;
    const std::string folder = *it->subfolder ? join(source, it->subfolder) : source;
    if (target_of(*it).empty() || !own_real_dir(folder) || same_folder(folder, target_of(*it))) continue;
    copy_files(folder, *it, "(content) Copy from ");
  }
}

std::string tprevious_install_import::recorded_previous_install() const {
  if (o_.installs_list.empty() || !own_regular_file(o_.installs_list)) return {};
  const tlstring_inifile list(o_.installs_list);
  // record_this_install puts the latest start first, so the lowest slot that still holds a usable
  // installation is the most recent one. This installation's own entry is passed over.
  for (int n = 0; n < kListMax; ++n) {
    bool found = false;
    std::string path(trim_below_33(list.get_str(o_.edition_key, "path" + std::to_string(n), found)));
    if (path.empty()) continue;
    path = with_slash(path);
    if (!is_this_install(path) && is_install_folder(path) && own_real_dir(path)) return path;
  }
  return {};
}

// Climbs up to three levels and searches as many folders deep as it has climbed: one level up
// looks at direct children, two levels up also at grandchildren. It stops at the first level with
// a find, where the newest program file wins.
std::string tprevious_install_import::find_install_nearby() const {
  std::string best;
  int64_t best_time = 0;
  int visited = 0;
  auto consider = [&](const std::string& folder) {
    if (is_this_install(folder) || is_foreign_package(folder, o_.package_prefix) || !own_real_dir(folder)) return;
    const int64_t t = mtime_ns(join(folder, kInstallProgramFile));
    if (best.empty() || t > best_time) best = with_slash(folder), best_time = t;
  };
  std::function<void(const std::string&, int)> scan = [&](const std::string& folder, int depth) {
    if (depth <= 0) return;
    for (const auto& e : list_dir(folder)) {
      if (!e.is_dir || lower_ascii(e.name) == "old") continue;
      if (visited >= kNearbyVisitsMax) return;
      ++visited;
      const std::string sub = join(folder, e.name);
      if (is_install_folder(sub)) consider(sub);
      else scan(sub, depth - 1);
    }
  };
  std::string folder = o_.program_folder;
  for (int level = 1; level <= 3; ++level) {
    const std::string up = levels_up(folder, 1);
    if (same_folder(up, folder)) break;
    folder = up;
    scan(folder, level);
    if (!best.empty() || visited >= kNearbyVisitsMax) break;
  }
  return best;
}

void tprevious_install_import::copy_from_install(const std::string& folder, const std::string& how) {
  if (first_run_) log("Previous install (" + how + "): " + folder);
  // wanted is not asked here: run calls this on a first run alone, and all items are taken, with
  // existing files still left as they are.
  for (const item* it = items_begin(); it->mask; ++it) {
    const std::string source = *it->subfolder ? join(folder, it->subfolder) : with_slash(folder);
    if (target_of(*it).empty() || !own_real_dir(source) || !is_real_dir(target_of(*it)) ||
        same_folder(source, target_of(*it)))
      continue;
    copy_files(source, *it, "(previous install) Copy from ");
  }
}

void tprevious_install_import::record_this_install() const {
  if (o_.installs_list.empty()) return;
  std::error_code ec;
  const fs::path list_path(o_.installs_list);
  fs::create_directories(list_path.parent_path(), ec);
  if (!is_real_dir(list_path.parent_path().string())) return;
  struct stat st {};
  // Something at that path that is a link, no plain file or another user's is left untouched, and
  // nothing is recorded.
  if (lstat_ok(o_.installs_list, st) && !own_regular_file(o_.installs_list)) return;

  // This installation comes first and its older entry is dropped below, so it moves to the front;
  // a full list of ten others loses its last one.
  std::vector<std::pair<std::string, std::string>> entries = {
      {o_.program_folder, list_time_text(o_.now ? o_.now() : now_local_days())}};
  {
    const tlstring_inifile list(o_.installs_list);
    for (int n = 0; n < kListMax && int(entries.size()) < kListMax; ++n) {
      bool found = false;
      const std::string p(trim_below_33(list.get_str(o_.edition_key, "path" + std::to_string(n), found)));
      if (p.empty() || is_this_install(with_slash(p))) continue;
      entries.emplace_back(p, list.get_str(o_.edition_key, "time" + std::to_string(n), found));
    }
  }
  // Other editions' sections stay as they are; this edition's is written anew at the end.
  std::string text;
  {
    std::ifstream in(o_.installs_list, std::ios::binary);
    std::string line;
    bool skipping = false;
    while (in && std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::string t(trim_below_33(line));
      if (!t.empty() && t.front() == '[')
        skipping = lower_ascii(t) == "[" + lower_ascii(o_.edition_key) + "]";
      if (!skipping) text += line + "\r\n";
    }
  }
  text += "[" + o_.edition_key + "]\r\n";
  for (size_t n = 0; n < entries.size(); ++n)
    text += "path" + std::to_string(n) + "=" + entries[n].first + "\r\ntime" + std::to_string(n) + "=" +
            entries[n].second + "\r\n";
  // The new list is written beside the old one and renamed over it, so a failed write leaves the
  // old list whole.
  const std::string temp = o_.installs_list + ".tmp";
  std::ofstream out(temp, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (out) fs::rename(temp, o_.installs_list, ec);
  if (!out || ec) fs::remove(temp, ec);
}

void tprevious_install_import::run() {
  // The tmp folder's flag tells a first run, the same sign by which copy_item_from knows an
  // installation that has been started.
  const subfolder_answer tmp = o_.folder("tmp");
  first_run_ = tmp.created;
  targets_[t_program] = o_.program_folder;
  for (int i = t_maps; i <= t_config; ++i) {
    const subfolder_answer a = o_.folder(kTargetFolders[i]);
    // A getter that could not create its folder answers the program folder: no target then.
    const bool real = !same_folder(a.path, o_.program_folder) && is_real_dir(a.path);
    targets_[i] = real ? with_slash(a.path) : std::string{};
    created_[i] = real && a.created;
  }
  // On later starts log_ stays null, and so it does when the file cannot be opened; log then does
  // nothing.
  if (first_run_) log_ = std::fopen((o_.program_folder + "copy_log.txt").c_str(), "wb");
  try {
    // A usable recorded installation takes the place of all the searches below, and a failure
    // while copying from it does not bring them back.
    const std::string source = first_run_ && o_.record ? recorded_previous_install() : std::string{};
    if (!source.empty()) {
      try {
        copy_from_install(source, "recorded");
      } catch (...) {
      }
    } else {
      import_list_siblings();
      import_list_levels();
      import_list_by_content();
      // The widest search comes last: files brought by the earlier ones stay, since existing
      // targets are refused.
      if (first_run_ && o_.search_deep) {
        try {
          const std::string nearby = find_install_nearby();
          if (!nearby.empty()) copy_from_install(nearby, "found nearby");
        } catch (...) {
        }
      }
    }
  } catch (...) {
  }
  // Reached after an exception too, as the catch blocks above swallow it, so the log is closed and
  // the recording still happens.
  if (log_) {
    std::fclose(log_);
    log_ = nullptr;
  }
  if (o_.record) {
    try {
      record_this_install();
    } catch (...) {
    }
  }
}

void import_previous_install() {
  install_import_options o;
  o.program_folder = exe_folder();
  o.installs_list = installs_list_path();
  o.edition_key = edition_key(current_profile());
  o.package_prefix = package_prefix(current_profile());
  // The settings file is read after the import, so the switches are the built-in defaults.
  const global_params defaults;
  o.record = defaults.prev_package_record;
  o.search_deep = defaults.prev_package_search_deep;
  o.by_content = defaults.prev_package_by_content;
  o.folder = [](const std::string& name) -> subfolder_answer {
    if (name == "tmp") {
      const std::string path = tmp_folder();
      return {path, first_run()};
    }
    if (name == "maps") {
      const std::string path = maps_folder();
      return {path, maps_folder_created()};
    }
    return program_subfolder_ex(name);
  };
  tprevious_install_import(std::move(o)).run();
}

}  // namespace vz
