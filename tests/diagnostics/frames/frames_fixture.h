// A frame model with its surroundings under the test's control: the modem's air
// temperature and Parameter A behind the acoustic constants, the submaps, the device
// the window follows; and a builder of signal headers byte by byte.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "diagnostics/frames/frame_display.h"
#include "devices/records/acoustics.h"
#include "wire/bytes.h"

namespace frames_test {

using namespace vz;

class test_acoustics : public modem_acoustic_rows {
 public:
  int32_t temperature = 23;
  double a = 0;
  bool device_list_exists() override { return true; }
  int32_t air_temperature() override { return temperature; }
  double parameter_a() override { return a; }
};

class test_submaps : public frames_submaps {
 public:
  std::map<uint8_t, std::vector<submap_range>> by_address;
  float factor = 1;
  std::vector<submap_range> submaps_with(uint8_t address) override {
    auto it = by_address.find(address);
    return it == by_address.end() ? std::vector<submap_range>{} : it->second;
  }
  float distance_range_factor() override { return factor; }
};

class test_device : public frames_device {
 public:
  bool present = true;
  bool newer = false;
  bool queued = false;
  unit_pair pair{10, 20};
  std::vector<int32_t> amplifier_writes;
  bool exists() override { return present; }
  bool newer_layout() override { return newer; }
  bool ultrasound_write_queued() override { return queued; }
  unit_pair units() override { return pair; }
  void write_amplifier(int32_t value) override { amplifier_writes.push_back(value); }
};

// The 31 header bytes and the filter byte after them.
struct header_bytes {
  std::array<uint8_t, 32> b{};
  header_bytes& u8(size_t at, uint8_t v) {
    b[at] = v;
    return *this;
  }
  header_bytes& u16(size_t at, uint16_t v) {
    tessaro::store_le<uint16_t>(b.data() + at, v);
    return *this;
  }
  header_bytes& i16(size_t at, int16_t v) { return u16(at, uint16_t(v)); }
};

// A stream-like record: header bytes, receive distance in metres, no filter report.
inline ultrasound_rcv_data record_of(const header_bytes& h, uint32_t receive_m = 10, uint8_t filter = 255) {
  return rcv_data_from_stream(h.b.data(), receive_m * 1000, filter);
}

class frames_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_acoustics_ = acoustic_rows_link();
    acoustic_rows_link() = &acoustics;
    saved_ = received_frames_links();
    received_frames_links().submaps = &submaps;
    received_frames_links().device = &device;
    last_front_zoom() = front_zoom{};
  }
  void TearDown() override {
    acoustic_rows_link() = saved_acoustics_;
    received_frames_links() = saved_;
  }

  // A register-read frame (not from the stream) with these samples.
  bool add(const std::vector<uint8_t>& samples, const ultrasound_rcv_data& record) {
    return frames.add_signal_frame(samples.data(), samples.size(), record, false, false);
  }

  test_acoustics acoustics;
  test_submaps submaps;
  test_device device;
  tsignal_frames frames;

 private:
  modem_acoustic_rows* saved_acoustics_ = nullptr;
  frames_links saved_;
};

inline float speed_at(int32_t temperature) { return float(331.3 + 0.606 * temperature); }

}  // namespace frames_test
