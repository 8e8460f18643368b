// The start of a firmware write: the extent of the loaded image, the last checks, who and
// what is being flashed, and the hand-over to the device's write job. Around it: the
// command files' entry that flashes a given device with a given file, the tests that tell
// the rest of the program an update runs, the port time-outs for flashing, the queries on
// the job's progress, and the USB units present when the operator started.
#pragma once

#include <cstdint>
#include <string>

#include "firmware/fw_image.h"

namespace vz {

class trobot_vodudoduz_parameters;

// What the last start recorded; lives for the whole run.
struct fw_start_record {
  fw_write_mode write_mode = fw_mode_hex;  // set by the file choice
  std::string job_device_name;
  std::string job_file_name;
  std::string job_file_path;
  bool cmd_update_pending = false;
  double cmd_start_time = 0;        // day-based
  double last_cmd_failure_time = 0; // day-based; read by the duplicate-address check
  double cmd_started_at = 0;        // monotonic seconds of the last start that went ahead; 0 none
  std::string target_cpu_id;        // six hexadecimal digits
  std::string refusal_text;         // empty when the last start went ahead
  bool write_ok = false;            // the window's mark: the last write ended well
  // The port time-out switch.
  bool fw_timeouts_active = false;
  int32_t idle_ticks = 0;
  std::string usb_units_at_start;   // "|id|id|"
};
fw_start_record& fw_start_state();

// The extent of the loaded image over its filled ranges: start 1000000 and end -1 when
// nothing is filled. fw_image_extent rounds end up to 128; the exact form does not.
void fw_image_extent(int32_t& start, int32_t& end);
void fw_image_extent_exact(int32_t& start, int32_t& end);
void fw_round_up_128(int32_t& end);
// The exact extent of any image.
void fw_image_extent_of(const fw_image& image, int32_t& start, int32_t& end);

// "hex file rejected by the parser: <why> (line <n>)".
std::string fw_hex_refusal_text(const fw_load_result& loaded);
// The checks of a start that need nothing but the device and the file, run the same for a
// dry run as for the write: the file is there, its name fits the device's type, it parses
// (the refusal names its line) and its image fits the device's flash window. Nothing is
// written and the program's own image is left as it is.
bool fw_image_checks(const trobot_vodudoduz_parameters& device, const std::string& path, std::string& reason);

// Called by the firmware window as it enters its update stage.
void fw_start_write(bool flag);
// The command files' flash entry; reason says why it failed.
bool fw_update_start_for_device(trobot_vodudoduz_parameters* device, const std::string& path, std::string& reason);

// The firmware window exists and writes (version reads, command files, the restart watch
// ask the first; closing, window positions, the stream logic and the indicator the second).
bool fw_update_is_running();
bool fw_update_busy();
// A command-file update pending for more than 3 minutes.
bool fw_cmd_update_stale();
// A command-file update went ahead less than that many seconds ago (ended or not): the
// unit it writes restarts and may leave its port for a while.
bool fw_cmd_update_started_within(double seconds);
// The busy predicates the firmware window registers.
bool fw_update_running_probe();
bool fw_window_busy_probe();
void fw_register_busy_predicates();

// Progress of the running write.
bool fw_progress_known();
int32_t fw_progress_percent();
std::string fw_block_fraction_text();
std::string fw_block_text();
bool fw_write_ok_flag();
std::string fw_target_cpu_id();
bool fw_group_box_checked();

// Names of the write. A path's file name cut after its last '/' or '\'.
std::string fw_file_name_without_folder(const std::string& path);
std::string fw_file_short_name();
std::string fw_job_file_name();
std::string fw_job_device_name();
// The flashed file lies in the installation's own folders.
bool fw_file_in_install_tree();

// The USB units present when the operator started: never flashed automatically this run.
void fw_usb_units_at_start();
bool fw_usb_unit_was_present(const std::string& id);

// The library's port time-outs for flashing, and their return after two idle ticks of
// timer 1.
void fw_com_timeouts_flash();
void fw_com_timeouts_std();
void fw_com_timeouts_check();

}  // namespace vz
