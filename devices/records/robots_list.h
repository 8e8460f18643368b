// The list of device records: one per radio address 0 to 254 and one per robot address
// 1 to 255, created up front (record 0 is always the unit on the main port; the others
// build their parameter trees when first needed), the units on ports of their own, the selected device and the rows of
// the whole system that every tree shows. All records exist from the start, inactive:
// activity, not presence, says whether a device is there. The program has one list;
// while it exists it is the one the request items consult. GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devices/records/bar_button.h"
#include "devices/records/device_record.h"
#include "devices/records/imu_pack_record.h"
#include "devices/records/list_links.h"
#include "devices/records/list_rows.h"
#include "tessaro.h"

namespace vz {

// What the device list needs of the windows that show its bars: a repaint after the
// list moved, showed or re-dressed buttons.
class device_bars_view {
 public:
  virtual ~device_bars_view() = default;
  virtual void bars_changed() = 0;
};

// A 256-bit mask of radio addresses, 8 words of 32 bits: address a is bit (a mod 32) of
// word (a div 32).
using address_mask = std::array<uint32_t, 8>;

// The version a robot's payload reports of the robot.
struct robot_payload_version {
  uint8_t type_code = 0;
  uint8_t fw_major = 0;
  uint8_t fw_minor = 0;
  int32_t fw_build = 0;
  uint8_t hw_variant = 0;
};

class trobots_list : public tsymb_vodudoduz_devices_list {
 public:
  static constexpr int kDeviceCount = 255;
  static constexpr int kRobotCount = 255;
  // "No value" in the list's numeric results.
  static constexpr double kNoValue = -100500;

  explicit trobots_list(tparameter_grid_sink* presenter = nullptr);
  ~trobots_list() override;

  trobot_vodudoduz_parameters* device0() const override { return devices_.empty() ? nullptr : devices_[0].get(); }
  // The record at index 0..254, its parameter tree built if it had none; nullptr outside.
  trobot_vodudoduz_parameters* device(int address);
  // The record as it stands, its tree left unbuilt: for walks over every radio record,
  // which must not build 254 trees to look at their state.
  trobot_vodudoduz_parameters* device_record(int address) const;
  // The record of a robot address 1..255, its parameter tree built if it had none;
  // nullptr outside.
  trobot_vodudoduz_parameters_robot* robot(int address);
  // The record as it stands, its tree left unbuilt: for walks over every robot record,
  // which must not build 255 trees to look at their state.
  trobot_vodudoduz_parameters_robot* robot_record(int address) const;
  // The mobile-beacon list is to be rebuilt: a device's stream or list flag changed.
  void request_rovik_list_rebuild() { ++rovik_list_rebuilds; }
  int32_t rovik_list_rebuilds = 0;
  tlist_rows& list_rows() { return list_rows_; }
  const tlist_rows& list_rows() const { return list_rows_; }

  // Takes a unit on a port of its own into the list.
  template <class T>
  T& add_unit(std::unique_ptr<T> unit) {
    unit->owner = this;
    unit->devices_list = this;
    unit->address = int32_t(kDeviceCount + units_.size());
    T& ref = *unit;
    units_.push_back(std::move(unit));
    return ref;
  }
  // The units on ports of their own, in the order they were taken in.
  const std::vector<std::unique_ptr<trobot_vodudoduz_parameters>>& units() const { return units_; }
  // Every record of the device array: the radio addresses, then the port units. The
  // records are handed over as they stand: a radio record no device answered at may have
  // no tree yet (its rows are null; it reads as a fresh record would).
  template <class F>
  void for_each_device(F&& f) const {
    for (const auto& d : devices_) f(*d);
    for (const auto& u : units_) f(*u);
  }

