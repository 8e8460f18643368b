// The submaps of the installation: groups of up to four stationary beacons that the modem
// uses together to locate mobile beacons, with the settings that tell the modem how to
// use each group. The list keeps every submap of the system, remembers the operator's
// selection and offers the selected submap's settings to the modem tree's rows. The modem
// holds the authoritative copy; the list is filled from its answers and written back.
// GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/state/submap_settings.h"
#include "base/util/vector_3d.h"
#include "map/engine/map_view_transform.h"

namespace vz {

class tsubmaps_list;
class range_matrix;

constexpr uint8_t kNoSubmap = 255;
constexpr int kMaxSubmaps = 255;
constexpr size_t kMaxSubmapMembers = 4;
constexpr size_t kMaxNearbySubmaps = 8;
constexpr size_t kMaxExtraBeacons = 8;

struct tsubmap_distance {
  uint8_t other = 0;
  int32_t distance_mm = 0;
  double time = 0;
  bool pending = false;
};

// One member beacon; z of the position is its height in the submap.
struct tsubmap_member {
  uint8_t address = 0;
  tvector_3d position;
  uint8_t height_source = 0;  // 1: read from the device
  bool height_read_pending = true;
  bool height_write_pending = false;
  bool with_position = false;
  int32_t frequency_index = -1;
  std::vector<tsubmap_distance> frozen_distances;
  std::vector<tsubmap_distance> measured_distances;
};

// A pair of members the calibrating beacons may use.
struct tsubmap_pair {
  uint8_t first_index = 0, second_index = 0;
  uint8_t first_address = 0, second_address = 0;
};

struct tsubmap_rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The bytes of the modem's submap block that the map does not interpret: kept as the modem
// gave them and written back unchanged.
struct tsubmap_modem_bytes {
  uint8_t byte0 = 0;
  uint8_t option_bits = 0;  // bits 1, 2, 4, 5 and 6 of the flags byte
  uint8_t count_value = 0;  // bits 6..0 of byte 2
  std::array<uint8_t, 4> options{};
  uint16_t option_word = 0;  // without the scale bit
  uint8_t byte65 = 0;
  std::array<uint8_t, 3> bytes76{};
  std::array<uint8_t, 8> further_beacons{};
};

// A move of the whole map the operator has started but not applied.
struct tpending_map_move {
  int32_t drag_x = 0, drag_y = 0;  // screen pixels
  float offset_x = 0, offset_y = 0;  // committed, metres
  float shift_x = 0, shift_y = 0, shift_z = 0;
  int32_t rotation_step = 0, rotation = 0;  // 1/100 degree
  float saved_x = 0, saved_y = 0;
  bool pending() const {
    return drag_x || drag_y || offset_x || offset_y || shift_x || shift_y || shift_z || rotation;
  }
};

class tsubmap {
 public:
  tsubmap(tsubmaps_list* owner, int32_t id, bool write_pending);
  tsubmap(const tsubmap&) = delete;
  tsubmap& operator=(const tsubmap&) = delete;

  int32_t id() const { return id_; }
  tsubmaps_list* owner() const { return owner_; }

  // ---- members ----
  const std::vector<tsubmap_member>& members() const { return members_; }
  tsubmap_member* find_beacon(uint8_t address);
  const tsubmap_member* find_beacon(uint8_t address) const;
  bool has_beacon(uint8_t address) const { return find_beacon(address) != nullptr; }
  // A member already present is reset; a fifth address is ignored.
  void add_beacon(uint8_t address);
  void remove_beacon(uint8_t address);
  void clear_beacons();
  // Moves every member's height by dz metres (nothing below a millimetre); the heights go
  // to the devices and the operator is told.
  void shift_member_heights(double dz);

  const std::vector<uint8_t>& nearby() const { return nearby_; }
  bool is_nearby_submap(uint8_t id) const;
  bool add_nearby(uint8_t id);  // true when present already or appended
  bool remove_nearby(uint8_t id);

