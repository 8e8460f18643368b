// Arbitrary text as an IMU log file, read the way the IMU log window opens one (any CSV log
// the program wrote may be opened): samples, ultrasound fixes, gyroscope zeros and final
// track points. Whatever the text: every sample and track belongs to an address 0..255,
// each address is listed once, and what the reader took, written back as a log and read
// again, gives the same samples at the same times.
//
// Byte 0 picks the reader's settings (bit 0: the modem's positions count as fixes; bits
// 1..3: the IMU shift; bits 4..6: the ultrasound shift); the file's text follows.
//
// VZ_FUZZ_WRITE_SEEDS=FOLDER writes a log as the IMU log window saves it (two beacons'
// samples, fixes and a final track) and lines of each kind into FOLDER, and ends.
#include <algorithm>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics/imupp/imupp_intake.h"
#include "diagnostics/imupp/window/imu_log_file.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/scratch_folder.h"

namespace {

vz::imupp_devices_standin& devices() {
  static vz::imupp_devices_standin* d = [] {
    auto* made = new vz::imupp_devices_standin;
    made->exists = true;
    for (int32_t a : {1, 3, 7, 200}) {
      vz::imupp_device_view v;
      v.address = a;
      made->list.push_back(v);
    }
    return made;
  }();
  return *d;
}

void write_seeds(const std::string& folder) {
  std::vector<vz::timu_log_item> samples;
  for (int i = 0; i < 40; ++i) {
    for (int32_t a : {3, 7}) {
      vz::timu_log_item s;
      s.address = a;
      s.time = 1740873600000 + i * 10;
      s.corrected_time = s.time;
      s.raw_acceleration = {double(i), -20, 1000};
      s.raw_rotation = {13, -5, 40};
      if (i % 8 == 0) {
        s.primary_fix = s.fix_position = {1.25 + i * 0.01, -3.5, 0.75};
        s.primary_fix_valid = 1;
      }
      samples.push_back(s);
    }
  }
  vz::timu_point_array track;
  for (int i = 0; i < 5; ++i) {
    vz::timu_point_record p;
    p.corrected_time = 1740873600000 + i * 80;
    p.position = {1.0 + i, 2.0, 0.5};
    track.push_back(p);
  }
  const std::string saved = folder + "/saved.csv";
  check(vz::save_imu_log(saved, samples, [&](int32_t a) { return a == 7 ? &track : nullptr; }, devices()));
  std::string text;
  {
    FILE* f = std::fopen(saved.c_str(), "rb");
    char buf[4096];
    size_t n;
    while (f && (n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    if (f) std::fclose(f);
  }
  std::remove(saved.c_str());
  fuzzsupport::write_file(folder + "/saved", std::string(1, char(0x01)) + text);
  fuzzsupport::write_file(folder + "/lines",
                          std::string(1, char(0x00)) +
                              "T2025_03_01__140509_007,user,41,131,7,1,2,1000,3,4,5\n"
                              "T2025_03_01__140509_007,user,41,131,3,1,2,1000,3,4,5\n"
                              "T2025_03_01__140509_010,user,41,129,7,1.5,2.5,0.5,2\n"
                              "T2025_03_01__140509_010,user,41,138,7,0,1.5,2.5,0.5,x,1\n"
                              "T2025_03_01__140509_017,user,41,131,7,1,2,1000,3,4,5\n");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::write_seeds_when_asked([](const char* folder) { write_seeds(folder); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t settings = data[0];
  const int32_t imu_shift = int32_t((settings >> 1) & 7) * 10 - 30;
  const int32_t us_shift = int32_t((settings >> 4) & 7) * 50;
  const std::string path = fuzzsupport::scratch_folder() + "imu_log.csv";
  fuzzsupport::write_file(path, data + 1, size - 1);

  vz::imu_log_parser parser(devices(), imu_shift, {1.0, 1.0, 1.0}, settings & 1);
  vz::imu_log_loaded loaded;
  check(vz::load_imu_log(path, parser, us_shift, loaded));
  for (const auto& s : loaded.samples) check(s.address >= 0 && s.address <= 255);
  for (const auto& [address, track] : loaded.final_tracks) check(address >= 0 && address <= 255);
  std::vector<int32_t> addresses = loaded.addresses;
  std::sort(addresses.begin(), addresses.end());
  check(std::adjacent_find(addresses.begin(), addresses.end()) == addresses.end());

  // The samples the reader took survive a save and a load.
  const std::string again = fuzzsupport::scratch_folder() + "imu_log_again.csv";
  check(vz::save_imu_log(again, loaded.samples, [](int32_t) { return nullptr; }, devices()));
  vz::imu_log_parser reparser(devices(), imu_shift, {1.0, 1.0, 1.0}, settings & 1);
  vz::imu_log_loaded reloaded;
  check(vz::load_imu_log(again, reparser, us_shift, reloaded));
  check(reloaded.samples.size() == loaded.samples.size());
  for (size_t i = 0; i < loaded.samples.size(); ++i) {
    check(reloaded.samples[i].address == loaded.samples[i].address);
    check(reloaded.samples[i].time == loaded.samples[i].time);
  }
  return 0;
}