  // ---- Lookups (nullptr = not found) ----
  trobot_vodudoduz_parameters* device_by_address(int a) const;
  trobot_vodudoduz_parameters* awake_device_by_address(int a) const;
  trobot_vodudoduz_parameters* find_device_by_address(int a) const;
  trobot_vodudoduz_parameters_robot* robot_by_address(int a) const;
  trobot_vodudoduz_parameters_robot* first_active_robot() const;
  trobot_vodudoduz_parameters_robot* first_awake_robot() const;
  trobot_vodudoduz_parameters* other_awake_beacon(const trobot_vodudoduz_parameters* except) const;
  trobot_vodudoduz_parameters* other_awake_rovik(const trobot_vodudoduz_parameters* except) const;
  trobot_vodudoduz_parameters* find_device_by_name(const std::string& name, bool active_only) const;
  trobot_vodudoduz_parameters* find_latest_device_by_name(const std::string& name) const;
  // The device (else the robot) whose button this is.
  trobot_vodudoduz_parameters* owner_of_control(const tbar_button* control) const;
  bool sleep_wake_queued() const;

  // ---- Counts ----
  int32_t active_beacon_count() const;
  void device_counts(int32_t& active, int32_t& roviks, int32_t& awake, int32_t& awake_roviks) const;
  int32_t awake_rovik_count() const;
  int32_t active_device_count() const;
  // Addresses of the awake beacons (and mobile beacons with_roviks), device 0 never.
  int32_t collect_active_addresses(bool with_roviks);
  std::array<uint8_t, 256> address_buffer{};
  int32_t address_count = 0;

  // ---- Bulk operations ----
  // Marks every record and robot inactive (port change, reconnect, playback end, reset).
  void deactivate_all();
  void read_tx_blocks_once();
  // Bounds of the active beacons that have a map position; 100500 / -100500 without one.
  struct map_positions {
    virtual ~map_positions() = default;
    virtual bool position_of(int32_t address, double& x, double& y) = 0;
  };
  void active_beacons_bounds(map_positions& map, double& min_x, double& min_y, double& max_x, double& max_y) const;

  // ---- Selection ----
  trobot_vodudoduz_parameters* selected_device() const override;
  trobot_vodudoduz_parameters* shown_device() const override;
  bool is_selected(const trobot_vodudoduz_parameters_basedev* device) const override {
    return device && device == selected_device();
  }
  // Makes a device (or none) the selected one; multi adds to or removes from the
  // multi-selection; follow lets the windows that follow the device follow it.
  void set_selected_device(trobot_vodudoduz_parameters* record, bool multi = false, bool follow = false);
  const std::vector<trobot_vodudoduz_parameters*>& multi_selection() const { return multi_selection_; }
  // The selection as made, without device 0 standing in for it.
  trobot_vodudoduz_parameters* explicit_selection() const { return selected_; }
  void set_current_mark(trobot_vodudoduz_parameters* device);
  bool selected_is_robot() const;
  bool selected_is_not_robot() const { return !selected_is_robot(); }
  static bool is_radio_device(const trobot_vodudoduz_parameters* d) { return d && d->is_radio_device(); }
  void publish_selection_snapshot() const;
  void publish_modem_snapshot() const;
  void refresh_all_buttons();
  void refresh_connection_flags();
  void refresh_bars_and_selection();
  // The device the operator clicked last on the bar.
  trobot_vodudoduz_parameters* last_clicked = nullptr;
  // The stages of the last selection, by name, in order (the select-timing facility).
  std::vector<std::string> selection_stages;
  // The select-timing facility: stages of 20 ms or more, as " name=ms", and when the
  // last stage ended (mono seconds). A record's selection starts the timing.
  void start_selection_timing();
  void selection_stage(const char* name) { stage(name); }
  std::string selection_stage_log;
  bool selection_timing = false;  // a record's selection runs
  double last_stage_time = 0;
  bool relayout_on_select = false;
  bool log_player_active() const override;
  bool excluded_from_group(const tvodudoduz_parameter& row) const override;
  bool parameter_hint(trobot_vodudoduz_parameters_basedev* device, tvodudoduz_parameter& row,
                      std::string& text) override;