  const std::vector<uint8_t>& extra_beacons() const { return extra_beacons_; }  // ascending
  bool has_extra_beacon(uint8_t address) const;
  bool add_extra_beacon(uint8_t address);
  bool remove_extra_beacon(uint8_t address);

  const std::vector<tsubmap_pair>& calibration_pairs() const { return pairs_; }

  // ---- byte lists the modem's submap block carries ----
  std::array<uint8_t, 4> members_to_bytes() const;
  void set_members_from_bytes(const std::array<uint8_t, 4>& bytes);
  std::array<uint8_t, 8> nearby_to_bytes() const;
  void set_nearby_from_bytes(const std::array<uint8_t, 8>& bytes);
  std::array<uint8_t, 8> extra_beacons_to_bytes() const;
  void set_extra_beacons_from_bytes(const std::array<uint8_t, 8>& bytes);

  // ---- before a write ----
  // A service area of three or more points limits the distances by the area (mode 2), and
  // the maximum distance follows the area.
  void prepare_write();
  // In mode 2 the maximum distance is the farthest service-area corner (at the zone's
  // bottom and top) from a member on the map, rounded up, 30 without an area or a member
  // on the map, at most 120.
  void auto_maximum_distance();
  double max_service_distance() const;
  // 2 when a shift or a service-area point lies more than 270 m out, else 1: the block
  // carries them in units of that many centimetres.
  float coordinate_scale() const;

  // ---- flags with side effects ----
  bool frozen() const { return frozen_; }
  void set_frozen(bool on) { frozen_ = on; }
  bool locked() const { return locked_; }
  void set_locked(bool on);
  bool clicked() const { return clicked_; }
  void mark_clicked(bool on = true) { clicked_ = on; }

  // The plane of the submap, turned about its shift by the plane angles of its settings.
  taffine_transform_submap_plane& plane();

  // ---- map display queries (no change to the model) ----
  // State 2 sleeping, 1 not used for tracking, else 0; emphasis 2 when the submap stands
  // out (selected, the selected device is a member or tracked in it), else 1.
  void get_draw_state(uint8_t& state, int32_t& emphasis) const;
  bool is_tracking() const { return !not_used_for_tracking && !sleeping; }
  bool has_sleeping_beacon() const;
  bool any_member_asleep() const;
  bool beacon_present(uint8_t address, bool include_sleeping) const;
  int32_t channel_count(bool include_sleeping) const;
  int32_t awake_channel_count() const { return channel_count(false); }

  // The settings the modem tree's rows edit.
  tsubmap_settings settings;

  bool beacons_on_top = true;
  bool mirror = false;
  bool service_area_mirror = false;  // the map's service-zone mirror button
  bool navigation_3d = true;
  int32_t thickness_mode = 1;
  bool only_for_z = false;
  int32_t limitation_distances_mode = 2;
  int32_t calibration_pair_index = 0;
  bool helper_height_pending = false;
  bool stat_beacons_visible = true;
  bool service_areas_visible = true;
  bool measure_temperature = false;
  uint8_t temperature_source = 0;
  std::array<uint8_t, 4> starting_beacons{};
  bool removed = false;
  tvector_3d_array service_area;  // x, y of the corners in map coordinates
  bool service_area_owner_user = false;
  double owner_time = 0;
  std::string owner_source;
  tvector_3d_array outline_points;
  bool position_edited = false;
  int32_t colour = 0xFF0000;
  bool write_pending = false;
  bool read_pending = true;
  bool service_area_changed = true;
  bool not_used_for_tracking = false;
  bool sleeping = false;
  bool manual_build = false;
  // The operator declined the service zone offered for this submap.
  bool no_auto_zone = false;
  // Made by the map-build assistant from one of its clusters, and named after it.
  std::string name;
  bool made_by_assistant = false;
  std::array<bool, 2> modem_flags{};  // carried as the modem gives them
  tsubmap_modem_bytes modem_bytes;
  bool modem_reread_flag = false;
  bool visited = false, visited2 = false;
  int32_t depth = 0;
  bool pairs_known = true;
  double next_move_check = 0;
  bool moved = false;
  tsubmap_rect tab;

