// The device model's read requests as the program runs them, answered by the fuzzer: each
// request item's work makes the library request (its frame answered with arbitrary data,
// byte counts, exceptions and spoiled CRCs, as in request_decode_fuzz), and its finish hands
// what the library decoded to the device record, its rows and the lists the answer feeds
// (identity, state, parameter blocks, router and routed blocks, masks, submaps, zones,
// floors, ranges, device-file parts). Whatever the answers, nothing reads or writes out of
// bounds, and the rows the answers fill hold finite numbers.
//
// Input: the request (byte 0, modulo the table), the device (byte 1: bit 0 the modem on
// the port, else mobile beacon 3; bit 1 the beacon is asleep, so that the request is
// refused before it is sent), then the answers in answering_port's form.
//
// VZ_FUZZ_WRITE_SEEDS=FOLDER writes one seed per request into FOLDER, each from the
// simulated network's answers, and ends.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/strings/string_table.h"
#include "devices/records/robots_list.h"
#include "devices/requests/block_requests.h"
#include "devices/requests/command_requests.h"
#include "devices/requests/control_requests.h"
#include "devices/requests/modem_requests.h"
#include "devices/requests/network_requests.h"
#include "devices/requests/radio_requests.h"
#include "tessaro.h"
#include "tessaro/core/library.h"
#include "tests/fuzz/answering_port.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/scratch_folder.h"
#include "tools/devsim/sim_network.h"

namespace {

using fuzzsupport::port;
using vz::trobot_async_any_modbus_item;
using vz::trobot_vodudoduz_parameters;

constexpr uint8_t kBeacon = 3;

vz::trobots_list& devices() {
  static vz::trobots_list* list = [] {
    auto* made = new vz::trobots_list;
    trobot_vodudoduz_parameters* modem = made->device0();
    modem->type_code = 48;
    modem->firmware_major = 8;
    modem->firmware_minor = 47;
    modem->active = true;
    modem->retranslator_mode = true;  // asked as the unit on the port, as the program does
    trobot_vodudoduz_parameters* beacon = made->device(kBeacon);
    beacon->type_code = 23;
    beacon->firmware_major = 8;
    beacon->firmware_minor = 47;
    return made;
  }();
  return *list;
}

using item_of = std::function<trobot_async_any_modbus_item&(trobot_vodudoduz_parameters&)>;

template <class T>
item_of item() {
  return [](trobot_vodudoduz_parameters& d) -> trobot_async_any_modbus_item& { return d.request<T>(); };
}

const item_of kItems[] = {
    item<vz::trobot_async_getversion>(),
    item<vz::trobot_async_read_state_data>(),
    item<vz::trobot_async_read_state_ext_data>(),
    item<vz::trobot_async_read_bootloader_status>(),
    item<vz::trobot_async_ultrasound_parameters_read>(),
    item<vz::trobot_async_ekf_parameters_read>(),
    item<vz::trobot_async_control_params_read>(),
    item<vz::trobot_async_imu_params_read>(),
    item<vz::trobot_async_router_params_read>(),
    item<vz::trobot_async_routed_device_ext_params_read>(),
    item<vz::trobot_async_routed_device_ext2_params_read>(),
    item<vz::trobot_async_filet_read>(),
    item<vz::trobot_async_read_robot_parameters>(),
    item<vz::trobot_async_read_interfaces_test_res>(),
    item<vz::trobot_async_read_routed_devices_list>(),
    item<vz::trobot_async_read_pack_ultrasound_ranges>(),
    item<vz::trobot_async_read_devices_coordinates_pack>(),
    item<vz::trobot_async_submap_parameters_read>(),
    item<vz::trobot_async_router_updates_mask_read>(),
    item<vz::trobot_async_router_mask_devices_and_submaps_read>(),
    item<vz::trobot_async_zones_item_read>(),
    item<vz::trobot_async_floors_read>(),
    item<vz::trobot_async_routed_device_params_read>(),
    item<vz::trobot_async_ranges_adj_read>(),
    item<vz::trobot_async_read_debug_registers>(),
    item<vz::trobot_async_read_gyro_data>(),
    item<vz::trobot_async_read_us_ampl_selfcal_state>(),
    item<vz::trobot_async_cc1101_parameters_regs>(),
};
constexpr size_t kItemCount = sizeof(kItems) / sizeof(kItems[0]);

void finite(double v) { check(std::isfinite(v)); }

// One request item's run, as the queue makes it: its work (the library call, or the
// refusal of a device that cannot be asked), then its finish (the answer handed on).
void run(uint8_t which, uint8_t flags) {
  vz::trobots_list& list = devices();
  trobot_vodudoduz_parameters& d = (flags & 1) ? *list.device0() : *list.device(kBeacon);
  trobot_vodudoduz_parameters& beacon = *list.device(kBeacon);
  beacon.active = true;
  beacon.sleeping = flags & 2;
  trobot_async_any_modbus_item& it = kItems[which % kItemCount](d);
  fuzzsupport::run_on_port([&] {
    it.work();
    it.finish();
  });
  finite(d.rows.supply_voltage->value());
  finite(d.rows.compass_x->value());
}

void write_seeds(const char* folder) {
  devsim::sim_network net;
  devsim::identity mobile;
  mobile.type_code = 23;
  net.add_device(kBeacon, mobile);
  for (size_t i = 0; i < kItemCount; ++i) {
    for (uint8_t flags : {uint8_t(0), uint8_t(1)}) {
      std::vector<uint8_t> seed = {uint8_t(i), flags};
      port().sim = &net;
      port().seed = &seed;
      run(uint8_t(i), flags);
      const std::string path = std::string(folder) + "/" + std::to_string(i) + "_" + std::to_string(flags);
      fuzzsupport::write_file(path, seed.data(), seed.size());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tessaro::library_init();
  if (vz::string_entry_count() == 0) vz::build_string_table();
  // Device files and logs the answers produce go to the run's own folder.
  setenv("VODUDODUZ_HOME", fuzzsupport::scratch_folder().c_str(), 1);
  setenv("TESSARO_HOME", fuzzsupport::scratch_folder().c_str(), 1);
  fuzzsupport::write_seeds_when_asked([](const char* folder) { write_seeds(folder); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  fuzzsupport::input in(data + 2, size - 2);
  port().in = &in;
  port().sim = nullptr;
  run(data[0], data[1]);
  return 0;
}
