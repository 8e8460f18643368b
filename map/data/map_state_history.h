// The map's undo and redo list: every snapshot, freeze and load of the map and every change
// of the robot waypoint path is one numbered entry, kept in memory and as one line of
// history.csv in the map-build folder, so the list survives a restart. Undo and redo move
// through the list and bring the recorded state back: a snapshot file is loaded again, a
// waypoint snapshot (kept in memory only, gone after a restart) is put back on the map.
// The same unit holds the two map-changed flags. GUI thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/device_helpers/move_program_item.h"
#include "base/state/stand_ins.h"

namespace vz {

enum map_state_kind : int32_t {
  kStateSnapshot = 0,
  kStateFrozen = 1,
  kStateMapLoaded = 2,
  kStateWaypoints = 3,
  kStateUnknown = 0xFFFFFF,  // a line whose kind field is missing
};

struct map_state_entry {
  uint32_t number = 0;
  double time = 0;  // day-based local date-time, 0 unknown
  std::string user = "unknown";
  int32_t kind = kStateUnknown;
  int32_t flag = 0;  // a snapshot's record flag, else 0
  // The snapshot's file name inside the map-build folder, the loaded map file's path, or
  // the waypoint snapshot's number; empty for a freeze.
  std::string name;
};

// The history's line, and a line read back (false: fewer than six fields).
std::string map_state_line(const map_state_entry& e);
bool parse_map_state_line(const std::string& line, map_state_entry& out);

// What the history needs of the map project file: a state snapshot of the map written into
// the map-build folder (its file name inside that folder, empty when nothing was written),
// and a recorded state loaded back (false when it cannot be).
class map_state_files {
 public:
  virtual ~map_state_files() = default;
  virtual std::string save_state_snapshot() = 0;
  virtual bool switch_to_map_state(const std::string& path, bool upload) = 0;
};

class map_state_files_stand_in : public map_state_files, public stand_in {
 public:
  map_state_files_stand_in() : stand_in("map state history -> map project file: snapshots") {}
  std::string save_state_snapshot() override { return {}; }
  bool switch_to_map_state(const std::string&, bool) override { return false; }
};

// What it needs of the map view, the robot window and the map window.
class map_state_view {
 public:
  virtual ~map_state_view() = default;
  virtual std::vector<tmove_program_item> waypoint_path() = 0;
  // The map's waypoint path becomes the points; the robot window shows the program again.
  virtual void set_waypoint_path(const std::vector<tmove_program_item>& points) = 0;
  // The map window's general message slot, and a repaint of the map.
  virtual void post_message(const std::string& text, double seconds) = 0;
  virtual void repaint() = 0;
};

class map_state_view_stand_in : public map_state_view, public stand_in {
 public:
  map_state_view_stand_in() : stand_in("map state history -> map view, robot window") {}
  std::vector<tmove_program_item> waypoint_path() override { return {}; }
  void set_waypoint_path(const std::vector<tmove_program_item>&) override {}
  void post_message(const std::string&, double) override {}
  void repaint() override {}
};

class tsave_map_log {
 public:
  static constexpr const char* kFileName = "history.csv";
  static constexpr size_t kMaxLinesLoaded = 10001;
  static constexpr size_t kMaxLineChars = 255;

  tsave_map_log() = default;
  ~tsave_map_log();
  tsave_map_log(const tsave_map_log&) = delete;
  tsave_map_log& operator=(const tsave_map_log&) = delete;

  // Reads the history in the folder and keeps its file open for appending (created empty
  // when missing). The folder is made when it does not exist.
  void start(const std::string& folder);
  void set_files(map_state_files* files) { files_ = files ? files : &shared_stand_in<map_state_files_stand_in>(); }
  void set_view(map_state_view* view) { view_ = view ? view : &shared_stand_in<map_state_view_stand_in>(); }

  // Recording: a snapshot file, a freeze, a loaded map file, the waypoint path now.
  void record_map_state(const std::string& file_name, bool flag);
  void record_freeze();
  void record_map_load(const std::string& name);
  void record_path_snapshot();
  // A snapshot of the map written and recorded with the flag; false when none was written.
  bool save_state_snapshot(bool flag);

  bool can_undo() const;
  void undo();
  bool can_redo() const;
  void redo();
  // Back to the newest entry.
  void revert();
  // Brings back the entry at the position.
  void switch_to_state(int32_t flag);

  // Reads the file again (the open file is closed first).
  void load();

  const std::vector<map_state_entry>& entries() const { return entries_; }
  uint32_t position() const { return position_; }
  uint32_t last_number() const { return last_number_; }
  std::string path() const { return folder_ + "/" + kFileName; }
  const std::string& folder() const { return folder_; }

  // The waypoint snapshots of this run.
  struct path_snapshot {
    uint32_t number;
    std::vector<tmove_program_item> points;
  };
  const std::vector<path_snapshot>& path_snapshots() const { return path_snapshots_; }

  // The map state flag the modem's position packs carry (cleared by a manual update).
  bool map_state_flag = false;

  // A waypoint snapshot is due at this monotonic time (0: none): the map window records it
  // once the time has passed, or at once before an undo.
  double path_snapshot_due = 0;
  // Records the due waypoint snapshot when its time has passed (or at once); true when it did.
  bool settle_path_snapshot(double now, bool at_once);

 private:
  map_state_entry make_entry(int32_t kind, int32_t flag, std::string name);
  void record(map_state_entry e);
  void write_line(const map_state_entry& e);
  void rewrite();
  void close();
  bool open_for_append();

  std::string folder_;
  std::FILE* file_ = nullptr;
  uint32_t last_number_ = 0;
  uint32_t position_ = 0;
  std::vector<map_state_entry> entries_;
  std::vector<path_snapshot> path_snapshots_;
  uint32_t path_snapshot_count_ = 0;
  map_state_files* files_ = &shared_stand_in<map_state_files_stand_in>();
  map_state_view* view_ = &shared_stand_in<map_state_view_stand_in>();
};

// The program's one history.
tsave_map_log& map_state_history();

// Map changes waiting to be applied to the modem. Nothing in the program marks the map or
// the view as changed, so both readers answer false; setting either flag clears them.
bool map_changed();
bool map_model_changed();
void set_map_changed(bool flag);
void set_view_changed(bool flag);

}  // namespace vz