  // ---- heights, frozen distances and calibration pairs (submap_heights.cpp) ----
  // The member pairs the self-calibration uses; the chosen pair index is kept while the
  // new list still has it.
  void rebuild_calibration_pairs();
  // Member index of the chosen pair's first (0) or second (1) beacon.
  int32_t pair_member_index(int32_t which) const;
  uint8_t calibration_pair_flags(const range_matrix& table) const;
  // "n012, n034" per pair, given to the calibration-pair row.
  void refresh_pair_captions();
  void self_calibration_message(double coefficient);
  double last_calibration_coefficient = 0;
  double calibration_ratio = 1;
  double calibration_message_time = 0;  // days
  bool calibration_message_pending = false;
  // The service area's top follows the highest member; true when it moved over 5 cm.
  bool fit_service_top_to_beacons();
  // The member's (or helper beacon's) position and height to its device; false when its
  // previous write still waits or the write could not be queued.
  bool write_member_ext_params(uint8_t address, const tvector_3d& position, bool with_position);
  // Each member keeps the table's distance to every member (0 to itself).
  void snapshot_frozen_distances(const range_matrix& table);
  bool mark_frozen_distances_for_write();
  // One pending frozen distance to the modem; false when none was left or the modem's
  // write could not take it now (it stays pending).
  bool write_next_frozen_distance();
  void check_pairs_known(const range_matrix& table);
  // The members' ultrasound frequencies in kHz, "19-25-31".
  std::string frequencies_text() const;
  // ---- geometry: moves, turns, the service area and its reach ----
  // Turns (x, y) by degrees, clockwise for positive angles in a y-up frame.
  static void rotate_point(double& x, double& y, double degrees);
  // The point a turn of the submap pivots on, in the submap's plane.
  void rotation_centre(double& x, double& y);
  // The mean of the members' channels on the map, in the plane; false when none counts.
  bool channel_centre(double& x, double& y);
  // The saved shift and the pending turn of the list applied to the service area.
  void apply_pending_to_service_area();
  void shift_service_area(double dx, double dy);
  void mark_service_area_changed();
  // The operator (or a command) set the service area: it is kept against the modem's.
  void set_service_area_owner(const std::string& source);
  void add_outline_point(const tvector_3d& p);
  // The service area's extent out of the plane; into bounds as well.
  struct extent {
    double min_x = 100500, min_y = 100500, max_x = -100500, max_y = -100500;
    void take(double x, double y);
    bool contains(double x, double y) const { return x >= min_x && x <= max_x && y >= min_y && y <= max_y; }
  };
  extent service_area_bounds();
  extent bounds;
  void update_frequency_indexes();
  bool on_visible_floor();
  // Chain marks: submaps sharing a member with a marked one are marked one level deeper.
  void mark_chain(int32_t depth);
  // The same through tracking, awake submaps only.
  void mark_tracking_chain(int32_t depth);
  // The tracking chain on the second mark.
  void mark_follow_chain();

 private:
  void members_changed();

