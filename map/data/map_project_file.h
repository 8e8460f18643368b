// The map project file: the whole positioning system in one INI text file (the devices
// of the map, the modem's settings, every submap with members, heights and frozen
// distances, every beacon's settings and position, floor plans, limiting zones and floors).
// `map_saver` writes it (the operator's save, named saves, automatic saves and numbered
// state snapshots) and reads it back. Files are replaced whole, so a failed write leaves
// the previous file; reads go through the non-throwing INI reader, and a section that does
// not hold together is refused with its reason before anything of it is applied.
// GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/state/stand_ins.h"
#include "base/util/vector_3d.h"
#include "map/data/map_file_lines.h"

namespace vz {

class tlstring_inifile;
class tsubmap;

// A device of the list as the map file names it.
struct map_file_device {
  uint8_t address = 0;
  bool beacon = false;  // stationary beacon or mobile beacon
  bool modem = false;
};

// The groups of a device's keys whose availability key says whether they were written.
enum class map_key_block { radio, ultrasound, comm };

// What the map file reads and writes of the devices: the device list, each record's
// parameter rows by the file's key names, and the map items' positions.
class map_file_devices {
 public:
  virtual ~map_file_devices() = default;
  // Active records, not the units on their own USB port, in list order.
  virtual std::vector<map_file_device> devices() = 0;
  // Device 0 is a stationary or mobile beacon: the file then holds its section only.
  virtual bool device0_is_beacon() = 0;
  virtual std::optional<uint8_t> device0_address() = 0;
  // Device 0's positions arrive through the stream's log path (helper-beacon keys).
  virtual bool device0_stream_virtual() = 0;
  // The device's settings of the block are known (identification done, block read).
  virtual bool settings_known(uint8_t address, map_key_block block) = 0;
  // The value of a key of the device (rows, record fields); none when it has no such key.
  virtual std::optional<double> value(uint8_t address, std::string_view key) = 0;
  // "Unique_device_ID" and the firmware version text.
  virtual std::string text(uint8_t address, std::string_view key) = 0;
  // Sets a key read from a file; false when the device has no such key.
  virtual bool set_value(uint8_t address, std::string_view key, double value) = 0;
  // The device's map item (created when missing); false without a map.
  virtual bool item_position(uint8_t address, tvector_3d& out) = 0;
  virtual void move_item(uint8_t address, const tvector_3d& to) = 0;
  // The submaps in which a mobile beacon is not served.
  virtual std::vector<uint8_t> no_service_submaps(uint8_t address) = 0;
  virtual void set_no_service_submaps(uint8_t address, const std::vector<uint8_t>& numbers) = 0;
};

class map_file_devices_stand_in : public map_file_devices, public stand_in {
 public:
  map_file_devices_stand_in() : stand_in("map file -> device list, rows, map items") {}
  std::vector<map_file_device> devices() override { return {}; }
  bool device0_is_beacon() override { return false; }
  std::optional<uint8_t> device0_address() override { return std::nullopt; }
  bool device0_stream_virtual() override { return false; }
  bool settings_known(uint8_t, map_key_block) override { return false; }
  std::optional<double> value(uint8_t, std::string_view) override { return std::nullopt; }
  std::string text(uint8_t, std::string_view) override { return {}; }
  bool set_value(uint8_t, std::string_view, double) override { return false; }
  bool item_position(uint8_t, tvector_3d&) override { return false; }
  void move_item(uint8_t, const tvector_3d&) override {}
  std::vector<uint8_t> no_service_submaps(uint8_t) override { return {}; }
  void set_no_service_submaps(uint8_t, const std::vector<uint8_t>&) override {}
};

// One floor plan as the CSV log links it.
struct map_floorplan_link {
  int32_t floor = 0;
  std::string file;
  float shift_x = 0, shift_y = 0, scale = 0;
};

// The floors and their floor plans, which the floors model writes into and reads from the
// map file. What it must provide: the "floors" section's keys (NumFloors, ShowAll and per
// floor "Floor<id>_BaseLevel", "_Height", "_Selected") written through the line writer and
// read back from the reader, leaving a floor without keys unchanged; whether any floor has
// a floor-plan picture; the "floorplan" section's lines of every floor with a picture, read
// back with each picture's path kept inside the floor-plans folder
// (`floorplan_path_in_folder`); rewriting every floor's last floor-plan file after a read;
// and the floor plans for the log's link lines.
class map_file_floors {
 public:
  virtual ~map_file_floors() = default;
  virtual void write_floors(map_file_lines& out) = 0;
  // An error text refuses the section (nothing of it applied).
  virtual std::string read_floors(const tlstring_inifile& ini) = 0;
  virtual bool any_floorplan() = 0;
  virtual void write_floorplans(map_file_lines& out) = 0;
  virtual std::string read_floorplans(const tlstring_inifile& ini) = 0;
  virtual void save_floorplan_files() = 0;
  virtual std::vector<map_floorplan_link> floorplan_links() = 0;
};

class map_file_floors_stand_in : public map_file_floors, public stand_in {
 public:
  map_file_floors_stand_in() : stand_in("map file -> floors and floor plans") {}
  void write_floors(map_file_lines&) override {}
  std::string read_floors(const tlstring_inifile&) override { return {}; }
  bool any_floorplan() override { return false; }
  void write_floorplans(map_file_lines&) override {}
  std::string read_floorplans(const tlstring_inifile&) override { return {}; }
  void save_floorplan_files() override {}
  std::vector<map_floorplan_link> floorplan_links() override { return {}; }
};

// The rest of the program around a save or a read: the operator's dialogs, the identity
// guard, the event journal, the CSV log's link lines, the state history and the modem.
class map_saver_links {
 public:
  virtual ~map_saver_links() = default;
  // The save dialog: the chosen path, none when cancelled.
  virtual std::optional<std::string> choose_save_file(const std::string& folder, const std::string& proposed) = 0;
  // "File already exists. Overwrite ?" answered Yes.
  virtual bool confirm_overwrite(const std::string& path) = 0;
  // The bound unit is the confirmed main modem (automatic saves are skipped otherwise).
  virtual bool main_modem_confirmed() = 0;
  virtual bool identity_guard_on() = 0;
  virtual void journal(const std::string& line) = 0;
  // The CSV log's map-file link (line 1) and one floor-plan link (line 2).
  virtual void log_map_file_link() = 0;
  virtual void log_floorplan_link(const map_floorplan_link& link) = 0;
  // The state history records a snapshot or a load.
  virtual void record_map_state(const std::string& file, bool record) = 0;
  virtual void record_map_load(const std::string& file) = 0;
  // The submap parameter block and the devices/submaps mask go to the modem (mode 1 after
  // a recorded state, 3 after a load).
  virtual void upload_submaps(bool from_history) = 0;
  // The map matches its file: the map-changed mark is cleared; the map is redrawn.
  virtual void map_state_applied(bool upload_reminder) = 0;
  // A read refused a section: the operator is told why.
  virtual void report_refusal(const std::string& text) = 0;
};

class map_saver_links_stand_in : public map_saver_links, public stand_in {
 public:
  map_saver_links_stand_in() : stand_in("map saver -> dialogs, journal, CSV log, state history, modem") {}
  std::optional<std::string> choose_save_file(const std::string&, const std::string&) override {
    return std::nullopt;
  }
  bool confirm_overwrite(const std::string&) override { return false; }
  bool main_modem_confirmed() override { return true; }
  bool identity_guard_on() override { return false; }
  void journal(const std::string&) override {}
  void log_map_file_link() override {}
  void log_floorplan_link(const map_floorplan_link&) override {}
  void record_map_state(const std::string&, bool) override {}
  void record_map_load(const std::string&) override {}
  void upload_submaps(bool) override {}
  void map_state_applied(bool) override {}
  void report_refusal(const std::string&) override {}
};

// A beacon position read from a file (metres, the load's shift included).
struct map_file_position {
  uint8_t address = 0;
  float x = 0, y = 0, z = 0;
};

// Which of a map file's submaps and beacons a load takes (the operator's choice).
class map_file_selection {
 public:
  virtual ~map_file_selection() = default;
  virtual bool beacon_selected(int address) const = 0;
  virtual bool submap_selected(int number) const = 0;
};

constexpr int32_t kSaveNoLogLinks = 8;  // save_map flag: the CSV log writes no link lines

class tsave_map {
 public:
  tsave_map();