  // ---- Panel operations ----
  void write_all(bool to_all) override;
  void on_user_change(trobot_vodudoduz_parameters_basedev* device, tvodudoduz_parameter& row) override;
  void commit_tick() override {}
  // The countdown ran out: the selected device, the queued records and device 0 write
  // their changed blocks.
  void commit_changes() override;
  void log_value_change(trobot_vodudoduz_parameters_basedev* device, const std::string& old_text,
                        const std::string& new_text, const std::string& caption) override;
  void journal_value_change(trobot_vodudoduz_parameters_basedev* device, int32_t category, const std::string& key,
                            const std::string& old_text, const std::string& new_text) override;
  void refresh_multi_selection_buttons();
  // The panel's zero-IMU button is enabled exactly while the selected device is a beacon or
  // mobile beacon (no robot) whose IMU reports no failure; a call for another device than
  // the selected one changes nothing.
  void refresh_zero_imu_button(const trobot_vodudoduz_parameters* device);
  // The rules of the list's own rows, run before every relayout of the grid: the submap
  // rows show only while a submap is selected and no device is, the player rows also for
  // a selected device that is no beacon.
  void prepare_relayout() override;
  // Places the panel's row controls after every refresh of the grid.
  void after_refresh(trobot_vodudoduz_parameters_basedev* device) override;
  // The submap geometry rows are read-only while the map or the selected submap is frozen
  // against change; device 0's rovik readout while the map is frozen.
  void refresh_geometry_lock();
  // Device 0's update-rate boost applies only on a frozen map and not to the modem of
  // hardware version 2.7.
  void refresh_boost_row();
  // The panel's Activate button: device 0 takes the boost and writes its router block.
  void activate_update_rate_boost();
  double boost_activated_at = 0;  // day-based; 0 never
  list_map_data* map_data = &shared_stand_in<list_map_data_stand_in>();
  panel_row_controls* row_controls = nullptr;  // the main panel's; none without it
  // Copies the settings that write_all(true) spreads from one device to another.
  void copy_settings(trobot_vodudoduz_parameters& from, trobot_vodudoduz_parameters& to);

  // Some record that is not an EXT unit is active, awake, a beacon or mobile beacon
  // and reports the ultrasound channel-mask capability.
  bool any_channel_capable_device() const;

  // ---- The modem's verdict ----
  // The summary IMU-fusion switch every record's tree last took (-1 none was set yet): a
  // tree built later takes it too.
  int8_t fusion_summary = -1;
  // Applies the modem's routed devices list to the records.
  void modem_verdict(const routed_devices_list2& list);
  const routed_devices_list2* last_routed_list() const { return last_routed_list_.get(); }
  int32_t verdict_count = 0;
  void auto_select_device0();
  double last_auto_selection = 0;  // day-based

  // ---- The super-map's member modems ----
  // Each member modem of the super-map is a record of its own (radio address index + 1,
  // a hubrex modem with the member's CPU id) with a button on the device bar that shows
  // while the super-map's panel has that modem current. Records stay for the list's life.
  trobot_vodudoduz_parameters& add_supermap_device(uint32_t cpu_id);
  int32_t supermap_device_count() const { return int32_t(supermap_modems_.size()); }
  trobot_vodudoduz_parameters* supermap_device(int32_t index) const;
  bool is_supermap_device(const trobot_vodudoduz_parameters* d) const;
  // A member modem's status report: its supply voltage and device time.
  void supermap_device_telemetry(int32_t index, double volts, uint32_t device_time);
  // While the retranslator mode is on, a member modem's record stands in for the unit on
  // the main port as device 0 and the library relays every request through that unit.
  bool retranslator_mode_active() const { return saved_main_unit_ != nullptr; }
  trobot_vodudoduz_parameters* saved_main_unit() const { return saved_main_unit_.get(); }
  void enter_retranslator_mode();
  void leave_retranslator_mode();
  // The member modem's own address while its record stands in as device 0.
  int32_t retranslator_saved_address = 0;