  tsubmaps_list* owner_;
  int32_t id_;
  bool locked_ = false;
  bool clicked_ = false;
  bool frozen_ = false;
  std::vector<tsubmap_member> members_;
  std::vector<uint8_t> nearby_;
  std::vector<uint8_t> extra_beacons_;
  std::vector<tsubmap_pair> pairs_;
  tvector_3d shift_;
  taffine_transform_submap_plane plane_{shift_};
};

// ---- member heights, frozen distances and calibration pairs (submap_heights.cpp) ----

// A member's position and height in one submap as the beacon is told them: where the map
// shows the device and where the submap places it, both in millimetres.
struct tsubmap_ext_params {
  uint8_t address = 0;
  uint8_t submap = kNoSubmap;
  std::array<int32_t, 3> device_mm{};
  std::array<int32_t, 3> member_mm{};
  uint8_t flags = 0;  // kExtWithPosition | kExtAsleep | kExtNailed
  std::array<uint8_t, 6> settings{};  // the record's own bytes, sent with kExtAsleep only
  static constexpr uint8_t kExtWithPosition = 0x01;
  static constexpr uint8_t kExtAsleep = 0x04;
  static constexpr uint8_t kExtNailed = 0x10;
};

// Bits of tsubmap::calibration_pair_flags.
enum : uint8_t { kCalPairUse = 1, kCalPairCleared = 2, kCalPairFrozen = 4, kCalPairAsymmetric = 8 };

// The map window's message slots the submaps write into; a slot is kept per key (a submap
// number, a beacon address, 0 for the single slots).
enum class submap_message_slot { self_calibration, heights, beacon, pair_check };

// What the submaps write into the devices: the members' positions and heights, frozen
// distances, and the facts those writes need. The wiring plugs the device list's; alone the
// list writes nothing.
class submap_devices {
 public:
  virtual ~submap_devices() = default;
  struct ext_device_facts {
    bool record = false;          // the list holds a record of the address
    bool asleep_or_inactive = false;
    bool nailed = false;          // nailed to the ether
    std::array<uint8_t, 6> settings{};
    bool in_loaded_map = false;   // the last loaded map file lists the beacon
    tvector_3d loaded_position;   // its position there, metres
  };
  virtual ext_device_facts ext_device(uint8_t address) = 0;
  // The device's ext-params write or read waits in the queue.
  virtual bool ext_params_write_queued(uint8_t address) = 0;
  virtual bool ext_params_read_queued(uint8_t address) = 0;
  // False when the write could not be queued.
  virtual bool write_ext_params(const tsubmap_ext_params& block) = 0;
  virtual void read_ext_params(uint8_t address, uint8_t submap) = 0;
  // One frozen pair distance of a submap to the modem; false when it cannot go now (another
  // distance still waits its turn).
  virtual bool write_frozen_distance(uint8_t other, uint8_t member, int32_t distance_mm, uint8_t submap) = 0;
  // The modem is of hardware version 2.7 (it keeps one height per beacon).
  virtual bool modem_hw27() = 0;
  // Device 0 writes every submap that waits for it.
  virtual void apply_map_changes() = 0;
  // The ultrasound frequency of a beacon in whole kHz, -1 without a record.
  virtual int32_t frequency_khz(uint8_t address) = 0;

  // ---- the submap commands of the map (submap_commands.cpp) ----
  // Submap command to the modem: 0 add, 1 delete, 5 self-calibration; false when refused.
  virtual bool send_submap_command(uint8_t code, uint8_t number) = 0;
  virtual void write_devices_submaps_mask() = 0;
  virtual void write_router_params() = 0;
  // 0 sleep, 2 wake.
  virtual void set_power_state(uint8_t address, uint8_t state) = 0;
};

// The submap menu the map window shows over a tab: which items show, which are checked
// and enabled, and their captions.
struct tsubmap_menu {
  enum item { use_this, not_use_this, track_single, track_all_except, sleep, wake, self_calibration, remove, count };
  struct entry {
    bool visible = true, enabled = true, checked = false;
    std::string caption;
  };
  std::array<entry, count> items{};
};

// What the submaps ask of the rest of the program: the device list, the map view, the
// distance table and the parameter grid. The wiring plugs the program's; alone the list
// has no devices and tells nobody.
class submaps_links {
 public:
  virtual ~submaps_links() = default;
  // The selection changed (or was set again): the rows, buttons, grid and map follow it.
  virtual void selection_changed(tsubmap* selected) = 0;
  // The map's submap rows turn read-only while the map is frozen or the submap locked.
  virtual void lock_submap_rows() = 0;
  // Members changed: the distance table re-evaluates every row.
  virtual void members_changed() = 0;
  // A state snapshot of the map (after a mask change that followed an add or delete command).
  virtual void save_state_snapshot() = 0;
  virtual void scroll_tabs(int32_t step) = 0;

