// What the live data needs of the areas around it: the map (its device items and the map
// window's messages), the CSV log cache, the data outputs and the event journal. Each is a
// small interface; the program's wiring plugs the real ones, and until an area is built
// its named stand-in gives the neutral answer.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "base/device_helpers/robot_telemetry_sample.h"
#include "base/state/stand_ins.h"
#include "live/log/log_record.h"
#include "tessaro.h"

namespace vz {

struct own_fix;

// The map window's messages lists.
enum class message_list { right, left, info };

// A live-position update of a device item: position in metres, the style bits, the
// quality (0 to 100), the kind bits (bit 0 ultrasound, bit 1 fusion, bit 4 second kind,
// 0x100 invalid fix) and the device stamp that goes with it (0 = none).
struct map_position_update {
  double x = 0, y = 0, z = 0;
  int32_t style = 0;
  int32_t quality = 100;
  int32_t kind = 1;
  bool invalid = false;
  int64_t stamp = 0;
};

class live_map {
 public:
  virtual ~live_map() = default;
  // A map view exists (without one the positions are only logged).
  virtual bool view_exists() = 0;
  // Moves the device item of the address (got or created); false when it cannot be had.
  virtual bool update_device_position(int32_t address, const map_position_update& u) = 0;
  // The pair heading of the item (degrees), or none.
  virtual void set_heading(int32_t address, bool valid, double degrees) = 0;
  // A restored point of a fused track (metres, device stamp).
  virtual void add_restored_point(int32_t address, double x, double y, double z, int64_t stamp) = 0;
  // A position a modem reported for a device, placed when the item is drawn next.
  virtual void apply_position_report(int32_t address, double x, double y, double z) = 0;
  // An own fix of a mobile beacon, which the map takes when the modem's positions are not used.
  virtual void apply_own_fix(const own_fix& fix) = 0;
  virtual void mark_repaint() = 0;
  // A tarnex modem's mobile beacon: the item (got or created) becomes a mobile beacon at
  // the position with quality 100; with coordinates its track on the first path gets a dot.
  virtual void place_tarnex_rovik(int32_t address, double x, double y, double z, bool no_coordinates) = 0;
  // The modem dropped its absolute calibration (its map changed): the calibration window
  // shows why (seconds) and loses its calibrated mark.
  // Pure, like the rest: a wrapper that forgets to pass one on does not build.
  virtual void calibration_cleared(const std::string& text, int32_t seconds) = 0;
};

class live_map_stand_in : public live_map, public stand_in {
 public:
  live_map_stand_in() : stand_in("live data -> map view and map window") {}
  bool view_exists() override { return false; }
  bool update_device_position(int32_t, const map_position_update&) override { return false; }
  void set_heading(int32_t, bool, double) override {}
  void add_restored_point(int32_t, double, double, double, int64_t) override {}
  void apply_position_report(int32_t, double, double, double) override {}
  void apply_own_fix(const own_fix&) override {}
  void mark_repaint() override {}
  void place_tarnex_rovik(int32_t, double, double, double, bool) override {}
  void calibration_cleared(const std::string&, int32_t) override {}
};

// The live data's messages in the map window's lists.
class live_messages {
 public:
  virtual ~live_messages() = default;
  // A message in one of the lists (slot, text, seconds, colour 0x00BBGGRR).
  virtual void post_message(message_list list, int32_t slot, const std::string& text, int32_t seconds,
                            uint32_t colour) = 0;
};

class live_messages_stand_in : public live_messages, public stand_in {
 public:
  live_messages_stand_in() : stand_in("live data -> map window's message lists") {}
  void post_message(message_list, int32_t, const std::string&, int32_t, uint32_t) override {}
};

// The CSV log cache: the stream log and the debugging log.
class live_log_cache {
 public:
  virtual ~live_log_cache() = default;
  virtual void insert(log_record&& record) = 0;
  virtual void insert_debug(log_record&& record) = 0;
  // Starts a new stream log file: what waits is written out first. Not while a new file
  // starts already, nor within 5 s of the open of the current one.
  virtual void split() = 0;
};

class live_log_cache_stand_in : public live_log_cache, public stand_in {
 public:
  live_log_cache_stand_in() : stand_in("live data -> CSV log cache") {}
  void insert(log_record&&) override {}
  void insert_debug(log_record&&) override {}
  void split() override {}
};

// A mobile beacon's position as the data outputs take it.
struct rovik_output {
  int32_t address = 0;
  int64_t stamp = 0;
  bool real_time = false;
  double x = 0, y = 0, z = 0;  // metres
  int32_t flags = 1;           // 1, +2 no coordinates, +4 out of zone, +8 pair centre,
                               // +16, +32, +64 X, Y, Z unavailable
  double yaw = 0;              // degrees
  bool has_velocity = false;
  int16_t vx = 0, vy = 0, vz = 0;  // mm/s
};

// An inertial sample as the data outputs take it: raw (nine 16-bit values: accelerometer,
// gyroscope, compass) or fused (position mm, quaternion, velocity, acceleration).
struct imu_output {
  int32_t address = 0;
  int64_t stamp = 0;
  bool real_time = false;
  bool fused = false;
  int16_t raw[9] = {};
  int32_t position_mm[3] = {};
  int16_t quaternion[4] = {};
  int16_t velocity[3] = {};
  int16_t accel[3] = {};
};

// The output hub of the UDP stream, HTTP and MQTT senders.
class live_outputs {
 public:
  virtual ~live_outputs() = default;
  virtual void output_stream_packet(const uint8_t* payload, int32_t length) = 0;
  virtual void output_rovik_position(const rovik_output& p) = 0;
  virtual void output_imu(const imu_output& s) = 0;
  // A device's supply (mV) and signal level (dBm) from its state data.
  virtual void output_telemetry(int32_t address, int32_t supply_mv, int32_t rssi_dbm) = 0;
  // A mobile beacon's distances to the stationary beacons, as the stream brought them.
  virtual void output_raw_distances(const raw_distances& record) = 0;
};

class live_outputs_stand_in : public live_outputs, public stand_in {
 public:
  live_outputs_stand_in() : stand_in("live data -> output hub (UDP stream, HTTP, MQTT)") {}
  void output_stream_packet(const uint8_t*, int32_t) override {}
  void output_rovik_position(const rovik_output&) override {}
  void output_imu(const imu_output&) override {}
  void output_telemetry(int32_t, int32_t, int32_t) override {}
  void output_raw_distances(const raw_distances&) override {}
};

// The program-wide event journal.
class live_journal {
 public:
  virtual ~live_journal() = default;
  virtual void journal(const std::string& text) = 0;
};

class live_journal_stand_in : public live_journal, public stand_in {
 public:
  live_journal_stand_in() : stand_in("live data -> event journal") {}
  void journal(const std::string&) override {}
};

// Hears of every device the modem's stream reports registered again (the radio searches of
// the command files end on it).
class live_reregistration {
 public:
  virtual ~live_reregistration() = default;
  virtual void device_reregistered(int32_t address) = 0;
};

class live_reregistration_stand_in : public live_reregistration, public stand_in {
 public:
  live_reregistration_stand_in() : stand_in("live data -> command files' radio searches") {}
  void device_reregistered(int32_t) override {}
};

// The readouts that the stream's telemetry reaches outside the device records: the map
// item's own telemetry (its label shows it where the records have none) and the main
// window's system rate.
// What an IMU fusion record tells the item of its address beyond the position.
struct fusion_attitude {
  bool reverse = false;  // the device runs backwards: the heading is its reverse heading
  double heading = 0;    // degrees
  bool moving = false;   // the record's horizontal speed reached the nose-after-motion speed
};

class live_readouts {
 public:
  virtual ~live_readouts() = default;
  // The item of the address (got or created) takes the supply (mV) and signal level (dBm).
  virtual void set_item_telemetry(int32_t address, uint16_t vcc_mv, int8_t rssi_dbm) = 0;
  virtual void set_system_rate(double hz) = 0;
  // The main window's mobile-beacon rate display (its status-bar text and device 0's row).
  virtual void set_rovik_rate(double hz) = 0;
  // The item of the address (got or created) takes the fusion mode number and whether the
  // record came as radio kind 135 / the attitude.
  virtual void set_item_fusion_mode(int32_t address, int32_t mode, uint8_t from_kind_135) = 0;
  virtual void set_item_attitude(int32_t address, const fusion_attitude& a) = 0;
};

class live_readouts_stand_in : public live_readouts, public stand_in {
 public:
  live_readouts_stand_in() : stand_in("live data -> map item telemetry and attitude, main window system rate") {}
  void set_item_telemetry(int32_t, uint16_t, int8_t) override {}
  void set_system_rate(double) override {}
  void set_rovik_rate(double) override {}
  void set_item_fusion_mode(int32_t, int32_t, uint8_t) override {}
  void set_item_attitude(int32_t, const fusion_attitude&) override {}
};

// The map project file in force, which the stream log links (empty: none).
class live_map_files {
 public:
  virtual ~live_map_files() = default;
  virtual std::string current_map_file() = 0;
  // Saves the map for a new log's header (no link lines); its path, empty when none.
  virtual std::string save_map_for_log() = 0;
};

class live_map_files_stand_in : public live_map_files, public stand_in {
 public:
  live_map_files_stand_in() : stand_in("live data -> map saver: the current map file") {}
  std::string current_map_file() override { return {}; }
  std::string save_map_for_log() override { return {}; }
};

// The super-map takes the status reports a tarnex streams about its member modems.
class live_supermap {
 public:
  virtual ~live_supermap() = default;
  virtual void modem_status(const uint8_t* payload, int length) = 0;
};

class live_supermap_stand_in : public live_supermap, public stand_in {
 public:
  live_supermap_stand_in() : stand_in("live data -> super-map: member modems' status reports") {}
  void modem_status(const uint8_t*, int) override {}
};

// The port a firmware write holds: its stream reader stays paused until the write ends.
class live_port_holds {
 public:
  virtual ~live_port_holds() = default;
  virtual bool port_held(const std::string& port) = 0;
};

class live_port_holds_stand_in : public live_port_holds, public stand_in {
 public:
  live_port_holds_stand_in() : stand_in("live -> firmware port hold") {}
  bool port_held(const std::string&) override { return false; }
};

// The oscilloscope hold of the diagnostics: while an ultrasound oscilloscope shows a
// beacon, the fused records an RHU brings are not drawn and the modem stream state may
// read paused.
class live_oscilloscope_hold {
 public:
  virtual ~live_oscilloscope_hold() = default;
  virtual bool oscill_hold_active() = 0;
};

class live_oscilloscope_hold_stand_in : public live_oscilloscope_hold, public stand_in {
 public:
  live_oscilloscope_hold_stand_in() : stand_in("live data -> oscilloscope hold") {}
  bool oscill_hold_active() override { return false; }
};

// The receive oscilloscope takes the captured signals the modem streams: one channel, or
// a listener's two channels.
class live_oscilloscope {
 public:
  virtual ~live_oscilloscope() = default;
  virtual void oscilloscope_frame(const oscill_1chan& packet) = 0;
  virtual void listener_frames(const oscill_2chan& packet) = 0;
};

class live_oscilloscope_stand_in : public live_oscilloscope, public stand_in {
 public:
  live_oscilloscope_stand_in() : stand_in("live data -> receive oscilloscope: streamed signals") {}
  void oscilloscope_frame(const oscill_1chan&) override {}
  void listener_frames(const oscill_2chan&) override {}
};

// The map-build assistant takes every raw-distances record and every IMU-fusion record the
// stream brings (it ignores them while its window is hidden).
class live_assistant {
 public:
  virtual ~live_assistant() = default;
  virtual void feed_distances(const raw_distances& record) = 0;
  virtual void feed_position(const processed_imu& record) = 0;
};

class live_assistant_stand_in : public live_assistant, public stand_in {
 public:
  live_assistant_stand_in() : stand_in("live data -> map-build assistant's distance and orientation feeds") {}
  void feed_distances(const raw_distances&) override {}
  void feed_position(const processed_imu&) override {}
};

// The IMU log window takes the raw inertial samples of mobile beacons, batch by batch, and
// every mobile-beacon position to match them with.
class live_imu_log {
 public:
  virtual ~live_imu_log() = default;
  // batch_size: the records of the drained batch; source_tag 0 for the stream's own.
  virtual void add_imu_sample(const raw_imu& record, int32_t batch_size, int32_t source_tag) = 0;
  virtual void imu_batch_done(int32_t batch_size) = 0;
  virtual void add_position_fix(const rovik_coordinates& record) = 0;
};

class live_imu_log_stand_in : public live_imu_log, public stand_in {
 public:
  live_imu_log_stand_in() : stand_in("live data -> IMU log window: raw IMU samples and positions") {}
  void add_imu_sample(const raw_imu&, int32_t, int32_t) override {}
  void imu_batch_done(int32_t) override {}
  void add_position_fix(const rovik_coordinates&) override {}
};

// The windows that follow a mobile beacon's live positions (the position averaging). Only
// fixes with coordinates come here, in metres.
class live_position_windows {
 public:
  virtual ~live_position_windows() = default;
  virtual void rovik_position(int32_t address, double x, double y, double z) = 0;
};

class live_position_windows_stand_in : public live_position_windows, public stand_in {
 public:
  live_position_windows_stand_in() : stand_in("live data -> position averaging window") {}
  void rovik_position(int32_t, double, double, double) override {}
};

// The radio sniffer window takes every overheard frame the modem streams, oldest first.
class live_sniffer {
 public:
  virtual ~live_sniffer() = default;
  virtual void sniffer_packet(const radio_sniffer& record) = 0;
};

class live_sniffer_stand_in : public live_sniffer, public stand_in {
 public:
  live_sniffer_stand_in() : stand_in("live data -> radio sniffer window") {}
  void sniffer_packet(const radio_sniffer&) override {}
};

// The time-reset timing window takes every beacon timing record (its 65 bytes as they came),
// and, while it is shown, the modem's plan (97 bytes) and NIA (98 bytes) timing items of the
// polled packs.
class live_tr_timings {
 public:
  virtual ~live_tr_timings() = default;
  virtual void beacon_timing(const timings_v2_ia_nia& record) = 0;
  virtual bool window_shown() = 0;
  virtual void plan_timing(const uint8_t* item97) = 0;
  virtual void nia_timing(const uint8_t* item98) = 0;
};

class live_tr_timings_stand_in : public live_tr_timings, public stand_in {
 public:
  live_tr_timings_stand_in() : stand_in("live data -> time-reset timing window") {}
  void beacon_timing(const timings_v2_ia_nia&) override {}
  bool window_shown() override { return false; }
  void plan_timing(const uint8_t*) override {}
  void nia_timing(const uint8_t*) override {}
};

// The windows that log a mobile beacon's location status reports (the status log): every
// location-quality record, streamed or played back, with its time as local date-time.
class live_status_windows {
 public:
  virtual ~live_status_windows() = default;
  virtual void rovik_status(int32_t address, double time, uint8_t status_byte) = 0;
};

class live_status_windows_stand_in : public live_status_windows, public stand_in {
 public:
  live_status_windows_stand_in() : stand_in("live data -> mobile beacon status window") {}
  void rovik_status(int32_t, double, uint8_t) override {}
};

// The robot control window takes the telemetry a robot streams through its unit's own port.
class live_robot_window {
 public:
  virtual ~live_robot_window() = default;
  virtual bool robot_window_visible() = 0;
  // The robot the map window controls (the window's robot); -1 none.
  virtual int32_t controlled_robot() = 0;
  // The window notes the sample's arrival as its last telemetry and takes the sample.
  virtual void robot_telemetry(const robot_telemetry_sample& sample) = 0;
};

class live_robot_window_stand_in : public live_robot_window, public stand_in {
 public:
  live_robot_window_stand_in() : stand_in("live data -> robot control window: streamed robot telemetry") {}
  bool robot_window_visible() override { return false; }
  int32_t controlled_robot() override { return -1; }
  void robot_telemetry(const robot_telemetry_sample&) override {}
};

// The controls that follow the main port's stream: the map window's stream capture button,
// the main window's 3D IMU view menu item and the 3D IMU window.
class live_capture_controls {
 public:
  virtual ~live_capture_controls() = default;
  // Sets the button down or up without running its click.
  virtual void set_capture_button(bool down) = 0;
  virtual bool capture_on() = 0;
  // Presses the button and runs its click, as the operator does.
  virtual void start_capture() = 0;
  // The capture was started by the program for a unit detected on USB: the map window's
  // automatic stops leave it on until the operator presses the button.
  virtual void mark_started_automatically() = 0;
  virtual void enable_imu_3d_item() = 0;
  virtual void uncheck_imu_3d_item() = 0;
  virtual bool imu_3d_window_shown() = 0;
  virtual void show_imu_3d_window(bool shown) = 0;
};

class live_capture_controls_stand_in : public live_capture_controls, public stand_in {
 public:
  live_capture_controls_stand_in() : stand_in("live data -> stream capture button, 3D IMU view") {}
  void set_capture_button(bool) override {}
  bool capture_on() override { return false; }
  void start_capture() override {}
  void mark_started_automatically() override {}
  void enable_imu_3d_item() override {}
  void uncheck_imu_3d_item() override {}
  bool imu_3d_window_shown() override { return false; }
  void show_imu_3d_window(bool) override {}
};

// The windows that take what a modem reports in its packs beyond the log: the forced
// beacon search's list (a beacon found, with its level) and the AI recordings (a track
// frame, an oscilloscope frame; 30 bytes or more each).
class live_pack_windows {
 public:
  virtual ~live_pack_windows() = default;
  virtual void beacon_found(int32_t address, int32_t rssi) = 0;
  virtual void ai_track_frame(const uint8_t* payload, int32_t length) = 0;
  virtual void ai_oscill_frame(const uint8_t* payload, int32_t length) = 0;
};

class live_pack_windows_stand_in : public live_pack_windows, public stand_in {
 public:
  explicit live_pack_windows_stand_in(std::string name = "live data -> beacon search window, AI track and oscilloscope recordings")
      : stand_in(std::move(name)) {}
  void beacon_found(int32_t, int32_t) override {}
  void ai_track_frame(const uint8_t*, int32_t) override {}
  void ai_oscill_frame(const uint8_t*, int32_t) override {}
};

struct live_link_set {
  live_map* map = &shared_stand_in<live_map_stand_in>();
  live_messages* messages = &shared_stand_in<live_messages_stand_in>();
  live_log_cache* log = &shared_stand_in<live_log_cache_stand_in>();
  live_outputs* outputs = &shared_stand_in<live_outputs_stand_in>();
  live_journal* journal = &shared_stand_in<live_journal_stand_in>();
  live_reregistration* reregistration = &shared_stand_in<live_reregistration_stand_in>();
  live_readouts* readouts = &shared_stand_in<live_readouts_stand_in>();
  live_map_files* map_files = &shared_stand_in<live_map_files_stand_in>();
  live_supermap* supermap = &shared_stand_in<live_supermap_stand_in>();
  live_port_holds* port_holds = &shared_stand_in<live_port_holds_stand_in>();
  live_oscilloscope_hold* oscilloscope_hold = &shared_stand_in<live_oscilloscope_hold_stand_in>();
  live_oscilloscope* oscilloscope = &shared_stand_in<live_oscilloscope_stand_in>();
  live_assistant* assistant = &shared_stand_in<live_assistant_stand_in>();
  live_imu_log* imu_log = &shared_stand_in<live_imu_log_stand_in>();
  live_position_windows* position_windows = &shared_stand_in<live_position_windows_stand_in>();
  live_sniffer* sniffer = &shared_stand_in<live_sniffer_stand_in>();
  live_tr_timings* tr_timings = &shared_stand_in<live_tr_timings_stand_in>();
  live_status_windows* status_windows = &shared_stand_in<live_status_windows_stand_in>();
  live_robot_window* robot_window = &shared_stand_in<live_robot_window_stand_in>();
  live_capture_controls* capture = &shared_stand_in<live_capture_controls_stand_in>();
  live_pack_windows* pack_windows = &shared_stand_in<live_pack_windows_stand_in>();
};

// The program's links; tests plug fakes and put them back with reset_live_links.
live_link_set& live_links();
void reset_live_links();

}  // namespace vz
