// The whole-device operations that move settings between a device's rows and its
// register blocks: read every block, write every block, and write exactly the blocks
// that hold waiting rows (storing the rows that are program settings instead of device
// settings). They only decide and queue request items; they never wait. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/state/stand_ins.h"

namespace vz {

class trobot_vodudoduz_parameters;
class tvodudoduz_parameter;
struct tdevice_rows;

// The blocks write_changed_blocks can queue, in the order it queues them.
enum class changed_block : uint8_t {
  fusion_switch,          // the device-wide IMU-fusion switch propagates to all devices
  player_settings,        // the real-time player rows into the program settings
  map_display_settings,   // device 0: the map display switches into the program settings
  uwb,
  ultrasound,
  ekf,
  abs_calibration,        // program settings of the mobile beacon
  stream_fill,            // the program-wide stream gap filling switch
  control,
  system_profile,         // the profile's default-settings template, or a re-read
  radio_profile,          // misc command 37
  radio_profile_stream,   // misc command 37 for the stream block
  rhu_post_processing,
  imu,
  router,
  router2_frequencies,
  router2_map_build,
  submaps,
  architecture,           // misc command 14
  routed,
  map_build_tunables,     // device 0: into the program settings
  radio_rows,             // the radio blocks marked for writing
  debug_registers,
};
const char* changed_block_name(changed_block b);

// What write_changed_blocks would do now, in its order (decided from the rows alone).
std::vector<changed_block> changed_blocks_plan(const trobot_vodudoduz_parameters& d);
// The rows the routed-device block carries.
std::vector<const tvodudoduz_parameter*> routed_block_rows(const tdevice_rows& rows);

// Where the program settings that rows hold are written out; the stand-in keeps the
// settings in memory only.
class settings_file_link {
 public:
  virtual ~settings_file_link() = default;
  virtual void rewrite_settings_file() = 0;
};
class settings_file_stand_in : public settings_file_link, public stand_in {
 public:
  settings_file_stand_in() : stand_in("devices -> settings file (row settings)") {}
  void rewrite_settings_file() override {}
};
settings_file_link*& settings_file();

// The exchange of an RHU's post-processing settings (the IMU area's component): both
// blocks by the unit's port name, outside the request queue. Until it is plugged no
// unit's settings can be reached.
enum class rhu_write_result {
  confirmed,          // the RHU holds exactly what was written
  read_back_differs,  // the block is now what the RHU holds
  not_confirmed,      // the write or the read-back failed: the block is what was written
};
class rhu_rows_link {
 public:
  virtual ~rhu_rows_link() = default;
  // False when block 0x1120 did not answer; else fills the 96 bytes (255 where block
  // 0x1122 did not answer).
  virtual bool read_block(const std::string& port, uint8_t block[96]) = 0;
  // Writes the block and reads it back; the message says why it is not confirmed.
  virtual rhu_write_result write_block(const std::string& port, uint8_t block[96], std::string& message) = 0;
  // Whether the last read obtained block 0x1122 (only then are its rows applicable).
  virtual bool second_block_read() const = 0;
};
class rhu_rows_stand_in : public rhu_rows_link, public stand_in {
 public:
  rhu_rows_stand_in() : stand_in("devices -> RHU post-processing exchange") {}
  bool read_block(const std::string&, uint8_t*) override { return false; }
  rhu_write_result write_block(const std::string&, uint8_t*, std::string& message) override {
    message = "the RHU exchange is not available";
    return rhu_write_result::not_confirmed;
  }
  bool second_block_read() const override { return false; }
};
rhu_rows_link*& rhu_rows();

// ---- Whole-device operations ----
// False when the main port is closed or the modem's version is unknown.
bool read_all_blocks(trobot_vodudoduz_parameters& d);
void write_all_blocks(trobot_vodudoduz_parameters& d, bool with_radio);
void write_changed_blocks(trobot_vodudoduz_parameters& d);

// ---- Per-block starters the polling tick also calls ----
bool read_routed_device_params(trobot_vodudoduz_parameters& d, bool explicit_read);
// The routed-parameter read asks for the extended format.
bool routed_params_extended(const trobot_vodudoduz_parameters& d);
bool has_second_radio_block(const trobot_vodudoduz_parameters& d);
// While a map load writes devices, a submap write is under way or any block write is in
// flight, the coordinates pack is not read.
bool coordinates_read_held(const trobot_vodudoduz_parameters& d);
// Radio rows: with mark set, each waiting radio row marks its block for writing, or,
// while the "Radio profile" row is modified (the profile switch rewrites the block),
// loses its modification instead. Returns whether any block was marked.
bool mark_radio_rows_for_write(trobot_vodudoduz_parameters& d, bool mark);
// Writes the modified RHU post-processing rows into the block read fresh from the unit,
// with read-back; true when the RHU confirmed. The report ("confirmed (read back from the
// RHU): ..." or "NOT applied: ...") is journalled.
bool write_rhu_pp(trobot_vodudoduz_parameters& d, std::string& report);
// Reads the RHU post-processing rows of a unit on its own port; false for other units.
bool refresh_rhu_pp_rows(trobot_vodudoduz_parameters& d);
// The rows' applicability from the settings-read flag and the RHU mode.
void update_rhu_pp_rows(trobot_vodudoduz_parameters& d);

// The defaults check of a state answer: when the device is init-confirmed and fully
// identified, at most once a minute, its default-settings template is applied.
bool defaults_check(trobot_vodudoduz_parameters& d);
// Loads the template and tells the device that defaults were applied (misc command 34);
// a failed load shows "Failed load defaults from file: <name>".
bool apply_defaults_template(trobot_vodudoduz_parameters& d, const std::string& path);

}  // namespace vz
