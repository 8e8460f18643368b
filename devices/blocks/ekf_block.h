// The position filter's block of newer lumetor-4 beacons and mobile beacons: its 83
// bytes to the EKF rows and back, whether the device has it, and the rows' states.
// GUI thread only.
#pragma once

#include <vector>

#include "devices/requests/block_requests.h"

namespace vz {

void ekf_record_to_rows(const ekf_block& r, tdevice_rows& rows);
ekf_block ekf_rows_to_record(const tdevice_rows& rows);
// Every EKF row but "EKF feature" (which travels in the ultrasound block).
std::vector<tvodudoduz_parameter*> ekf_block_rows(const tdevice_rows& rows);

bool ekf_block_available(const trobot_vodudoduz_parameters& d);
bool read_ekf_params(trobot_vodudoduz_parameters& d);
bool write_ekf_params(trobot_vodudoduz_parameters& d);
void apply_ekf_answer(trobot_vodudoduz_parameters& d, const ekf_block& r);
void apply_ekf_write_answer(trobot_vodudoduz_parameters& d, bool ok);
bool ekf_rows_changed(const trobot_vodudoduz_parameters& d);
void update_ekf_rows_state(trobot_vodudoduz_parameters& d);

}  // namespace vz
