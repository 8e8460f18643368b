// The super-map of a tarnex main modem: several maps, each a group of submaps, the beacons
// they use and the hubrex modems that each run one map. The modem keeps it as two device
// files (the maps stream and the modems stream, supermap_records.h); the program reads them
// into this model, shows the maps and modems as tiles on the map window, lets the operator
// add and delete maps and assign modems, and writes every edit back at once. Commands make
// the tarnex modem push the super-map to a member modem, pull a map from one, forget one or
// relay through one. Status reports the tarnex streams about its members become messages.
// One program-wide instance, `current_supermap()`; GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/state/stand_ins.h"
#include "base/util/vector_3d.h"
#include "map/files/supermap_records.h"

namespace vz {

class tsubmaps_list;

constexpr uint16_t kSupermapMapsFile = 4;
constexpr uint16_t kSupermapModemsFile = 5;
constexpr uint16_t kNetworkSettingsFile = 0;
constexpr uint16_t kNetworkWifiFile = 0;

// Screen rectangle of a tile; hit only strictly inside.
struct tsupermap_rect {
  int32_t left = 0, right = 0, top = 0, bottom = 0;
  bool hit(int32_t x, int32_t y) const { return left < x && x < right && top < y && y < bottom; }
};

struct tsupermap_modem {
  uint32_t cpu_id = 0;  // 24 bits: bytes 4, 2 and 0 of the CPU identifier, high to low
  uint8_t map = kSupermapNoMap;
  uint32_t aux = 10000;  // carried as read
  bool hidden = false;
  tsupermap_rect tile_rect;
};

struct tsupermap_map {
  uint8_t number = 0;
  uint8_t tag = 0;
  bool greyed = false;
  tsupermap_rect tile_rect;
  std::vector<tsupermap_submap> submaps;
  bool has_submap(uint8_t submap) const;
};

// The super-map commands (misc command 44): sub-command, then CPU id low, middle, high and
// a fourth byte.
enum class supermap_command : uint8_t { upload = 2, download = 3, remove = 4, relay = 5 };

// One entry of a tile's popup menu; `tag` is the modem index (assign) or the map number
// (download to a map).
enum class supermap_menu_action {
  delete_map, separator, upload, download, unassign, assign, remove_modem, download_to_map
};
struct supermap_menu_item {
  supermap_menu_action action = supermap_menu_action::separator;
  std::string caption;
  int32_t tag = 0;
  bool visible = true;
};
constexpr int kSupermapMenuSlots = 16;

// What the super-map needs of the main modem, the map view, the device list and the map
// window. The wiring plugs the program's; the stand-in sends nothing and shows nothing.
class supermap_links {
 public:
  virtual ~supermap_links() = default;
  // ---- device 0 ----
  virtual bool main_is_tarnex() = 0;
  // Misc command 44 to device 0; false when it was not queued.
  virtual bool send_command(supermap_command command, const std::array<uint8_t, 4>& data) = 0;
  // Device 0's device file of that id is to be written from the stream the super-map built.
  virtual void write_file(uint16_t file_id) = 0;
  // A read of that device file is asked for; true while device 0's file read is busy (the
  // ask is then dropped).
  virtual bool read_file(uint16_t file_id) = 0;
  // ---- the map view ----
  virtual void remove_all_device_items() = 0;
  // The map item of the address (second key 0) stands at the position and has one.
  virtual void place_beacon(uint8_t address, const tvector_3d& metres) = 0;
  virtual void update_freeze_icons() = 0;
  // ---- the device list ----
  // The record of the address, when the list has one, takes the ultrasound frequency and
  // the marker "*".
  virtual void set_beacon_frequency(uint8_t address, int32_t hz) = 0;
  // The member modems as pseudo devices of the list (radio address index + 1).
  virtual int32_t pseudo_device_count() = 0;
  virtual void add_pseudo_device(int32_t index, uint32_t cpu_id) = 0;
  virtual void set_pseudo_telemetry(int32_t index, double volts, uint32_t device_time) = 0;
  virtual void layout_device_buttons() = 0;
  // ---- the map window ----
  virtual bool map_window_exists() = 0;
  // The window's messages list, in the slot of a radio address (seconds, 0x00BBGGRR).
  virtual void post_message(int32_t slot, const std::string& text, int seconds, uint32_t colour) = 0;
  // A stream from the modem or an edit was refused; the reason goes to the operator.
  virtual void refused(const std::string& reason) = 0;
  virtual double now_seconds() = 0;
  virtual void show_menu(const std::vector<supermap_menu_item>& items) = 0;
  virtual void repaint() = 0;
};

class supermap_links_stand_in : public supermap_links, public stand_in {
 public:
  supermap_links_stand_in() : stand_in("super-map -> device 0, map view, device list, map window") {}
  bool main_is_tarnex() override { return false; }
  bool send_command(supermap_command, const std::array<uint8_t, 4>&) override { return false; }
  void write_file(uint16_t) override {}
  bool read_file(uint16_t) override { return false; }
  void remove_all_device_items() override {}
  void place_beacon(uint8_t, const tvector_3d&) override {}
  void update_freeze_icons() override {}
  void set_beacon_frequency(uint8_t, int32_t) override {}
  int32_t pseudo_device_count() override { return 0; }
  void add_pseudo_device(int32_t, uint32_t) override {}
  void set_pseudo_telemetry(int32_t, double, uint32_t) override {}
  void layout_device_buttons() override {}
  bool map_window_exists() override { return false; }
  void post_message(int32_t, const std::string&, int, uint32_t) override {}
  void refused(const std::string&) override {}
  double now_seconds() override { return 0; }
  void show_menu(const std::vector<supermap_menu_item>&) override {}
  void repaint() override {}
};

class tsupermap {
 public:
  explicit tsupermap(tsubmaps_list& submaps);
  tsupermap(const tsupermap&) = delete;
  tsupermap& operator=(const tsupermap&) = delete;

