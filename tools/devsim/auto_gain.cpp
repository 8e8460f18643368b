#include "tools/devsim/auto_gain.h"

#include <algorithm>
#include <cmath>

#include "tools/devsim/sim_device.h"
#include "tools/devsim/sim_network.h"

namespace devsim {

namespace {

constexpr uint16_t kRegAutoGain = 0x2400;
constexpr uint8_t kAddressOnPort = 255;
constexpr size_t kPageLength = 34, kPageSamples = 32, kSamplePages = 8, kInformationPage = 8;
constexpr size_t kStartLength = 8;
constexpr int32_t kMaxAmplitude = 2032;  // 127 steps of 16 around the zero level 128

}  // namespace

void auto_gain::set_strength(uint8_t device, uint8_t peer, int32_t per_mille) {
  std::lock_guard<std::mutex> g(lock_);
  strengths_[{device, peer}] = per_mille;
}

int32_t auto_gain::amplitude(uint8_t device, uint8_t peer, uint16_t gain) const {
  std::lock_guard<std::mutex> g(lock_);
  const auto it = strengths_.find({device, peer});
  const int32_t strength = it == strengths_.end() ? kDefaultStrength : it->second;
  // The samples carry it in whole steps of 16.
  return std::clamp(int32_t(int64_t(gain) * strength / 1000), 0, kMaxAmplitude) / 16 * 16;
}

std::vector<auto_gain::start> auto_gain::starts() const {
  std::lock_guard<std::mutex> g(lock_);
  return starts_;
}

void auto_gain::observe(const request_info& rq) {
  if (rq.reg != kRegAutoGain || rq.address != kAddressOnPort || rq.data.size() != kStartLength) return;
  start s;
  s.peer = rq.data[0];
  s.gain = uint16_t(rq.data[1] | rq.data[2] << 8);
  s.device = rq.data[3];
  std::lock_guard<std::mutex> g(lock_);
  current_[s.device] = s;
  starts_.push_back(s);
}

std::optional<std::vector<uint8_t>> auto_gain::read(sim_device& dev, const request_info& rq) {
  if ((rq.reg & 0xFF0F) != kRegAutoGain || dev.address() == kAddressOnPort) return std::nullopt;
  const size_t page = (rq.reg >> 4) & 0x0F;
  // Pages laid on the device by hand answer as they were laid.
  if (page > kInformationPage || dev.registers().has_dump_page(rq.reg)) return std::nullopt;
  start s;
  {
    std::lock_guard<std::mutex> g(lock_);
    const auto it = current_.find(dev.address());
    if (it == current_.end()) return std::nullopt;  // no test started: nothing captured
    s = it->second;
  }
  std::vector<uint8_t> answer(kPageLength, 0);
  if (page < kSamplePages) {
    // A tone of 8 samples a period whose peak reaches the amplitude exactly.
    const int32_t steps = amplitude(s.device, s.peer, s.gain) / 16;
    for (size_t i = 0; i < kPageSamples; ++i) {
      const size_t n = page * kPageSamples + i;
      const double level = std::sin(2 * M_PI * double(n % 8) / 8.0 + M_PI / 2);
      answer[i] = uint8_t(128 + std::lround(steps * level));
    }
    // Page 2's extra byte is the test's error byte: none.
  } else {
    answer[30] = uint8_t(s.gain);
    answer[31] = uint8_t(s.gain >> 8);
  }
  return answer;
}

}  // namespace devsim
