// Movement and robot requests. The mb_ exports are declared in tessaro.h; the q58
// robot-model block and the robot status, position and telemetry requests below are
// the library's own, for its public robot functions.
#pragma once

#include <cstdint>

#include "tessaro.h"

namespace tessaro {

// q58 reads (mode 2, up to 3 tries): the answer bytes in record order.
void robotq58_power_request(uint8_t address, robotq58_power* record, uint8_t* ok);
void robotq58_encoders_request(uint8_t address, robotq58_encoders* record, uint8_t* ok);
void robotq58_lidars_request(uint8_t address, robotq58_lidars* record, uint8_t* ok);
void robotq58_location_request(uint8_t address, robotq58_location* record, uint8_t* ok);
void robotq58_raw_imu_request(uint8_t address, robotq58_raw_imu* record, uint8_t* ok);

// Position write (32 bytes; 5 tries, 50 ms apart).
void robot_position_write_request(uint8_t address, const robot_position* record, uint8_t* ok);
// Robot status: read (128 bytes; 3 tries, 20 ms apart) and write (5 tries, 50 ms apart).
void robot_status_request(uint8_t address, uint8_t* buffer, uint8_t* ok);
void robot_status_write_request(uint8_t address, const uint8_t* data, uint8_t* ok);
// Robot telemetry (64 bytes; 3 tries, 20 ms apart).
void robot_telemetry_request(uint8_t address, uint8_t* buffer, uint8_t* ok);

}  // namespace tessaro