  void set_links(supermap_links* links);
  supermap_links& links() const { return *links_; }

  // ---- model and search ----
  tsupermap_map* find_map(uint8_t number);
  bool map_exists(uint8_t number) const;
  tsupermap_map& get_or_add_map(uint8_t number);
  // Appends a map numbered one above the highest (0 for the first); nothing when 255 maps
  // exist or the highest number is above 253. The new map, or none.
  tsupermap_map* add_map();
  tsupermap_map* find_map_of_submap(uint8_t submap);
  tsupermap_submap& get_or_add_submap(uint8_t map_number, uint8_t submap_number);
  tsupermap_modem* find_modem(uint8_t map_number);
  tsupermap_modem* find_modem_by_cpu_id(uint32_t cpu_id);
  int32_t modem_index_by_cpu_id(uint32_t cpu_id) const;
  int32_t free_modem_count() const;
  bool modem_is_free(const tsupermap_modem& m) const { return !m.hidden && !map_exists(m.map); }

  // ---- editing; each writes what it changed ----
  bool delete_map(tsupermap_map* map);
  void unassign_map(const tsupermap_map* map);
  void assign_modem(const tsupermap_map* map, int32_t modem_index);
  void set_frozen(bool on) { frozen = on; }
  // The main modem's state flags: bit 0 frozen, bit 1 the modem asks to be read.
  void apply_state_flags(uint8_t flags);

  // ---- streams ----
  // False with the reason (and the stream left as it was) when a submap does not fit a
  // record.
  bool build_maps_stream(std::string& error);
  void build_modems_stream();
  bool store_maps();
  void store_modems();
  // The files read from the modem; false when the stream was refused (the model and the
  // submap list then stay as they were).
  bool read_maps_stream(const uint8_t* data, size_t size);
  bool read_modems_stream(const uint8_t* data, size_t size);

  // ---- commands to the main modem ----
  void upload_to_modem(const tsupermap_modem* modem);
  void download_map_from_modem(const tsupermap_modem* modem, const tsupermap_map* map);
  void remove_modem(const tsupermap_modem* modem);
  void relay_through_modem(int32_t modem_index);
  void on_misc_command_done();

  // ---- status reports and pseudo devices ----
  void on_modem_status(const uint8_t* payload, size_t length);
  void sync_modem_devices();

  // ---- the panel on the map window ----
  void select_map(tsupermap_map* map, bool relayout);
  void select_modem(tsupermap_modem* modem, bool relayout);
  void clear_selection() { selected_map = nullptr, selected_modem = nullptr; }
  void select_by_modem_index(int32_t index);
  // A submap tab pressed over a tarnex (button 0 left, 1 right): the map holding that
  // submap becomes the selected one when none is selected, or on a left press when the
  // selected map lacks the submap.
  void follow_pressed_submap(uint8_t number, int button);
  // A press on the panel (button 0 left, 1 right); true when it fell on a tile.
  bool mouse_down(int32_t x, int32_t y, int button);
  void clear_hit_rects();
  std::vector<supermap_menu_item> popup_map_menu(tsupermap_map* map);
  std::vector<supermap_menu_item> popup_modem_menu(tsupermap_modem* modem);
  // An item of the last popup menu chosen.
  void menu_action(supermap_menu_action action, int32_t tag);
  // The tiles one page shows, as the window's last paint of the strip found room for.
  int32_t tiles_per_page() const { return per_page > 0 ? per_page : 1; }
  int32_t page_count() const;
  void turn_page(int32_t direction);
  int32_t tile_count() const { return int32_t(maps.size()) + 1 + free_modem_count(); }

  bool frozen = false;
  // Entries stay where they are while the lists grow, so the selection and popup pointers
  // hold; an entry taken out is forgotten by every pointer.
  std::vector<std::unique_ptr<tsupermap_modem>> modems;
  std::vector<std::unique_ptr<tsupermap_map>> maps;
  std::vector<tsupermap_beacon> beacons;
  tsupermap_map* selected_map = nullptr;
  tsupermap_modem* selected_modem = nullptr;
  tsupermap_rect add_tile_rect, pager_rect;
  int32_t first_tile = 0, last_tile = 0;
  int32_t per_page = 5;
  tsupermap_map* popup_map = nullptr;
  tsupermap_modem* popup_modem = nullptr;
  tsupermap_filebytearray maps_stream, modems_stream;
  bool remove_pending = false;
  int32_t selected_modem_index = -1;
  bool selecting = false;
  double next_list_request = 0;

 private:
  void add_beacon(const tsupermap_beacon& beacon);
  void add_submap_record(const tsupermap_submap& record);
  void send(supermap_command command, const tsupermap_modem& modem, uint8_t fourth);
  // Drops the selection and popup pointers that no longer point at an entry.
  void forget_stale_pointers();
  int32_t modem_index(const tsupermap_modem* modem) const;

  tsubmaps_list& submaps_;
  supermap_links* links_;
};

// The program-wide super-map over the system's submaps.
tsupermap& current_supermap();

// The message slot of the status reports lies at the radio address.
std::string supermap_cpu_text(uint32_t cpu_id);

}  // namespace vz