  // ---- the device list, for the display queries ----
  struct device_facts {
    bool present = false;  // the list holds an active record of the address
    bool robot = false;
    bool sleeping = false;
    bool beacon = false;  // a stationary beacon
    bool rovik = false;   // a mobile beacon
    int32_t channel_count = 0;
  };
  virtual bool devices_exist() = 0;
  virtual device_facts device(uint8_t address) = 0;
  // The selected device's address, -1 for none; whether it is a mobile beacon and the
  // submap it is tracked in (-1 unknown).
  virtual int32_t selected_device() = 0;
  virtual bool selected_is_rovik() = 0;
  virtual int32_t selected_rovik_submap() = 0;
  virtual int32_t interface_mode() = 0;
  // The device list's own answer whether a beacon is shown (no submap selected).
  virtual bool device_shown(uint8_t address) = 0;
  virtual double now_days() = 0;
  // The map window's message slot for member heights (shown 5 s).
  virtual void heights_message(const std::string& text) = 0;
  // Where the map shows a device; false when it has no map item.
  virtual bool map_position(uint8_t address, tvector_3d& out) = 0;

  // ---- heights, self-calibration and pair checks (neutral without a map window) ----
  virtual bool loading_wizard_shown() { return false; }
  // Self-calibration results count only when positive while the first read is trusted.
  virtual bool startup_read_first() { return false; }
  // The calibration-pair row of the modem's tree takes one caption per pair.
  virtual void calibration_pair_captions(const std::vector<std::string>& captions) { (void)captions; }
  // A map window message: empty text clears the slot.
  virtual void post_message(submap_message_slot slot, int32_t key, const std::string& text, double seconds,
                            uint32_t colour) {
    (void)slot, (void)key, (void)text, (void)seconds, (void)colour;
  }
};

class tsubmaps_list {
 public:
  tsubmaps_list();
  ~tsubmaps_list();
  tsubmaps_list(const tsubmaps_list&) = delete;
  tsubmaps_list& operator=(const tsubmaps_list&) = delete;

  // Nothing plugged: the list's own neutral links.
  void set_links(submaps_links* links);
  submaps_links& links() const { return *links_; }

  // ---- creation and destruction ----
  // None when the list is full, holds the number already, or the number comes out as 255.
  // A number outside 0..255 becomes the last submap's number plus one.
  tsubmap* add_submap(int32_t id, bool write_pending);
  void remove_submap(tsubmap* submap);
  void clear(bool deselect);
  void sort_by_number();

  // ---- lookups ----
  int32_t count() const { return int32_t(submaps_.size()); }
  tsubmap* at(int32_t index) const { return submaps_.at(size_t(index)).get(); }
  tsubmap* find_submap(int32_t id) const;
  int32_t index_of_submap(int32_t id) const;
  int32_t max_submap_number() const;
  // The selection, or the only submap when none is selected.
  tsubmap* current_submap() const;
  tsubmap* selected() const { return selected_; }
  tsubmap* first_submap_with_beacon(uint8_t address) const;
  tsubmap* other_submap_with_beacon(uint8_t address, const tsubmap* excluded) const;
  tsubmap* submap_with_both(uint8_t a, uint8_t b) const;
  int32_t count_submaps_with_beacon(uint8_t address) const;
  bool beacon_in_any_submap(uint8_t address, bool include_helper) const;
  bool is_helper_beacon(uint8_t address) const;
  tsubmap* find_attached_submap(uint8_t address) const;
  tsubmap* submap_attached_to(uint8_t rovik) const;
  bool all_frozen() const;
  tsubmap* single_unfrozen_submap() const;
  tsubmap* first_without_service_area() const;
  bool current_submap_has_beacon(uint8_t address) const;
  float distance_range_factor() const;
  bool limits_below(double distance) const;

  // ---- membership across the list ----
  void remove_beacon_everywhere(uint8_t address);
  void link_nearby(uint8_t a, uint8_t b);
  // The positions changed: every submap's maximum distance follows them.
  void auto_maximum_distances();
  void unlink_nearby(uint8_t a, uint8_t b);

  // ---- selection ----
  void select_submap(tsubmap* submap);
  void deselect_submap();
  // Which device the selection of a submap leaves selected: the selected device when it is
  // a member or a robot (kKeepDevice), else the member with the lowest address that is
  // present and no robot, or none (-1).
  static constexpr int32_t kKeepDevice = -2;
  int32_t member_device_to_select() const;
  tsubmap* menu_submap = nullptr;

