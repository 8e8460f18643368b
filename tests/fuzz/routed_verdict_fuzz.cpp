// The modem's routed devices list applied to the device list, then IMU records of the
// position pack handed to it. The input is the list as the library fills it (a count
// byte, then entries of 9 bytes: address, major, minor, build, hardware, type, flags,
// routed, sleeping), followed by whole 108-byte IMU records. One device list lives
// across runs, as the program's does; every verdict must leave it consistent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "devices/records/imu_pack_record.h"
#include "devices/records/robots_list.h"
#include "tessaro.h"

namespace {

constexpr size_t kEntryBytes = 9;

vz::trobots_list& device_list() {
  static vz::trobots_list* list = [] {
    auto* made = new vz::trobots_list();
    made->device0()->active = true;
    made->device0()->type_code = 48;
    return made;
  }();
  return *list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  vz::trobots_list& list = device_list();
  routed_devices_list2 routed{};
  routed.count = data[0];
  size_t at = 1;
  for (size_t i = 0; i < TESSARO_ROUTED_LIST_ENTRIES && at + kEntryBytes <= size && i < data[0]; ++i) {
    std::memcpy(&routed.entries[i], data + at, kEntryBytes);
    at += kEntryBytes;
  }
  list.modem_verdict(routed);
  // The verdict never touches device 0 and leaves every listed address present.
  if (!list.device0()->active) std::abort();
  const int n = routed.count > 254 ? 254 : routed.count;
  for (int i = 0; i < n; ++i) {
    const int a = routed.entries[i].byte0;
    if (a >= 1 && a <= 254 && !list.device(a)->active) std::abort();
  }
  for (; at + vz::kImuPackRecordSize <= size; at += vz::kImuPackRecordSize) list.take_pack_imu_record(data + at);
  return 0;
}