  void set_devices(map_file_devices* devices);
  void set_floors(map_file_floors* floors);
  void set_links(map_saver_links* links);

  // The whole map. With the dialog (ask) the operator's save, else with a name a named
  // save, else an automatic save. Answers the written path, empty when nothing was written
  // (cancelled, refused, guarded, a save already running, or the file could not be written).
  std::string save_map(bool ask, const std::string& name, int32_t flags);
  // A numbered state snapshot in the map-build folder, recorded in the state history.
  // Answers the written path, empty when nothing was written.
  std::string save_state_snapshot(bool record);
  // The same snapshot written without a history entry (the history records it itself).
  std::string write_state_snapshot();
  // The file's text as a save or a snapshot writes it.
  std::string map_text(bool snapshot);

  // ---- reading ----
  // Reads a map file into the program: the modem's and the beacons' keys, their positions,
  // the submaps, zones, floors and floor plans. Refused sections are reported and skipped;
  // false when the file cannot be read at all. With upload the submaps go to the modem.
  bool load_map_file(const std::string& path, bool upload);
  // The same from a reader already open; path names the file for the history.
  bool load_map_from(const tlstring_inifile& ini, const std::string& path, bool upload);
  // Back to a recorded state (undo and redo of the state history): the submaps and the
  // beacons' positions of the snapshot.
  bool switch_to_map_state(const std::string& path, bool upload);
  // The path for a name: as given when it exists, else the bare file name in the program
  // folder, else in the maps folder. `shown` is what the operator is shown.
  std::string resolve_map_file(const std::string& name, std::string* shown = nullptr);