  // ---- Button bars ----
  tbar_panel device_panel;
  tbar_panel robot_panel;
  tbar_button* spare_button() const { return spare_button_; }
  void layout_device_buttons(int32_t delta, bool refresh_map);
  void layout_robot_buttons(int32_t delta, bool refresh_map);
  void scroll_into_view(trobot_vodudoduz_parameters* record);
  void modem_slot_update();
  void device_bar_mouse_down(int32_t x, int32_t y, bool double_click);
  void robot_bar_mouse_down(int32_t x, int32_t y, bool double_click);
  // The pointer moved over the device bar: entering a device's button runs its hover hint.
  void device_bar_hover(int32_t x, int32_t y);
  bool waking_devices_pending() const;
  void collect_excluded_mask(address_mask& mask) const;
  void apply_excluded_mask(const address_mask& mask);
  int32_t device_bar_offset = 0;
  int32_t robot_bar_offset = 0;
  bool modem_slot_swapped = false;
  trobot_vodudoduz_parameters* modem_slot_device = nullptr;
  tbar_button* modem_slot_saved_button = nullptr;
  trobot_vodudoduz_parameters* modem_slot_unit = nullptr;
  tbar_button* modem_slot_unit_button = nullptr;
  bool modem_slot_busy = false;
  device_bars_view* bars_view = nullptr;       // the device bar's widget
  device_bars_view* robot_bar_view = nullptr;  // the robot bar's
  int32_t blink_counter = 0;
  int32_t button_updates = 0;
  // The moment the unit on the main port first answered since its port opened (day-based).
  double reconnect_time = 0;
  // The unit on the main port has left its own requests unanswered for seconds (the port's
  // connection manager says so): nothing behind it can be reached.
  bool main_unit_silent = false;
  // Sets the mark and, when it changed, rebuilds every button.
  void set_main_unit_silent(bool silent);

  // ---- Robots ----
  void robot_seen(int32_t address, const robot_payload_version* payload);
  // A device heard in the stream while not awake becomes known: the plain record of the
  // address takes an identity made from the unit on the main port (its firmware and
  // hardware bytes; type 31 for a mobile beacon, 30 for a stationary one). Address 0 is
  // the unit on the main port itself and is left alone. The use box stays as it is: a
  // device is admitted by the operator, never by being heard.
  void declare_from_stream(int32_t address, bool mobile);
  void robot_gone(int32_t address);
  void set_robot_power_state(int32_t address, double voltage, double current, double capacity, uint8_t bits);
  void robot_sleep(trobot_vodudoduz_parameters_robot& robot);
  void robot_wake(trobot_vodudoduz_parameters_robot& robot);
  void remove_robot(trobot_vodudoduz_parameters_robot& robot);
  bool is_selected_rovik(const trobot_vodudoduz_parameters* device) const;
  // Indexes of the selected mobile beacons, closed by -1.
  std::vector<int32_t> selected_rovik_indexes() const;
  void queue_commit(trobot_vodudoduz_parameters& record) { commit_queue_.push_back(&record); }
  void commit_pending();
  std::array<bool, kRobotCount> robot_initialised{};

  // ---- Services ----
  bool find_virtual_pen(bool show_messages, trobot_vodudoduz_parameters*& pen) const;
  bool virtual_pen_ready(bool show_messages) const;
  void toggle_virtual_pen();
  // Loads the virtual pen's settings files into the devices taking part; false when a
  // file is missing (nothing loaded) or a device refused its file.
  bool apply_virtual_pen_settings();
  imu_record_view* imu_view = nullptr;
  void take_pack_imu_record(const uint8_t* record108);
  int32_t nailed_beacons_text(std::string& text) const;
  trobot_vodudoduz_parameters* first_nailed_beacon() const;
  void pair_highlight_colour(int32_t address, color_t& colour) const;
  void set_show_on_map(trobot_vodudoduz_parameters& record, bool on, bool others_opposite);
  bool modem_protocol_6303() const;
  bool modem_present() const;
  bool any_beacon_with_hw_bit1() const;
  void forget_radio_devices();
  trobot_vodudoduz_parameters* first_awake_beacon_or_rovik() const;
  void schedule_wake(int32_t address);
  void collapse_all_trees();
  void reset_all_exchange_backoffs();
  bool port_unit_type_51_53_or_bit5() const;
  bool file_transfer_active = false;
  void set_file_transfer_active(bool on) { file_transfer_active = on; }
  int32_t scheduled_wake_address = 0;
  double scheduled_wake_time = 0;  // day-based
  std::string pending_modem_defaults;
  // A device heard again after a quiet spell has its radio register blocks asked again
  // (both on IMU variants) and its version read again; nothing for an address without a
  // record.
  void comeback_reread_start(int32_t address);
  // 3 no record for the address, 1 neither radio block waits for its answer, 2 a waiting
  // block's answer is overdue, 0 still waiting.
  int32_t comeback_reread_check(int32_t address);

