/*
 * Computes a beacon's short run sample by sample and stores it in the network's firmware_target as
 * file parts. Acceleration is integrated into speed and speed into position, so the logged values
 * agree with each other. Answers must be built in sample order, as speed, position and ultrasound
 * time carry over; answer k then becomes part k.
 */
#include "tools/devsim/imu_fusion_log.h"

#include <cmath>

#include "tools/devsim/firmware_target.h"
#include "tools/devsim/sim_network.h"
#include "wire/bytes.h"

namespace devsim {

namespace {

constexpr uint16_t kFileRegisterFirst = 0xF000;
constexpr size_t kAnswerBytes = 128;
constexpr size_t kDataAt = 8;  // the part count, the length and five header bytes come first
constexpr uint8_t kDataLength = 120;
constexpr int kUntimedSamples = 5;
constexpr int32_t kFirstTimeMs = 10000;
constexpr double kSampleSeconds = 0.002;

// The run's acceleration along x at sample k, mg.
int16_t accel_x_at(int k) {
  // Two equal and opposite phases of 80 samples bring the speed back to about 0: 400 mg over 0.16
  // s peaks near 0.63 m/s, and the beacon ends about 0.1 m further on.
  if (k >= 50 && k < 130) return 400;
  if (k >= 130 && k < 210) return -400;
  return 20;  // a standing beacon's small offset
}

}  // namespace

std::vector<std::vector<uint8_t>> imu_fusion_log_answers(uint16_t samples) {
  std::vector<std::vector<uint8_t>> answers;
  double speed = 0, position = 1.5;  // m/s, m
  uint32_t ultrasound_ms = 0;
  for (int k = 0; k < samples; ++k) {
    const int16_t ax = accel_x_at(k);
    // The standing offset of 20 is logged but not integrated; otherwise the beacon would drift
    // while it stands.
    if (ax != 20) speed += ax / 1000.0 * 9.81 * kSampleSeconds;
    position += speed * kSampleSeconds;
    const int32_t t = k < kUntimedSamples ? 0 : kFirstTimeMs + 2 * (k - kUntimedSamples);
    // At k = 50, t is 10090 and this becomes 10085; k = 0 is untimed, so the value stays 0 until
    // then.
    if (t != 0 && k % 50 == 0) ultrasound_ms = uint32_t(t - 5);
    const uint32_t start_us = uint32_t(t) * 1000u + 123u;

    std::vector<uint8_t> a(kAnswerBytes, 0);
    tessaro::store_le<uint16_t>(a.data(), samples);
    a[2] = kDataLength;
    uint8_t* d = a.data() + kDataAt;
    tessaro::store_le<int32_t>(d + 5, int32_t(std::lround(position * 1000)));
    tessaro::store_le<int32_t>(d + 9, 2000);
    tessaro::store_le<int32_t>(d + 13, 300);
    tessaro::store_le<int16_t>(d + 25, int16_t(std::lround(speed * 1000)));
    tessaro::store_le<int16_t>(d + 31, ax);
    tessaro::store_le<int16_t>(d + 33, -10);
    tessaro::store_le<int16_t>(d + 35, 1000);
    tessaro::store_le<int32_t>(d + 39, t);
    tessaro::store_le<uint32_t>(d + 53, start_us);
    tessaro::store_le<uint32_t>(d + 57, start_us - 700);
    tessaro::store_le<uint32_t>(d + 61, start_us + 900);
    tessaro::store_le<uint32_t>(d + 65, ultrasound_ms);
    answers.push_back(std::move(a));
  }
  return answers;
}

void install_imu_fusion_log(sim_network& net, uint8_t address) {
  firmware_target* target = net.behaviour<firmware_target>();
  // Without a firmware_target in the network nothing is installed, so that behaviour has to be
  // added first.
  if (!target) return;
  const auto answers = imu_fusion_log_answers();
  for (size_t k = 0; k < answers.size(); ++k)
    target->set_file_part(address, uint16_t(kFileRegisterFirst + kImuFusionLogFile), uint16_t(k), answers[k]);
}

}  // namespace devsim
