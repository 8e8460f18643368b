// The program's picture of one radio device: its identity and state as the answers
// report them, the health of the link to it that every request updates, the
// bookkeeping of the blocks read at identification, and the request objects it owns.
// Everything here runs on the GUI thread.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "base/queue/async_queue.h"
#include "base/util/colors.h"
#include "devices/records/bar_button.h"
#include "devices/defaults/defaults_records.h"
#include "devices/records/device_fail_status.h"
#include "devices/params/devices_list_base.h"
#include "devices/blocks/fusion_params.h"
#include "devices/blocks/rhu_pp_params.h"
#include "devices/records/imu_angle_lock.h"
#include "devices/records/parameter_tree.h"
#include "devices/records/radio_settings_set.h"

namespace vz {

class trobots_list;
class tnetwork_device_settings;
class tuser_payload;
struct trobot_settings_rows;
class trobot_vodudoduz_parameters_robot;
class tvodudoduz_profile;

class trobot_vodudoduz_parameters : public trobot_vodudoduz_parameters_basedev,
                                    public tgroup_expand_listener,
                                    public row_hook_target {
 public:
  // When the record's parameter tree is built: at once, or on its first need (the list's
  // radio and robot addresses, most of which never see a device; 510 whole trees would
  // hold about 100 MB from start-up on).
  enum class tree_build { now, on_first_need };
  // Builds the record's whole parameter tree (now, or on first need), placing the list's
  // shared rows in it.
  explicit trobot_vodudoduz_parameters(int32_t address = 0, trobots_list* list = nullptr,
                                       tree_build when = tree_build::now);
  ~trobot_vodudoduz_parameters() override;
  trobot_vodudoduz_parameters(const trobot_vodudoduz_parameters&) = delete;
  trobot_vodudoduz_parameters& operator=(const trobot_vodudoduz_parameters&) = delete;

  // ---- Identity (set by the version answer) ----
  int32_t radio_address = 0;  // 0 the unit on the main port, 1..254 a device
  bool retranslator_mode = false;
  uint8_t firmware_major = 0;
  uint8_t firmware_minor = 0;
  int32_t firmware_build = 0;
  uint16_t hardware_code = 0;  // bit 0 IA, 1 channel mask, 4 bootloader, 5 capability
  bool ia_flag = false;
  bool channel_mask_capable = false;
  uint8_t variant = 0;
  uint8_t embedded_major = 0;
  uint8_t embedded_minor = 0;
  int32_t embedded_build = 0;
  bool embedded_absent = false;  // a hubrex or tarnex whose embedded computer is missing
  uint8_t type_code = 0;
  bool sleeping = false;
  bool modem_duplicate_mark = false;
  bool modem_lost_mark = false;
  bool modem_searching_mark = false;
  uint8_t channel_mask = 0;
  uint8_t reported_address = 0;  // a modem's state data: the device its RSSI speaks of
  std::array<uint8_t, 12> cpu_id{};
  bool stale_mark = false;  // device 0: set before a port switch
  bool demo_mark = false;   // device 0 holds demonstration values

  // ---- State ----
  bool active = false;
  double activation_time = 0;  // 0 = unknown
  bool init_confirmed_flag = false;
  uint8_t robot_state = 0;
  int32_t low_supply_count = 0;
  int32_t radio_chip_kind = 0;  // 0 CC1101, 1 CC1200, 2 CC1120
  int32_t state_answer_count = 0;
  int32_t uptime_increase_count = 0;
  double last_uptime_change = 0;
  bool network_mark_a = false;
  bool network_mark_b = false;
  bool network_flag_c = false;
  bool accel_fail = false;
  bool gyro_fail = false;
  uint8_t hardware_error_bits = 0;
  uint8_t state_flags = 0;  // the short telemetry's flags byte (charger, USB direction, pair fault)
  double telemetry_output_time = 0;  // mono seconds of the last state data sent to the data outputs
  std::array<uint8_t, 36> last_state_data{};
  // Device 0: the modem's last Wi-Fi scan result from the stream (found, dBm, network name).
  bool wifi_scan_found = false;
  int32_t wifi_scan_rssi = 0;
  std::string wifi_scan_name;

  // ---- Operator's choices, drawing and row values ----
  bool custom_colour_set = false;
  color_t custom_colour = 0;
  color_t robot_colour_value = 0x00FF00;
  int32_t beacon_direction_mode = 0;  // 0 transmit, 1 receive (switchable lumetor-family beacons)
  bool nailed_to_floorplan = false;
  // Nailed to the ether: the device keeps its place when its submap is dragged (the map's
  // "Nail to ether").
  bool fixed_location = false;
  // A beacon a super-map read placed on the map is marked '*'; 0 while none.
  char marker_char = 0;
  uint8_t draw_byte = 0;               // from the state data
  uint16_t selfcal_word = 4000;        // bit 15 a flag, bits 0..14 the value
  std::string device_name;             // the operator's name, at most 255 characters
  bool track_visible = true;           // shown on the map
  int32_t pairing_fault = 0;           // the pair reports a fault: drawn blue

  // ---- The parameter tree: one member per row; the root is the base's ----
  // Builds the tree when the record has none yet, as it would have been built with the
  // record (defaults, the stored settings of the address), so a late tree answers as an
  // early one. Called where a record is first needed: looked up by address, selected,
  // activated.
  void ensure_tree();
  bool has_tree() const { return root != nullptr; }
  // The tree is being built: its rows' first values are no change of the device.
  bool building_tree = false;
  // The "Device address" row's value; a record with no tree yet holds its own address, as
  // the row of a new tree would.
  int32_t address_row_value() const { return rows.device_address ? int32_t(rows.device_address->value()) : address; }
  tdevice_rows rows;
  std::unique_ptr<tvodudoduz_parameters_group> unplaced_rows;  // kept, never shown
  trobots_list* owner = nullptr;  // the list, typed (the base keeps it as devices_list)
  // Opening "Parameters of radio: stream" asks for one read of the blocked TX block.
  void group_expanded(tvodudoduz_parameters_group& group) override;

  // ---- Link health ----
  double last_good_exchange = 0;
  int32_t failed_exchanges = 0;
  double exchange_not_before = 0;
  bool backoff_capped = false;
  // The modem's counters of radio requests to this device and of those that failed, as
  // last reported with the routed-device block.
  uint32_t routed_requests = 0;
  uint32_t routed_fails = 0;
  tdevice_fail_status communication_status{this};
  tdevice_fail_status location_status{this};

  // ---- Identification bookkeeping ----
  bool ultrasound_read = false;
  bool ekf_read = false;
  bool control_read = false;
  bool imu_read = false;
  bool routed_read = false;
  bool routed_ext2_read = false;
  tradio_settings_set radio_block{0};
  tradio_settings_set radio_tx_block{1};  // only IMU variants have it
  // What the default-settings files gave for this device (all zeros until a load).
  tdefaults_beacon beacon_defaults;
  modem_defaults_image modem_defaults;
  bool version_requested_answered = false;
  bool version_known = false;
  bool modem_mark_1 = false;  // device 0 only
  bool modem_mark_2 = false;
  bool identification_pending = false;
  bool ultrasound_write_pending = false;
  bool control_write_pending = false;
  bool routed_write_pending = false;
  bool imu_write_pending = false;
  uint8_t imu_write_mode = 0;  // the mode of the IMU write that waits (1: it carries a calibration)

  // ---- Identity and model predicates ----
  virtual bool init_confirmed() const;
  void set_init_confirmed(bool value);
  virtual bool is_device() const { return true; }
  // The address a request goes to: 255 in retranslator mode, else the radio address.
  virtual uint8_t request_address() const;
  // 0 when broadcast is asked (commands for all devices), else request_address.
  uint8_t command_address(bool broadcast) const { return broadcast ? 0 : request_address(); }
  bool is_device0() const;
  bool is_awake() const { return active && !sleeping; }
  bool is_awake_beacon() const;
  bool is_active_beacon() const;
  bool is_active_modem() const;
  bool is_in_bootloader() const { return radio_address == 0 && (hardware_code & 0x10); }
  bool has_capability_bit5() const { return hardware_code & 0x20; }
  bool is_device_address() const { return radio_address >= 0 && radio_address <= 254; }
  bool is_not_tx_only() const { return type_code != 36 && type_code != 37; }
  int32_t firmware_version_short() const { return firmware_major * 100 + firmware_minor; }
  int32_t firmware_version_number() const {
    return firmware_version_short() * 10 + (firmware_build & 15);
  }
  // Firmware 7.10 numbers its routed ext2 block as if it were 100 versions older.
  int32_t firmware_version_for_ext2() const;
  int32_t embedded_version_short() const { return embedded_major * 100 + embedded_minor; }
  int32_t embedded_version_number() const {
    return embedded_version_short() * 10 + (embedded_build & 15);
  }
  bool fusion_firmware_ok() const;
  bool fusion_block_available() const;
  // The control block has its extended layout.
  bool control_block_extended() const;
  // The modem speaks the extended submap parameters.
  bool submap_params_extended() const;
  bool write_changed_hold() const { return false; }
  // A submap is selected on the map or the list's submap rows hold a change.
  bool submap_rows_active() const;
  int32_t channel_count() const;
  bool has_channel(int n) const { return n >= 0 && n < 8 && (channel_mask >> n) & 1; }
  void set_channel_mask(uint8_t mask);
  bool robot_mode_1_or_2() const { return robot_state == 1 || robot_state == 2; }
  bool low_supply_persistent() const { return low_supply_count > 120; }
  bool rssi_value_is_weak(double dbm) const;

  // ---- Direction, pairing, sensors and drawing ----
  bool is_tx_switchable() const;
  // 0 the beacon transmits, 1 it receives.
  int32_t beacon_rx_tx_mode() const;
  bool is_robot_or_ext_controlled_rovik() const;
  bool paired_address_is_own() const;
  bool accel_magnetometer_missing() const;
  bool gyroscope_missing() const;
  bool is_nailed_to_floorplan() const;
  // The draw byte of the state data; with the pen driven by the mouse, 0 while the left
  // button is held, 2 while the right one is, else 1.
  uint8_t imu_draw_mode() const;
  bool rssi_is_weak() const { return rssi_value_is_weak(rows.rssi->value()); }
  bool selfcal_flag_set() const { return selfcal_word & 0x8000; }
  int32_t selfcal_value() const { return selfcal_word & 0x7FFF; }

  // ---- Colours (0x00BBGGRR) and the per-address settings they are kept in ----
  color_t usound_colour() const;
  color_t default_colour() const;
  color_t device_colour() const;
  color_t map_marker_colour() const;
  color_t robot_colour() const;
  void set_custom_colour(color_t colour);
  void clear_custom_colour() { custom_colour_set = false; }
  void set_robot_colour(color_t colour);
  void set_device_name(const std::string& text);
  void set_show_on_map(bool shown);

  // ---- Link health ----
  void record_good_exchange();
  void reset_backoff();
  void count_failed_exchange();
  void compute_backoff();
  // New counters in which the modem asked again and nothing more failed prove the link:
  // the back-off restarts. The counters are kept either way.
  void note_routed_counters(uint32_t requests, uint32_t fails);
  // Whether polling must leave this device alone for now; a failing device gets one
  // attempt per back-off interval, a capped one only while it is selected.
  bool exchange_delayed();
  virtual bool is_link_stale() const;
  bool no_connection_state();

  // ---- Identification bookkeeping ----
  bool identification_reads_pending() const;
  bool block_write_pending() const;
  bool identification_incomplete() const { return !init_confirmed() || identification_reads_pending(); }
  bool identification_overdue() const;
  int32_t seconds_since_activation() const;
  int32_t identification_read_mask() const;
  bool radio_answer_overdue() const { return radio_block.answer_overdue(); }
  bool radio_block_pending() const { return !radio_block.answered; }
  bool radio_read_paused() const;
  int32_t radio_block_wait_seconds() const { return int32_t(radio_block.seconds_since_request()); }
  std::string radio_block_wait_text() const;
  std::string modem_mark_text() const;
  // Why the main radio block has not come back, for the device's state hint.
  std::string radio_block_pending_reason() const;
  void restart_radio_clocks();
  void mark_identification_unread();
  void mark_identification_read();
  // Device 0, before the program moves to another port: nothing read of the old unit may
  // be written to the next one, so every block is read again and nothing waits to be
  // written; router writes are refused until the next identification answer. The reason
  // goes to the events log (empty: the port switch).
  void mark_stale(const std::string& reason);
  // The version read (the identification); port units gate it.
  virtual void request_version();
  // ---- Polling: what the beats read once and how they ask the device ----
  bool zones_read = false;         // device 0: the zones were read back (or need not be)
  bool range_adjust_read = false;  // the range adjustment was read since identification
  bool short_telemetry = false;    // the device is polled with the short telemetry read

  // Rebuilds the device button's caption, hint and colours (nothing until it has one).
  virtual void update_button();

  // ---- Per-device update, from each pass of the system check ----
  // Identification progress, overdue state, the supply-voltage alarm, the button refresh
  // and the expiry of the state data and of the stream-seen flag.
  void periodic_update();
  bool imu_state_ok() const { return !accel_fail && !gyro_fail; }
  // The supply-voltage alarm bounds, volts; below the low one the supply counts as low.
  float supply_low_threshold = 3.5f;
  float supply_high_threshold = 4.35f;
  int32_t last_identification_mask = 0;
  bool overdue_shown = false;
  bool pending_memory = false;  // identification reads were pending at the last update
  bool identification_unread = true;
  // The identity line the version answers journalled last: a repeated answer of the same
  // identity is not journalled again. Forgotten when the device goes inactive.
  std::string identity_journal_line;
  bool button_refresh_request = false;
  bool button_refresh_request2 = false;
  int32_t last_failure_code = 100;
  int32_t button_refreshes = 0;  // refreshes the update asked for
  // The state data arrived at this time (mono seconds; 0 none); it expires after 30 s.
  double state_data_time = 0;
  void note_state_data();
  uint8_t previous_robot_state = 0;        // modems: the robot-state byte the last update saw
  bool in_submap = true;                   // stationary beacons: some submap holds the beacon
  bool distances_reset_request = false;    // mobile beacons: the next update resets the address's pair distances

  // The "use" box beside the device's button: every device but device 0 has one.
  struct use_box {
    bool checked = false;
    bool updating = false;  // the record itself sets the box: the click handler ignores it
    bool guard = false;
    bool visible = false;  // placed beside the button by the device bar
    int32_t left = 0;
    int32_t top = 0;
  };
  std::unique_ptr<use_box> use_checkbox;
  void set_use_checked(bool checked);

  // ---- In the device list: button and state line, activation, the modem's verdict ----
  tbar_button* button = nullptr;  // on the device bar (a robot's on the robot bar)
  int32_t visible_row = -1;       // the button's row in the bar's visible page
  uint16_t wake_countdown = 0;    // 100 ms ticks of a wake-up still to run
  bool use_set_by_double_click = false;
  bool use_silent = false;        // the use box changes without any effect of its click
  bool robot_bar_wake = false;    // woken from the robot bar
  bool waking_up = false;
  std::string display_name;       // the name update_button built last
  color_t face_colour = 0xFCF7F4;
  color_t text_colour = 0x606060;
  bool settings_known = false;
  bool settings_default = false;
  double highlight_until = 0;     // day-based; the button blinks until then
  bool attention = false;
  int32_t consistency_mark = 0;   // 0 none, 1 warning, 2 error
  bool routed_flag = false;       // the modem routes the device
  bool from_log = false;          // its identity came from a played-back log
  double last_seen_in_list = 0;   // day-based; the modem listed it
  double last_version_answer = 0; // day-based
  int32_t raw_rssi = -1;
  uint8_t current_mark = 0;
  bool connection_flag = false;
  std::array<uint8_t, 108> last_imu_record{};

  // Becoming inactive forgets the identity; device 0 going inactive drops what waits in
  // the request queue.
  virtual void set_active(bool value);
  // The operator took the device out of the program's polling (a command file's devoff):
  // its answers no longer make it active until it is put back.
  bool polling_held_off = false;
  // The identity of a version answer, a routed-list entry or a made-up answer.
  struct version_answer {
    uint8_t fw_major = 0;
    uint8_t fw_minor = 0;
    int32_t fw_build = -1;  // negative: not reported
    uint8_t type_code = 0;
    int32_t hw_code = -1;   // negative: not reported; the low byte is taken
    uint8_t hw_variant = 0;
    uint8_t hw_code_high = 0;  // taken when its bit 0 is set
    // The embedded computer of a hubrex or tarnex: its version bytes, both of the first
    // two 0 while it does not run. Only the version read reports them.
    bool embedded_reported = false;
    uint8_t embedded_major = 0;
    uint8_t embedded_minor = 0;
    uint8_t embedded_build = 0;
  };
  // The one way an identity reaches the record: the version read, the routed list, the
  // robots' payloads and the answers other parts make up. An answer that changes the
  // identity re-runs the hardware and applicability passes and asks the blocks again;
  // every answer activates the record. The record's use box is left as it is when
  // keep_use_box holds (the version read: a unit is admitted by the operator or by the
  // address-by-CPU rule, never as a side effect of answering).
  void apply_version_answer(const version_answer& answer, bool sleeping_now, bool from_playback,
                            bool keep_use_box = false);
  // The embedded computer was last seen running at this time (mono seconds; negative
  // until the first answer).
  double embedded_last_seen = -1;
  int32_t applicability_runs = 0;  // update_applicability runs, for traces and tests
  bool use_box_kept = false;  // set while a version read activates the record

  // ---- Applicability: which rows the device shows, which apply, which may be edited ----
  // The hardware pass, from the identity: the supply alarm bounds and caption, the
  // capability flags and the rows a device family has or lacks. With unchanged only its
  // first part runs and the answer is false; otherwise the answer is true (the rules must
  // run) and payload_rebind tells whether the user payload handler is bound afresh.
  bool update_hw_applicability(bool unchanged, bool* payload_rebind = nullptr);
  // The ultrasonic, control and IMU settings blocks are read again for a new identity:
  // their rows show no data until then.
  void mark_settings_blocks_unread();
  // The map window's current robot follows a selected robot, or the mobile beacon a robot
  // carries; a record that is neither gives it up if it was the current one.
  void update_current_robot();
  // A Kubrel-2 slave beacon: it is reached, and re-addressed, through its master.
  bool is_kubrel2_slave() const;
  // Writes of the ultrasound, control, routed-device and IMU blocks still waiting are
  // settled as if the device had taken them (pending flags cleared, rows unmodified, edits
  // still in the panel's commit delay too): the blocks belong to another identity or unit
  // now. The operator is told which edits were dropped, under the device's name as it is.
  void drop_pending_block_writes();
  void update_rovik_mode_read_only();
  void update_height_rows(bool assistant_counts);
  // The rules, from identity, interface mode, settings and a few rows' values. Running
  // them again is always safe. relayout false leaves the panel's relayout to a caller
  // that runs them over many records.
  void update_applicability(bool relayout = true);
  // A hook row took a value: its side effect on the other rows, then the panel's relayout
  // (at once, at its next tick or at its next refresh, as each hook needs).
  void hook_row_set(row_hook hook, int32_t index) override;
  // The IMU output rows by the output mode: fusion rows at 1, raw rows at 2.
  void update_output_mode_rows();
  // The telemetry interval: shown with a shown stream on a modem, n/a while the stream is off.
  void update_telemetry_stream_rows();
  // The stationary beacons' interval: shown with its stream row, n/a while the stream is.
  void sync_stationary_stream_rows();
  // What the device's state adds at run time: sleep, unread blocks and profile locks.
  void update_radio_rows_state();
  void update_row_read_only();
  void update_control_rows_state();
  void hide_stale_link_values();
  void update_tdma_pos_range();
  void update_approach_control_row();
  // The Default action's radio system profile of a gravik lumetor in the rl build: the
  // "USA" entry; true when the row was changed and the device told. The build's profile
  // unless another is given.
  bool select_usa_profile_for_defaults(const tvodudoduz_profile* profile = nullptr);
  // Demonstration values, shown before any device answered.
  void fill_demo_modem(bool with_time);
  void fill_demo_beacon();
  int32_t rx_only_mode = 0;          // the beacon works receive-only
  uint8_t has_ultrasound = 1;
  uint8_t has_compass = 1;
  uint8_t has_gyroscope = 1;
  uint8_t beacon_family_flag = 0;
  uint8_t modem_blocks_flag = 0;     // modem types 24, 46, 48, 51
  uint8_t ranges_adj_read = 0;       // the ranges-adjustment block was read
  bool hw_rovik_mode = false;        // the type has the rovik-mode switch
  virtual bool is_radio_device() const { return true; }
  // The button's click: the record becomes the selected device.
  void select(bool from_bar, bool multi = false);
  void double_click();
  // The pointer entered the device's button: a sleeping beacon says how to wake it.
  void hover_hint();
  void check_use_box();
  void use_and_wake();
  // The use box's click handler: device 0's router parameters and mask are written.
  void use_box_click(bool ctrl_held);
  void copy_use_to_all();
  int32_t use_box_writes = 0;  // router-and-mask writes its clicks asked for
  // The device state line.
  bool is_lost() const;
  bool may_request() const { return !is_lost() && init_confirmed(); }
  bool is_answer_overdue() const;
  // An active device reached through the main port while the modem there leaves its own
  // requests unanswered (the device list's main_unit_silent): it cannot be reached, whatever
  // it answered last. Units on ports of their own are reached without the modem.
  bool unreachable_behind_silent_modem() const;
  // A plain radio record that is inactive and has seen neither its version nor its state
  // answer: the panel shows "No data" for it.
  bool never_answered() const override {
    return typeid(*this) == typeid(trobot_vodudoduz_parameters) && !active && !version_requested_answered &&
           state_answer_count == 0;
  }
  int32_t state_code() const;
  bool set_settings_default_state(int32_t code);
  int32_t settings_default_state() const;
  bool radio_change_pending() const;
  double last_restart_time = 0;  // day-based; 0 never seen
  double created_at = 0;         // mono seconds; units on ports of their own
  // Every block of the device is written from its rows; with_radio also marks the radio
  // register blocks for writing (not for devices that only take copied settings).
  virtual void write_all_blocks(bool with_radio);
  int32_t write_all_requests = 0;
  // The power command to this device (0 sleep, 2 wake, 3 sleep of a robot's beacon) or,
  // with all, to every device; true when the request was made.
  bool sleep_wake(int32_t mode, bool all) override;
  // The panel's Ctrl + Time sync: the PC time once the operator confirmed it.
  void time_sync_confirmed(bool all) override;

  // Stream packets of the device seen within the last 3 s; the mobile-beacon list is
  // rebuilt whenever this or the rovik-list flag changes.
  bool stream_seen = false;
  double stream_seen_time = 0;  // mono seconds
  double mark_stream_seen();
  void expire_stream_seen();
  bool rovik_list_flag = false;
  void set_rovik_list_flag(bool value);

  // Robot hours by drive mode 0..3 and in total, counted from the samples of a robot that
  // the device drives ("External device control" is "General robot control").
  double robot_hours_total = 0;
  std::array<double, 4> robot_hours_mode{};
  double robot_hours_last_sample = 0;  // day-based date-time of the last counted sample
  void reset_robot_hours();
  // The robot this mobile beacon drives: its own robot under "General robot control", or
  // that of its pair partner when the partner has the control; nullptr for none.
  trobot_vodudoduz_parameters_robot* controlled_robot();
  void count_robot_hours(double time, int32_t drive_mode);
  // Whether the fusion of this mobile beacon's pair still runs (either unit's heading has
  // not locked to its partner's); nothing when the question does not apply: device 0 lacks
  // the capability, the beacon is not paired as "pair", it or its partner is still
  // identifying, or the partner is unknown.
  std::optional<bool> pair_fusion_incomplete() const;

  // ---- Copied from the per-address settings at construction ----
  void copy_address_settings();
  double settings_time = 0;  // day-based date-time
  std::array<float, 3> gyro_zero{};
  bool robot_settings_loaded = false;
  // The address's absolute calibration and sliding window as stored when the record was
  // made: a tree built later starts from them, as one built with the record did.
  std::optional<stored_calibration> calibration_at_start;

  // From the polling tick: the position pack of the network, asked unless it waits in
  // the queue already (never by a unit on a port of its own, nor by a modem in its
  // bootloader). Lives with the pack's request class.
  void poll_coordinates_pack();
  // ---- Radio register blocks, re-reads and resets ----
  // Polling re-reads all blocks of the device at this time (mono_now seconds; 0 none).
  double reread_deadline = 0;
  // EXT-USB units: the unit is to be recreated on its port (after its reset).
  bool recreate_on_port = false;
  // The blocks of the device a running map load still waits to see written, one bit each
  // (kMapLoad*); each write's completion clears its own.
  uint32_t map_upload_mark = 0;
  enum : uint32_t {
    kMapLoadUltrasound = 1,
    kMapLoadRouted = 2,
    kMapLoadRadio = 4,
    kMapLoadControl = 8,
    kMapLoadRouter = 16,
    kMapLoadSubmaps = 32,  // device 0: the submap blocks of the load (cleared by the load)
  };
  // Decides the reads of the second (TX) radio block after identification: with the
  // manual policy the block is blocked and, when it was never read, one read is armed;
  // with the auto policy a blocked block is unblocked.
  void radio_tx_block_one_shot();
  // The operator asked to see the blocked TX block: one read is armed. False when the
  // device has no such block or it is not blocked.
  bool tx_block_operator_read();

  // ---- Network blocks: which unit each modem block was read from, and what waits ----
  bool router_read = false;       // the first router block was read since the last stale mark
  std::string router_read_cpu;    // the short CPU-id text of the unit it was read from
  bool router_write_pending = false;
  // Device 0: the whole map is mirrored. It travels in the router block (bit 5 of the
  // control word) and comes back with the modem's answer.
  bool map_mirror = false;
  bool mask_read = false;         // the devices/submaps mask, likewise
  std::string mask_read_cpu;
  int32_t submap_write_state = 0;  // a whole-list submap write: 0 none, 1 apply, 2 the modem's apply
  bool router_write_after_submaps = false;  // a router write asked for during that write
  double zone_owner_journal_time = -1e9;  // mono seconds of the last kept-zone journal line
  uint8_t robot_command_sent = 0;   // the last robot command the robot confirmed
  double robot_command_hold_off = 0;  // mono seconds: no robot command before this time
  // The first set of submaps without service this mobile beacon reported: a later answer
  // that differs is put back on the device.
  std::vector<uint8_t> ext2_reference;

  // ---- Request objects: created on first use, kept and reused ----
  // One object per class, or per class and slot where a class serves several blocks.
  template <class T, class... Args>
  T& request(Args&&... args) {
    return request_in_slot<T>(0, std::forward<Args>(args)...);
  }
  template <class T, class... Args>
  T& request_in_slot(int slot, Args&&... args) {
    auto& held = requests_[{std::type_index(typeid(T)), slot}];
    if (!held) held = std::make_unique<T>(this, std::forward<Args>(args)...);
    return static_cast<T&>(*held);
  }
  // ---- Answered blocks: the last record of each kind as the device gave it, kept
  // here until the rows that show it take it over ----
  template <class R>
  void keep_answer(const R& record) {
    static_assert(std::is_trivially_copyable_v<R>);
    auto& bytes = kept_answers_[std::type_index(typeid(R))];
    bytes.resize(sizeof(R));
    std::memcpy(bytes.data(), &record, sizeof(R));
  }
  template <class R>
  std::optional<R> kept_answer() const {
    auto it = kept_answers_.find(std::type_index(typeid(R)));
    if (it == kept_answers_.end() || it->second.size() != sizeof(R)) return std::nullopt;
    R record;
    std::memcpy(&record, it->second.data(), sizeof(R));
    return record;
  }

  // ---- Block codecs' state (devices/blocks): what the block answers and writes keep
  // between an answer and the next write ----
  // The CPU identifier the parameter blocks were read with: a block is written only to
  // that unit (all zeros: no block read yet).
  std::array<uint8_t, 12> blocks_cpu_id{};
  bool ekf_write_pending = false;
  bool debug_write_pending = false;
  // Ultrasound sensors 1..14 (entry 0 unused): 1..5 receive, 6..10 submap receive,
  // 11..14 transmit; a changed entry is written with the next ultrasound write.
  std::array<uint8_t, 15> us_sensor{};
  std::array<uint8_t, 15> us_sensor_changed{};
  int32_t us_sensor_mode = 0;           // 0..7
  double us_sensor_change_deadline = 0; // mono seconds; 0 none
  uint8_t confirmed_channel_mask = 0;   // the mask the last ultrasound write carried
  uint32_t device_time = 0;             // the uptime counter of the last state answer
  bool device_time_known = false;
  bool supply_flag_p = false;
  bool supply_flag_q = false;
  int32_t bootloader_status_word = -1;  // -1 until the first answer
  std::array<uint8_t, 34> selfcal_state{};
  bool selfcal_read = false;
  uint8_t control_radio_channel = 0;
  // Short identifiers (bytes 0, 2, 4 of the CPU id) of the other units seen answering on
  // this address; all zero = empty.
  std::array<std::array<uint8_t, 3>, 4> other_units{};
  // The IMU block's word at 84 as last read: its recorder options and an unlisted fusion
  // loop setting go back unchanged.
  uint32_t imu_word84 = 0;
  uint8_t imu_accel_calibration = 0;  // byte 28, for the accelerometer calibration window
  // The IMU-fusion settings (blocks 0x1323..0x132D) as rows, and which blocks answered at
  // the last IMU read (only those are written back).
  tfparam_rows fusion_params;
  std::array<bool, kFparamBlocks> fusion_blocks_valid{};
  // RHU post-processing rows (made for units on their own port only): the 96-byte block
  // as last read (255 = the RHU's own default), whether the rows hold it, and a read
  // deferred from Read all (mono seconds).
  trhu_pp_rows rhu_pp;
  rhu_image rhu_pp_block = filled_rhu_image();
  bool rhu_pp_valid = false;
  bool rhu_pp_deferred = false;
  double rhu_pp_deferred_time = 0;
  double last_defaults_check = 0;     // mono seconds; at most one defaults check a minute
  std::string settings_dump_file;     // the settings dump a file read is writing (file 133)
  // The device files moved one transfer at a time by the polling tick (the super-map files
  // of a hubrex or tarnex modem); none until first asked for (devices/blocks/network_settings).
  std::shared_ptr<tnetwork_device_settings> network_settings;
  tnetwork_device_settings& ensure_network_settings();
  // The user payload handler (the robots area's class, chosen by the type code of the
  // records the device sends). Every record is given a plain one when it is made; a robot
  // record shares the handler of the device record at its robot's radio address.
  std::shared_ptr<tuser_payload> user_payload;
  // The robot settings rows the payload handler built in this record's tree (the robots
  // area's, none until it builds them); the tree owns the rows, this only names them.
  std::shared_ptr<trobot_settings_rows> robot_settings;
  bool battery_router_write_asked = false;  // the battery test asked for a router write
  // The whole-device reads and writes (bodies in devices/blocks/block_operations.cpp).
  void read_all_blocks(bool flag) override;
  void write_changed_blocks() override;

  // ---- What the periodic checks keep per device (devices/checks) ----
  // The state flags the device reports in its state data that the checks sort by.
  bool duplicate_address_flag = false;
  bool too_close_flag = false;
  bool map_not_uploaded_flag = false;
  bool radio_settings_invalid_flag = false;
  bool router_params_written = false;  // device 0: set by each router parameters write
  // 0 none, 1 the higher address of a pair that sends its centre, 2 the lower.
  int32_t pair_side = 0;
  double low_voltage_start = 0;  // day-based; 0 none
  bool track_armed = false;      // a rovik seen in the normal state since its track ended
  double tracking_hold_until = 0;  // day-based; positions wait until then (0 none)
  // The IMU angle lock: the level the device reports with its short telemetry (the angular
  // difference to its pair partner in whole degrees), the positions without a usable fix,
  // and whether it locked.
  timu_angle_lock angle_lock;
  void reset_angle_lock() { angle_lock.reset(); }

  template <class T>
  T* find_request(int slot = 0) const {
    auto it = requests_.find({std::type_index(typeid(T)), slot});
    return it == requests_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

 protected:
  bool is_imu_variant() const;

 private:
  std::map<std::pair<std::type_index, int>, std::unique_ptr<tasync_item>> requests_;
  std::map<std::type_index, std::vector<uint8_t>> kept_answers_;
};

// A unit reached on a port of its own; always init-confirmed. Its identification read
// goes through a gate that spaces the attempts out and journals why a read is held.
// Its times are mono seconds.
class trobot_vodudoduz_parameters_ext : public trobot_vodudoduz_parameters {
 public:
  explicit trobot_vodudoduz_parameters_ext(int32_t address = 0, trobots_list* list = nullptr);
  bool init_confirmed() const override { return true; }
  // The identification gate: not before next_ident_request_at, then the version read.
  void request_version() override;
  // Opens the gate at once and journals why the identification is asked.
  void request_identification(const std::string& reason);
  // Empty once the firmware major version is known; else how long the unit has been
  // identifying, how often it was asked and what holds it.
  std::string identification_status_text() const;
  // The caption of a port unit: the given text, or the display name for a modem-type
  // unit or an RHU; "#" while another unit carries the same radio address.
  std::string caption_or_display_name(const std::string& text) const;
  // Why the version read may not start now; empty when it may. EXT-USB units only.
  virtual std::string exchange_hold_reason() const { return {}; }

  double next_ident_request_at = 0;
  bool duplicated = false;
  double appeared_at = 0;
  // The last reason that held the identification read; "\x01": nothing journalled yet.
  std::string gate_reason = std::string(1, '\x01');
  int32_t ident_asked = 0;
  int32_t ident_failed = 0;
  double last_version_answer_at = 0;
  double came_back_at = 0;  // 0: the port never came back
  float gone_seconds = 0;
  double first_identified_at = 0;  // mono seconds of the first good version answer; 0 none
};

// A unit on a USB port of its own: addressed as the unit on the port.
class trobot_vodudoduz_parameters_ext_usb : public trobot_vodudoduz_parameters_ext {
 public:
  trobot_vodudoduz_parameters_ext_usb(int32_t address = 0, trobots_list* list = nullptr, std::string port = {});
  uint8_t request_address() const override { return 255; }
  bool is_link_stale() const override;
  std::string exchange_hold_reason() const override;
  // The answer (or its absence) of a state read: three misses in a row make the list
  // look at its port units again.
  void note_state_answer(bool answered);

  std::string port_name;  // the unit's own port, trimmed, at most 16 characters
  bool port_present = true;
  bool reset_requested = false;
  int32_t missed_state_answers = 0;
  bool version_reread_requested = false;
  bool ident_stall_reported = false;  // the "no read attempt" journal line was written
  bool state_poll_pending = false;    // the next state read of the unit is a mode-2 read
};

// A sub-unit of a second radio receiver, reached through its main unit's port.
class trobot_vodudoduz_parameters_ext_rhr : public trobot_vodudoduz_parameters_ext {
 public:
  trobot_vodudoduz_parameters_ext_rhr(int32_t address = 0, trobots_list* list = nullptr,
                                      trobot_vodudoduz_parameters_ext_usb* main = nullptr);
  // The sub-unit's index, or the address row's value while the operator has not
  // changed that row.
  uint8_t request_address() const override;

  trobot_vodudoduz_parameters_ext_usb* main_unit = nullptr;
  int32_t sub_index = -1;  // not yet known
};

// A robot's record (robot addresses 1 to 255): no device of its own, never stale.
class trobot_vodudoduz_parameters_robot : public trobot_vodudoduz_parameters {
 public:
  using trobot_vodudoduz_parameters::trobot_vodudoduz_parameters;
  bool is_device() const override { return false; }
  bool is_link_stale() const override { return false; }
  bool is_radio_device() const override { return false; }
  bool sleep_wake(int32_t, bool) override { return false; }
  void time_sync_confirmed(bool) override {}
  void set_active(bool value) override;
  // "Robot" and its address, or "Robot <beacon address>" once its beacon is known.
  std::string robot_caption() const;
  // Only misc code 1 reaches a robot (as robot command 1); every other code is dropped.
  bool send_misc_command(int32_t code);
  // Starts a completion wait of a command (active robots only).
  void set_command_deadline(int32_t code, double seconds);
  // The robot's own IPv4 address from the "Own IP address" text; nothing for any text
  // that is not exactly four dotted decimal numbers 0..255.
  static std::optional<std::array<uint8_t, 4>> robot_ipv4(const std::string& text);

  int32_t beacon_address = 0;        // the mobile beacon it carries
  uint8_t power_status = 0;          // status bits of the robot payload
  double sleep_confirm_deadline = 0; // day-based
  int32_t payload_counter = 0;
  bool config_read_done = false;
  bool show_track = true;
  int32_t config_retries = 0;
  int32_t config_state = 0;  // the next section; 100 after the first ones, 255 finished
  bool config_read_1 = false;
  bool config_read_2 = false;
  int32_t command_code = 0;
  double command_deadline = 0;  // mono seconds
  bool path_download = true;
  bool payload_sync = true;
  int32_t robot_commands_sent = 0;  // robot commands send_misc_command passed on
  uint8_t component_missing_bits = 0;  // state data: LIDARs CPU, odometry CPU, master, slave rovik
  int32_t odo_ticks_per_meter = 5700;  // the odometer's ticks per metre, from the configuration file
  // The robot's settings files are all read; its status block pages are all read (the
  // configuration file is kept in step once both are).
  bool files_read = false;
  bool status_pages_read = false;
  // The status block page read next, the page reads started since the last read-all, and
  // whether one is under way (robots area).
  int32_t status_page_next = 0;
  int32_t status_page_reads = 0;
  bool status_page_waiting = false;
  // How many more times a configuration file that differs from the robot is sent to it
  // (the Kubrel-2 keeps its robot from being rewritten without end).
  int32_t config_upload_countdown = 5;
  // Read all and deactivation read the robot's settings files afresh (robots area).
  void read_all_blocks(bool flag) override;
};

bool is_ext_unit(const trobot_vodudoduz_parameters* d);
bool is_ext_usb_unit(const trobot_vodudoduz_parameters* d);

// ---- Radio register blocks: the program-wide read policy of the second (TX) block ----
// Auto: always read; manual: read once at identification or when the operator asks.
bool tx_radio_block_policy_auto();
std::string tx_radio_block_policy_text();  // "auto" or "manual"
// The name journal lines give a device; its address while no other name is known.
std::string display_name_of(const trobot_vodudoduz_parameters& d);

}  // namespace vz
