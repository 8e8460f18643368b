// The IMU block of beacons and mobile beacons (modems have none): accelerometer zero
// offsets and gains, IMU mode and lock, virtual pen, static detection, output rates and
// the IMU-fusion tuning. GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "tessaro.h"

namespace vz {

class trobot_vodudoduz_parameters;
class tvodudoduz_parameter;
struct tdevice_rows;

// The fusion rows are filled only when the record says its fusion part is valid.
void imu_record_to_rows(const imu_parameters& r, tdevice_rows& rows, uint32_t& word84);
// Fills the row fields into base (the last record read, so that what no row holds goes
// back as read). mode 1 sets the mode byte; fusion_sent marks the fusion part sent.
void imu_rows_to_record(const tdevice_rows& rows, imu_parameters& base, uint8_t mode, bool fusion_sent,
                        uint32_t word84);
// "Trust time IMU / ultrasound, s" of the word's low byte: hundredths, 0 meaning 0.5 s.
double trust_time_of(uint8_t low_byte);
// The fusion loop setting's entry: 20, 19, 11, 18, 21 are entries 0..4, any other 5.
int32_t fusion_loop_entry(uint32_t value);
// The fusion loop setting the "Profile" entry stands for; entry 5 keeps the one last read
// (bits 24..28 of the block's word at 84).
uint32_t imu_fusion_loopset_value(int32_t entry, uint32_t word84);
// "IMU type" entry from the IMU type code: 0..3 are entries 1..4, anything else 0.
int32_t imu_hardware_entry(uint8_t type_code);

std::vector<tvodudoduz_parameter*> imu_block_rows(const tdevice_rows& rows);

bool read_imu_params(trobot_vodudoduz_parameters& d);
// mode 1 marks the write as carrying the accelerometer calibration; a write that waits for
// the polling tick's retry keeps its mode (imu_write_mode).
bool write_imu_params(trobot_vodudoduz_parameters& d, uint8_t mode);
// The block's write mode that makes the device forget its accelerometer calibration.
constexpr uint8_t kImuWriteCalibrationReset = 2;
// Sends the block with that mode, zero offsets and gains 0; the rest as last read.
bool reset_imu_calibration(trobot_vodudoduz_parameters& d);
void apply_imu_answer(trobot_vodudoduz_parameters& d, const imu_parameters& r);
void apply_imu_write_answer(trobot_vodudoduz_parameters& d, bool ok);
bool imu_rows_changed(const trobot_vodudoduz_parameters& d);
// The fusion tuning rows are read-only under the preset profiles (below 3).
void update_fusion_rows_state(trobot_vodudoduz_parameters& d, bool seen_in_stream);

}  // namespace vz