  // A wake command went to the network while device 0 is a modem: the frozen-map notice
  // blinks until its condition ends.
  bool wake_blink_request = false;

  // ---- Port units (devices/ports): their array is kept here, their upkeep there ----
  std::vector<std::unique_ptr<trobot_vodudoduz_parameters>>& unit_storage() { return units_; }
  // A port unit must be looked at again (a unit asked for a reset, missed its state
  // answers, or the main port was switched): the next system check rescans the ports.
  bool ext_usb_rescan_request = false;
  void request_port_units_refresh() { ext_usb_rescan_request = true; }
  // Before a port unit goes away: the modem slot gives its button back and the
  // selection, the multi-selection, the last click and the commit queue forget it.
  void forget_port_unit(trobot_vodudoduz_parameters& unit);

  // ---- What the periodic checks keep in the list (devices/checks) ----
  uint32_t check_run_count = 0;
  // The default-settings mix message may be posted once; a version answer re-arms it
  // unless the operator locked it for the life of the list.
  bool default_mix_armed = true;
  bool default_mix_locked = false;
  // The architecture of the awake devices, from the devices problems check.
  int32_t ia_modem_count = 0;
  int32_t nia_modem_count = 0;
  std::string modem_kind_text;
  std::string ia_list_text;
  std::string nia_list_text;

 private:
  void create_buttons();
  tbar_button* new_bar_button(int32_t group);
  void device_layout_pass(int32_t columns);
  // The super-map's member modems take the first cells of a layout pass.
  void supermap_layout_pass(int32_t columns, int32_t& column, int32_t& row);
  // The record (a member modem's, or 1 and above, no port unit) whose shown button holds
  // the point.
  trobot_vodudoduz_parameters* device_at_bar_point(int32_t x, int32_t y) const;
  const trobot_vodudoduz_parameters* hovered_device_ = nullptr;
  void restore_modem_slot();
  void dress_empty_slot(tbar_button& b);
  void set_button_owner(trobot_vodudoduz_parameters& d, tbar_button* b);
  void bars_changed();
  void stage(const char* name);
  void bring_to_front_with_pair(const trobot_vodudoduz_parameters& d);

  tlist_rows list_rows_;  // built before the records that place them
  // Shared: in the retranslator mode one record is both device 0 and a member modem.
  std::vector<std::shared_ptr<trobot_vodudoduz_parameters>> devices_;
  std::vector<std::shared_ptr<trobot_vodudoduz_parameters>> supermap_modems_;
  std::shared_ptr<trobot_vodudoduz_parameters> saved_main_unit_;
  std::vector<std::unique_ptr<trobot_vodudoduz_parameters_robot>> robots_;
  std::vector<std::unique_ptr<trobot_vodudoduz_parameters>> units_;
  std::vector<std::unique_ptr<tbar_button>> buttons_;
  tbar_button* spare_button_ = nullptr;
  int32_t last_device_row_ = 0;  // the device bar's row after its last layout pass
  bool built_ = false;           // every record and button exists
  trobot_vodudoduz_parameters* selected_ = nullptr;
  std::vector<trobot_vodudoduz_parameters*> multi_selection_;
  std::vector<trobot_vodudoduz_parameters*> commit_queue_;
  std::unique_ptr<routed_devices_list2> last_routed_list_;
};

// The program's device list; nullptr while none exists.
trobots_list* robots_list();

}  // namespace vz
