// Import of the operator's data from a previous installation. New versions arrive as whole
// package folders unpacked next to the older ones, so a new installation starts without the
// operator's settings, maps, floor plans, robot programs and configuration. At every start,
// before the settings file is read, the program looks for another installation of the same
// edition (the one it recorded last time in a per-user installs list, a sibling package, or
// one found nearby by its content) and copies those files over, then records itself at the
// head of the installs list.
//
// Only the current user's own installations are read: a source folder and every file taken
// from it must belong to this user and must not be a symbolic link, so that a folder that
// merely looks like an installation cannot feed files into this one. A file is copied only
// when this installation does not have it yet; nothing here ever overwrites the operator's
// files.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/util/data_folders.h"

namespace vz {

class tvodudoduz_profile;
struct install_item;  // one kind of file that is imported

// The files that mark an installation's program folder, beside its "defaults" folder.
constexpr const char* kInstallProgramFile = "vodudoduz";
constexpr const char* kInstallLibraryFile = "libtessaro.so";

// The build profile's class name in lower case without "tvodudoduz_profile_"; "unknown"
// when nothing is left.
std::string edition_key(const tvodudoduz_profile& profile);
// "korvane_Kubrel2_SW_" for the robot edition, "korvane_distance_meter_SW_" for the
// distance meter, "korvane_SW_" for any other.
std::string package_prefix(const tvodudoduz_profile& profile);

// A real folder (not a link) holding the program file, the library file and "defaults".
bool is_install_folder(const std::string& path);
// True when the path names another edition's package.
bool is_foreign_package(const std::string& path, const std::string& own_prefix);

// $XDG_DATA_HOME (else ~/.local/share) + "/Korvane/vodudoduz_installs.ini"; empty when
// neither is set.
std::string installs_list_path();

struct install_import_options {
  std::string program_folder;  // this installation, with a trailing '/'
  std::string installs_list;   // empty: no list is read or written
  std::string edition_key;
  std::string package_prefix;
  bool record = true;       // prev_package_record
  bool search_deep = true;  // prev_package_search_deep
  bool by_content = true;   // prev_package_by_content
  // A data folder by name ("tmp", "maps", "floorplans", "movement_programs", "config"),
  // created when missing; asked once per run.
  std::function<subfolder_answer(const std::string& name)> folder;
  std::function<double()> now;  // local day-based time of the installs list entries
};

class tprevious_install_import {
 public:
  explicit tprevious_install_import(install_import_options options);
  void run();

  // The files this run copied, as target paths, in order.
  const std::vector<std::string>& copied() const { return copied_; }

 private:
  using item = install_item;
  enum class list_kind { siblings, levels, content };

  bool wanted(list_kind list, const item& it) const;
  const std::string& target_of(const item& it) const;
  bool copy_item_from(const std::string& program_folder, const item& it, bool copy);
  bool copy_from_package(const std::string& package, const item& it, bool copy);
  bool copy_from_package_vodudoduz_dirs(const std::string& package, const item& it, bool copy);
  void import_list_siblings();
  void import_list_levels();
  void import_list_by_content();
  void copy_files(const std::string& source_folder, const item& it, const std::string& prefix);
  std::string recorded_previous_install() const;
  std::string find_install_nearby() const;
  std::string find_install_by_content() const;
  void copy_from_install(const std::string& folder, const std::string& how);
  void record_this_install() const;
  bool is_this_install(const std::string& folder) const;
  void log(const std::string& line);

  install_import_options o_;
  bool first_run_ = false;
  std::string targets_[5];
  bool created_[5] = {};
  std::FILE* log_ = nullptr;
  std::vector<std::string> copied_;
};

// The program's import: this installation, the built-in switches, the data folders.
// Called once after the start-up splash shows and before the settings file is read.
void import_previous_install();

}  // namespace vz
