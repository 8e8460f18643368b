// Loading a map file onto a running system in one operation: the modem takes the file's
// modem settings, every listed beacon that can be reached takes its settings, beacons that
// are asleep or missing are woken and finished later, the zones, floors and submaps are taken
// over, and the submaps go to the modem last, once no beacon is waiting. In view-only mode the
// file only comes into the program (a played-back log). Device writes are queued requests that
// complete later; the request layer reports each finished write, which the progress counts.
// GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/state/stand_ins.h"

namespace vz {

class tlstring_inifile;
class tsave_map;

// The blocks a load writes to a device; the request layer clears each bit as its write
// completes.
enum map_load_block : uint32_t {
  kLoadUltrasound = 1,
  kLoadRouted = 2,
  kLoadRadio = 4,
  kLoadControl = 8,
  kLoadRouter = 16,
  kLoadSubmaps = 32,  // device 0: each submap block written counts; the load clears it
  kLoadImu = 64,      // a settings restore only; never part of a load's progress
};

// A device identity as a map file records it.
struct map_file_identity {
  uint8_t fw_major = 0, fw_minor = 0, fw_build = 0, type_code = 0, options = 0, use_case = 0;
};

// What the load needs of the device list and the device requests. Address 0 is device 0,
// the unit on the main port; other addresses are the list's records.
class map_load_devices {
 public:
  virtual ~map_load_devices() = default;
  enum class unit { none, modem, beacon, other };
  // The device list with its device 0 exists.
  virtual bool ready() = 0;
  virtual unit device0_unit() = 0;
  virtual bool exists(uint8_t address) = 0;
  virtual bool active(uint8_t address) = 0;
  virtual bool asleep(uint8_t address) = 0;
  // Its identification reads are pending, or its init is neither confirmed nor is it device 0.
  virtual bool identifying(uint8_t address) = 0;
  virtual map_file_identity identity(uint8_t address) = 0;
  // The record's "Device address" row takes the file's address (the record is found by it).
  virtual void set_address_row(uint8_t record, uint8_t address) = 0;
  // The identity applied as if the device had answered it.
  virtual void apply_identity(uint8_t address, const map_file_identity& id, bool sleeping) = 0;
  // The device is known from the map only (inactive when absent).
  virtual void mark_absent(uint8_t address, bool absent) = 0;
  virtual bool compatible(uint8_t address, uint8_t type_code, uint8_t use_case) = 0;
  virtual void send_to_sleep(uint8_t address) = 0;
  virtual void use_and_wake(uint8_t address) = 0;
  // Identification blocks marked read (taken from the file) or unread (polling asks again).
  virtual void mark_identification(uint8_t address, bool read) = 0;
  // Queues the writes of the blocks (map_load_block bits) from the device's rows and answers
  // the bits queued; with mark each one is marked in the device's load mask, so that its
  // completion counts in the progress. The routed-device block is forced out even to a
  // sleeping device.
  virtual uint32_t write_blocks(uint8_t address, uint32_t blocks, bool mark) = 0;
  // Device 0's rows "Auto upload map to roviks" and "Advanced NIA mode" switched off.
  virtual void force_classic_nia() = 0;
  // Stationary beacons that are active, and the extent of their map positions (false: none).
  virtual int active_beacon_count() = 0;
  virtual bool active_beacons_extent(double& x_min, double& x_max, double& y_min, double& y_max) = 0;
  virtual int max_submap_number() = 0;
  // Every device's load mask cleared (a new load starts); some device's mask still set.
  virtual void clear_load_marks() = 0;
  virtual bool load_marks_left() = 0;
  // Device 0's submap writes count in the progress from now on.
  virtual void mark_submap_writes() = 0;
  // The modem's clock is set on the event "map load".
  virtual void time_sync_on_map_load() = 0;
};

// The rest of the program around a load: dialogs, the map window, the logs and settings.
class map_load_links {
 public:
  virtual ~map_load_links() = default;
  virtual void error_dialog(const std::string& text) = 0;
  // A notice on the map (seconds, colour 0x00BBGGRR, font size).
  virtual void map_notice(const std::string& text, int seconds, uint32_t colour, int font_size) = 0;
  virtual void journal(const std::string& line) = 0;
  virtual void actions_log_load_map(const std::string& path) = 0;
  // The map window clears its marks and tracks.
  virtual void clear_map_marks() = 0;
  virtual void enable_load_button(bool enabled) = 0;
  // The CSV log's link lines of the map file and its floor plans.
  virtual void log_map_links() = 0;
  virtual bool no_wake() = 0;
  virtual bool force_classic_nia() = 0;
  virtual bool modem_radio_always() = 0;
};

// The loading window's side of a load: its settings switch and its list of beacons woken.
class map_load_wizard {
 public:
  virtual ~map_load_wizard() = default;
  virtual bool upload_beacon_settings() = 0;
  virtual bool is_skipped(uint8_t address) = 0;
  virtual void restart_waking(const std::vector<uint8_t>& addresses) = 0;
  virtual void update_waking(const std::vector<uint8_t>& addresses) = 0;
  virtual void finish_waking() = 0;
};

class map_load_devices_stand_in : public map_load_devices, public stand_in {
 public:
  map_load_devices_stand_in() : stand_in("map load -> device list and device writes") {}
  bool ready() override { return false; }
  unit device0_unit() override { return unit::none; }
  bool exists(uint8_t) override { return false; }
  bool active(uint8_t) override { return false; }
  bool asleep(uint8_t) override { return false; }
  bool identifying(uint8_t) override { return true; }
  map_file_identity identity(uint8_t) override { return {}; }
  void set_address_row(uint8_t, uint8_t) override {}
  void apply_identity(uint8_t, const map_file_identity&, bool) override {}
  void mark_absent(uint8_t, bool) override {}
  bool compatible(uint8_t, uint8_t, uint8_t) override { return false; }
  void send_to_sleep(uint8_t) override {}
  void use_and_wake(uint8_t) override {}
  void mark_identification(uint8_t, bool) override {}
  uint32_t write_blocks(uint8_t, uint32_t, bool) override { return 0; }
  void force_classic_nia() override {}
  int active_beacon_count() override { return 0; }
  bool active_beacons_extent(double&, double&, double&, double&) override { return false; }
  int max_submap_number() override { return -1; }
  void clear_load_marks() override {}
  bool load_marks_left() override { return false; }
  void mark_submap_writes() override {}
  void time_sync_on_map_load() override {}
};

class map_load_links_stand_in : public map_load_links, public stand_in {
 public:
  map_load_links_stand_in() : stand_in("map load -> dialogs, map window, logs, settings") {}
  void error_dialog(const std::string&) override {}
  void map_notice(const std::string&, int, uint32_t, int) override {}
  void journal(const std::string&) override {}
  void actions_log_load_map(const std::string&) override {}
  void clear_map_marks() override {}
  void enable_load_button(bool) override {}
  void log_map_links() override {}
  bool no_wake() override { return false; }
  bool force_classic_nia() override { return false; }
  bool modem_radio_always() override { return false; }
};

// Without the loading window: settings are written, nothing is skipped.
class map_load_wizard_stand_in : public map_load_wizard, public stand_in {
 public:
  map_load_wizard_stand_in() : stand_in("map load -> loading window") {}
  bool upload_beacon_settings() override { return true; }
  bool is_skipped(uint8_t) override { return false; }
  void restart_waking(const std::vector<uint8_t>&) override {}
  void update_waking(const std::vector<uint8_t>&) override {}
  void finish_waking() override {}
};

class tmap_load {
 public:
  tmap_load();
  ~tmap_load();
  void set_devices(map_load_devices* devices);
  void set_links(map_load_links* links);
  void set_wizard(map_load_wizard* wizard);

