// The map project file in the program: the map saver asks the operator through the shell's
// dialogs, writes the event journal and the CSV log's link lines, keeps the map-build
// history's snapshots by name, and sends saved submaps to device 0 while it is an active
// modem; the history's snapshots are the saver's files; device 0's submap exchange asks the
// map's own state. The device list is looked up at every call.
#pragma once

#include "devices/blocks/submap_map_state.h"
#include "map/data/map_project_file.h"
#include "map/data/map_state_history.h"

namespace vz {

class trobots_list;

class map_saver_links_on_program final : public map_saver_links {
 public:
  explicit map_saver_links_on_program(trobots_list* (*list)()) : list_(list) {}
  std::optional<std::string> choose_save_file(const std::string& folder, const std::string& proposed) override;
  bool confirm_overwrite(const std::string& path) override;
  bool main_modem_confirmed() override;
  bool identity_guard_on() override;
  void journal(const std::string& line) override;
  void log_map_file_link() override;
  void log_floorplan_link(const map_floorplan_link& l) override;
  void record_map_state(const std::string& file, bool record) override;
  void record_map_load(const std::string& file) override;
  void upload_submaps(bool from_history) override;
  void map_state_applied(bool upload_reminder) override;
  void report_refusal(const std::string& text) override;

 private:
  trobots_list* (*list_)();
};

class map_state_files_on_map_saver final : public map_state_files {
 public:
  std::string save_state_snapshot() override;
  bool switch_to_map_state(const std::string& path, bool upload) override;
};

class submap_map_state_on_map_saver final : public submap_map_state {
 public:
  bool unsaved_changes() override;
  bool automatic_build_mode() override;
  void save_state_snapshot() override;
  void autosave_map() override;
};

}  // namespace vz