  // ---- the selected submap's settings (defaults without a selection) ----
  bool get_2d3dnav() const;
  void set_2d3dnav(bool on);
  int32_t get_thickness_mode() const;
  void set_thickness_mode(int32_t v);
  bool get_use_for_z() const;
  void set_use_for_z(bool on);
  int32_t get_trilat_start_adr() const;
  void set_trilat_start_adr(int32_t v);
  int32_t get_max_range_mode() const;
  void set_max_range_mode(int32_t v);
  int32_t get_calibrating_beacons() const;
  void set_calibrating_beacons(int32_t v);
  int32_t get_max_range_limit() const;
  void set_max_range_limit(int32_t v);
  float get_x_shift() const;
  void set_x_shift(float v);
  float get_y_shift() const;
  void set_y_shift(float v);
  float get_z_shift() const;
  void set_z_shift(float v);
  int32_t get_angle_rot() const;
  void set_angle_rot(int32_t centideg);
  double get_service_zone_top_height() const;
  void set_service_zone_top_height(double v);
  double get_service_zone_bottom_height() const;
  void set_service_zone_bottom_height(double v);
  double get_default_roviks_height() const;
  void set_default_roviks_height(double v);
  int32_t get_helper_beacon() const;
  void set_helper_beacon(int32_t v);
  // Metres, kept as whole centimetres.
  double get_helper_beacon_max_deviation() const;
  void set_helper_beacon_max_deviation(double metres);
  int32_t get_attach_rovik() const;
  void set_attach_rovik(int32_t v);
  bool get_measure_temperature() const;
  void set_measure_temperature(bool on);
  int32_t get_measure_temperature_interval() const;
  void set_measure_temperature_interval(int32_t v);
  int32_t get_temperature_source() const;
  void set_temperature_source(int32_t v);
  int32_t get_measure_temperature_source_submap() const;
  void set_measure_temperature_source_submap(int32_t v);
  bool get_stat_beacons_visible() const;
  void set_stat_beacons_visible(bool on);
  bool get_service_areas_visible() const;
  void set_service_areas_visible(bool on);
  bool current_frozen() const;
  void set_current_frozen(bool on);
  bool current_beacons_on_top() const;
  void set_beacons_on_top(bool on);
  bool current_mirror() const;
  void set_mirror(bool on);
  void mark_position_edited();
  void set_all_stat_beacons_visible(bool on);
  void set_all_service_areas_visible(bool on);
  // What the rows show without a selected submap.
  static const tsubmap_settings& settings_without_selection();

  bool map_frozen() const { return map_frozen_; }
  void set_map_frozen_flag(bool on);

  // ---- reads and writes with the modem ----
  int32_t first_pending_read() const;
  void request_read_all(bool drop_writes);
  void clear_pending_device_writes();
  // The existence mask (8 words) and the state words (16 words, two bits a number: not
  // used for tracking, sleeping) of the list.
  std::array<uint32_t, 8> pack_submap_mask() const;
  std::array<uint32_t, 16> pack_submap_states() const;
  // After the modem's mask changed the list: a snapshot when an add or delete command
  // asked for one, the tabs scrolled to a submap the add command made. True in that case.
  bool after_modem_mask_change(bool created);
  bool snapshot_due = false;  // set by the add and delete commands
  double add_command_time = 0;
  bool add_command_sent = false;
  int32_t manual_update_submap = -1;  // the submap the last manual update asked for

  // ---- map display queries ----
  tsubmap* single_channel_submap_of(uint8_t address, bool include_sleeping) const;
  bool beacon_shown(uint8_t address) const;
  bool pressed_beacon_check(uint8_t address) const;
  std::string frozen_submaps_text(uint8_t address);
  std::string submaps_text(uint8_t address);
  const std::vector<uint8_t>& result_ids() const { return result_ids_; }
  void rebuild_pair_index();
  // The two-member submaps whose first member is the address (at most four).
  const std::array<tsubmap*, 4>& pair_index(uint8_t address) const { return pair_index_[address]; }
  taffine_transform_submap_plane* current_plane();
  void clear_frame_latch() { frame_latch = false; }