  // The reasons the last read refused sections for (empty when it took every section).
  const std::vector<std::string>& refusals() const { return refusals_; }

  const std::string& map_folder() const { return map_folder_; }
  void set_map_folder(const std::string& folder) { map_folder_ = folder; }
  const std::string& last_map_file() const { return last_map_file_; }
  bool writing() const { return writing_; }

  // ---- the parts of a read that the load onto the devices drives, one at a time ----
  // A refused section is reported and collected in refusals(), as in a whole read.
  // The modem's section (its radio keys with with_radio) into the record of the address.
  void read_modem_section(const tlstring_inifile& ini, uint8_t address, bool with_radio);
  // A beacon's section: its position and, with settings, its settings. Answers the blocks
  // whose keys were read (1 radio, 2 ultrasonic, 4 interfaces), -1 when refused.
  int read_beacon_section(const tlstring_inifile& ini, uint8_t address, bool with_settings);
  // The settings of a beacon's section alone (no radio keys, no position).
  bool read_beacon_settings(const tlstring_inifile& ini, uint8_t address);
  // What a beacon that is not contacted takes from its section: its pairing, interface,
  // ultrasonic keys and its position (shifted, into all_positions, its map item moved).
  bool read_beacon_offline(const tlstring_inifile& ini, uint8_t address);
  void read_zones_section(const tlstring_inifile& ini);
  void read_floors_section(const tlstring_inifile& ini);
  void read_floorplan_section(const tlstring_inifile& ini);
  // The file's submaps into the map (only those the selection takes), their heights
  // settled; with upload they go to the modem; a load (not from_history) is recorded.
  void load_submaps(const tlstring_inifile& ini, bool from_history, bool upload, const std::string& path);
  static int count_file_submaps(const tlstring_inifile& ini);
  // The first reason a section the load reads (devices, modem, beacons, submaps) is
  // malformed; empty when all hold together. Nothing is applied or reported.
  std::string check_load_sections(const tlstring_inifile& ini);
  void note_map_file(const std::string& path) { last_map_file_ = path; }
  // The load's choice of submaps (none: all of them).
  map_file_selection* selection = nullptr;

  // Load state shared with the loading of a map onto the devices.
  std::vector<map_file_position> loaded_positions, all_positions;
  int32_t submap_offset = 0;
  float x_shift = 0, y_shift = 0;

 private:
  friend class map_file_reader;
  std::string write_file(const std::string& path, bool snapshot);
  void write_map(map_file_lines& out, bool snapshot);
  void write_identity_keys(map_file_lines& out, uint8_t address);
  void write_block(map_file_lines& out, uint8_t address, int block, bool modem);
  void write_beacon_section(map_file_lines& out, uint8_t address);
  void write_modem_section(map_file_lines& out, uint8_t address);
  void write_submap_section(map_file_lines& out, tsubmap& submap, bool snapshot);

  map_file_devices* devices_;
  map_file_floors* floors_;
  map_saver_links* links_;
  std::string map_folder_;
  std::string last_map_file_;
  bool writing_ = false;
  std::vector<std::string> refusals_;
};

tsave_map& map_saver();

// A floor-plan picture named in a map file, kept inside the floor-plans folder: its bare
// file name there; empty for a name that is no plain file name (nothing but separators,
// "." or "..", control characters).
std::string floorplan_path_in_folder(const std::string& name);
// A name for a named save: letters, digits, '-', '_', ' ' and '.' kept (not "." or ".."
// alone), anything else refused (empty answer).
std::string safe_save_name(const std::string& name);

}  // namespace vz
