// The IMU fusion log a simulated mobile beacon keeps as device file 135: a short run along
// x (standing, speeding up at 400 mg, slowing down at 400 mg, standing), one sample every
// 2 ms in one file part each. The first samples carry no time yet, as a beacon logs them
// before its clock is set; the ultrasound update time moves every 50 samples.
#pragma once

#include <cstdint>
#include <vector>

namespace devsim {

class sim_network;

constexpr uint16_t kImuFusionLogFile = 135;
constexpr uint16_t kImuFusionLogSamples = 300;

// The answers of the file's part reads: the part count, the data length, five header
// bytes and the 120 data bytes.
std::vector<std::vector<uint8_t>> imu_fusion_log_answers(uint16_t samples = kImuFusionLogSamples);
// Gives the device at the address that file.
void install_imu_fusion_log(sim_network& net, uint8_t address);

}  // namespace devsim