  bool positions_changed = false;
  bool frame_latch = false;
  tsubmap_rect head_tabs[2];  // the add button and the Map button
  // ---- the tab strip ----
  int32_t first_visible_tab = 0, last_visible_tab = 0;
  // Moves the visible range: 1 page right, 2 next page, 100 to the end, -1 page left,
  // -2 one back; per_row tabs fit a row, one of them the Map button when it is shown.
  // True when the range changed.
  bool scroll_tab_range(int32_t command, int32_t per_row, bool map_button_shown);
  void clear_tab_rects();
  // What a press on the strip asks for (kind 0 left, 1 right); the caller carries it out.
  enum class tab_action { none, add_submap, select_modem, select_submap, submap_menu };
  struct tab_press {
    tab_action action = tab_action::none;
    tsubmap* submap = nullptr;
  };
  tab_press tab_press_at(int32_t x, int32_t y, int32_t kind) const;
  // The number an added submap gets (after the last one), -1 past 254.
  int32_t next_submap_number() const;
  tpending_map_move pending_move;
  // The modem's two router submaps (the pair shown in two-submap mode), 255 empty, and
  // the slot a new one replaces.
  std::array<uint8_t, 2> router_submaps{kNoSubmap, kNoSubmap};
  int32_t router_slot = 0;
  // Each empty slot takes the first submap whose number differs from slot 0's.
  void fill_router_submaps();
  int32_t write_index = -1;
  double member_write_time = 0;
  double height_edit_time = 0;
  double height_edit_delta = 0;

  // ---- heights, frozen distances and calibration pairs (submap_heights.cpp) ----
  void self_calibration_result(int32_t id, double coefficient);
  // After a submap read: the first submap whose top moves applies the map changes.
  bool fit_service_tops();
  bool height_writes_pending() const;
  // The 500 ms step: heights waiting for their devices are written, heights not read are
  // asked for.
  void write_member_heights();
  // A device took the height of a submap; an edit under 10 s old follows the beacon into
  // its other submaps.
  void confirm_member_height(int32_t id, uint8_t address);
  void clear_height_read_request(int32_t id, uint8_t address);
  // A measured distance between two beacons shorter than their heights' difference.
  void check_pair_heights(uint8_t rx, uint8_t tx, double distance_m);
  // The 500 ms check: pairs known of the submaps that are not frozen.
  void submap_check_tick(const range_matrix& table);
  // A frozen-distance write ended with nothing else queued: the selected submap's next
  // distance follows on the 100 ms step.
  void frozen_distance_written();
  void frozen_distance_step();
  int32_t pending_distance_submap = -1;
  // Nothing plugged: no device hears of the heights and distances.
  void set_devices(submap_devices* devices) { devices_ = devices; }
  submap_devices& devices() const;
  submap_devices* devices_ = nullptr;