  // Loads the file; view_only takes it into the program without writing to the devices;
  // append adds it beside the present map; with selection_applies the loading window's
  // choice of submaps and beacons holds. True when the load went to its end (also when it
  // now waits for woken beacons); false when refused or stopped.
  bool load_map_and_upload(const std::string& file, bool view_only, bool append, bool selection_applies);
  // Ready: the beacon's settings were taken (and written unless the file says it sleeps).
  // record is the device list's record (0: device 0), address the file's beacon section.
  bool load_beacon(uint8_t record, uint8_t address, bool keep_identity);
  // The beacon's identity and settings from the file without a device write; mark_absent
  // makes the record inactive, known from the map only.
  void apply_beacon_offline(uint8_t record, uint8_t address, bool mark_absent);
  // The periodic check's pass over the beacons a load waits for.
  void retry_pending_beacons();
  // The waiting ends: the submaps are taken and written, the load closed.
  void finish_pending_load();
  void close_pending_load();

  // The modem's and the beacons' settings of a map file written back to the devices (the
  // virtual-pen settings switch); false when the file or a modem on the port is missing, or a
  // listed beacon is not awake (the restore stops there).
  bool restore_settings_from_map(const std::string& file);
  // The radio profile codes of the profile switch: the previous and the target (-1 none).
  int32_t radio_profile_previous = -1, radio_profile_target = -1;

  // The request layer: a write of the load completed / started.
  void load_progress_step(const std::string& text);
  void load_progress_text(const std::string& text);

  // The reload that follows a map erase: armed by the loading window, requested when the
  // erase completes, performed by the periodic check once no submap read is pending.
  void arm_reload(const std::string& file, int32_t mode);
  void reload_erase_done();
  // Performs a requested reload when submap_reads_pending is false; true when it ran.
  bool perform_requested_reload(bool submap_reads_pending);

  bool running() const { return guard_; }
  bool wizard_is(const map_load_wizard* w) const { return wizard_ == w; }
  // The load waits for beacons or for its reload after an erase, or its writes are still
  // reporting back.
  bool writing() const;
  bool pending() const { return pending_; }
  const std::vector<uint8_t>& pending_beacons() const { return pending_list_; }
  // The addresses still waiting when the last pending load was finished or closed.
  const std::vector<uint8_t>& not_loaded() const { return not_loaded_; }
  // Why the last load was refused before it wrote anything (the text its dialog showed);
  // empty when it was not.
  const std::string& refusal() const { return refusal_; }

  // Progress (the loading window reads it).
  int32_t expected_total = 0;
  int32_t finished_count = 0;
  std::string finished_text, current_text;
  double finished_text_until = 0, current_text_until = 0;  // mono seconds
  // Replaces a displayed current text with probability 1/2 (below 50 of 100).
  int (*random_percent)() = nullptr;

  // The deferred reload.
  bool reload_armed = false, reload_requested = false;
  std::string reload_file;
  int32_t reload_mode = 0;

 private:
  std::string refusal_;
  void placement_shift(const std::string& path);
  bool load_modem(uint8_t modem, int last_beacon, bool view_only);
  void load_beacons(bool view_only);
  void load_submaps(bool upload);

  map_load_devices* devices_;
  map_load_links* links_;
  map_load_wizard* wizard_;
  std::unique_ptr<tlstring_inifile> ini_;
  std::string file_;
  std::vector<uint8_t> pending_list_, not_loaded_;
  bool pending_ = false;
  bool guard_ = false;
  double writing_until_ = 0;  // mono seconds
};

tmap_load& map_load();

// The text followed by " for modem", or by " for beacon " and the address in three digits.
std::string message_for_device(const std::string& text, uint8_t address, bool is_modem);

}  // namespace vz
