// Two-stage updates. The firmware running on a lumetor-4 device accepts images of a
// limited number of 32-byte blocks; a bigger Intel HEX image goes in two stages: an
// intermediate image that accompanies the full one under a fixed naming rule first,
// then, once the device restarted on it, the full image. Here: when two stages are
// needed, where the intermediate file lies, the switch of a starting write to stage 1,
// and the operator's note in advance. The firmware window moves the later stages.
#pragma once

#include <cstdint>
#include <string>

namespace vz {

class trobot_vodudoduz_parameters;

enum fw_two_stage_value : int32_t {
  fw_two_stage_none = 0,
  fw_two_stage_first = 1,     // the intermediate image is being written
  fw_two_stage_waiting = 2,   // stage 1 done; waiting for the device to come back
  fw_two_stage_second = 3,    // the full image is being written
};

struct fw_two_stage_record {
  fw_two_stage_value state = fw_two_stage_none;
  std::string full_file_name;
  std::string intermediate_file_name;
  std::string stage2_failure_text;
};
fw_two_stage_record& fw_two_stage();

// 32-byte blocks the device's running firmware accepts (no limit: 0x7FFFFFFF).
int32_t fw_block_limit(const trobot_vodudoduz_parameters* device);
// For the firmware window's target (and, with the group box checked, every awake device
// of the target's type).
bool fw_needs_two_stages(int32_t block_count);
// folder + "intermediate" + separator + name + "_intermediate" + extension.
std::string fw_intermediate_path(const std::string& full_image_path);
// Called by the write start after the image window check; may put the intermediate image
// in place and change the extent. False: the start was refused here.
bool fw_two_stage_enter(int32_t& start, int32_t& end);
bool fw_two_stage_active();
// 0 not needed, 1 needed and the intermediate file exists, 2 needed and it is missing.
int32_t fw_two_stage_probe(std::string& path);
// After a file was chosen in the window: the note in advance.
void fw_two_stage_note();
// The band's prefix.
std::string fw_two_stage_prefix();

}  // namespace vz