  // ---- the tab strip and the submap commands (submap_commands.cpp) ----
  static constexpr int32_t kTabLeft = 90, kTabWidth = 84, kTabStripHeight = 52;
  // Whole tabs in a row of a panel that wide (5 without a map window: width below 0).
  static int32_t tabs_per_row(int32_t panel_width);
  int32_t tab_rows(int32_t panel_width) const;
  // The strip's top as the window drew it; false while no strip is shown.
  bool tab_strip_shown = false;
  int32_t tab_strip_top = 0;
  bool in_tab_strip(int32_t x, int32_t y, int32_t panel_width) const;
  bool in_add_button(int32_t x, int32_t y) const;
  bool in_map_button(int32_t x, int32_t y) const;
  tsubmap* submap_at(int32_t x, int32_t y) const;
  // The wheel over the strip pages the tabs; false elsewhere.
  bool wheel_over_tabs(int32_t x, int32_t y, int32_t delta, int32_t panel_width, bool map_button_shown);
  // Asks the modem for the next submap (it appears with the next mask read).
  bool send_add_submap();
  // Into the first empty router slot, else over the slot whose turn it is.
  void assign_router_submap(int32_t id);
  // The menu over a tab; the submap becomes the menu submap.
  tsubmap_menu show_submap_menu(tsubmap* submap);
  // The operator chose an item of the menu opened last.
  void submap_menu_chosen(tsubmap_menu::item item);
  void set_tracking_use(int32_t id, bool not_used, bool others_opposite);
  void send_submap_to_sleep(int32_t id);
  void wake_submap(int32_t id);
  // The double click on a tab: a sleeping submap wakes, another one goes to sleep.
  bool toggle_sleep(tsubmap* submap);
  // ---- geometry: the pending whole-map move, turns and chains of shared beacons ----
  bool has_pending_map_move() const;
  void reset_pending_move();
  // Before a write of the selected submap: its service area takes the pending move.
  void apply_pending_rotation();
  // The end of a drag of the whole map: the selected submap and its chain take the
  // pending shift.
  void apply_pending_shift();
  // The map window's Ctrl-drag of the selected submap ends: the pending drag (pixels)
  // becomes a shift of its chain and the submaps go to the modem. False without a drag.
  bool commit_submap_drag();
  // A turn of the current submap by a step in 1/100 degree (wheel, keys).
  void rotate_current_submap(int32_t step);
  void rotate_step(bool large);
  // Where a point of the submap shows with the pending move (screen pixels).
  void submap_point_to_screen(tsubmap* submap, const tvector_3d& point, double extra_degrees, double& x, double& y);
  int32_t max_frequencies_in_service_areas();
  tsubmap::extent bounds;
  bool rotation_edited = false;  // a turn waits for the next submap write
  void clear_chain_marks();
  // Bits of the nail kinds a chain is searched for.
  static constexpr int32_t kNailFloorPlan = 1, kNailEther = 2;
  std::vector<uint8_t> collect_nailed_in_chain(uint8_t address, int32_t kinds);
  std::vector<uint8_t> collect_nailed_for_rotation(tsubmap* submap, uint8_t pivot, int32_t kinds);
  bool chain_has_nailed(tsubmap* submap, int32_t kinds);
  // The chain of the first submap holding the address moves by a screen offset; false
  // when no submap holds it.
  bool move_chain(uint8_t address, double dx_px, double dy_px);
  // The marked submaps and their members' items move by metres.
  void shift_marked_submaps(float dx, float dy, float dz);
  // A floor plan was dragged by (dx, dy) pixels: the submaps nailed to it follow.
  void follow_floorplan_drag(double dx_px, double dy_px);
  // After a write of the selected submap: the submaps sharing its members follow it.
  void follow_selected_submap();

 private:
  std::string beacon_submaps_text(uint8_t address, bool frozen_only, const char* none);

  bool map_frozen_ = false;
  std::vector<std::unique_ptr<tsubmap>> submaps_;
  tsubmap* selected_ = nullptr;
  submaps_links* links_;
  std::vector<uint8_t> result_ids_;
  std::array<std::array<tsubmap*, 4>, 256> pair_index_{};
};

// The system's submaps and those the automatic map build produces.
tsubmaps_list& main_submaps();
tsubmaps_list& auto_build_submaps();

// The rows' check whether a submap has a beacon; false for none.
bool submap_has_beacon(const tsubmap* submap, uint8_t address);

// The set of submaps in which a mobile beacon is not served, as each device record keeps
// it twice (as read, as edited).
class tNoServiceSubmaps {
 public:
  // Byte 0 the number of 32-bit words up to the highest flag, then a 256-bit mask.
  std::array<uint8_t, 33> pack();
  void unpack(const std::array<uint8_t, 33>& record);
  bool no_service(int32_t n) const;
  bool changed(int32_t n) const;
  bool known(int32_t n) const;
  void toggle(int32_t n);
  bool any_changed() const;
  void assign_flags(const tNoServiceSubmaps* source);
  bool same_flags(const tNoServiceSubmaps* other) const;

 private:
  std::array<bool, 256> no_service_{}, changed_{}, known_{};
};

}  // namespace vz
