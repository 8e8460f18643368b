// Runs the library's device requests (router and routed devices, signal-dump pages,
// identity, inertial, movement, ultrasound and radio blocks, the map's submap, zone,
// floor, range and stream-log blocks, firmware status, device-file parts and plain
// register reads) against a port that answers
// each request frame with a well-formed frame whose data bytes are the fuzzer's: the
// answers get past the frame and CRC checks and every record decoder sees arbitrary
// data, byte counts the request did not ask for, exceptions and spoiled CRCs. Every
// record and caller array lies in a heap block of exactly its size, so that a decoder
// writing past it is caught.
//
// Input: the request (byte 0, modulo the table), flags (bit 0: the unit on the port,
// bit 1: accept bad CRCs where the request allows it), two parameter bytes, then one
// answer per request frame: a control byte (bit 7: an exception answer with the next byte
// as its code; bit 6: the next byte is the data count, otherwise the count the request
// expects; bit 5: the five-byte header of a read with data; bit 4: a spoiled CRC), then
// the data bytes. An exhausted input answers nothing.
//
// VZ_FUZZ_WRITE_SEEDS=FOLDER writes one seed per request into FOLDER, each from the
// simulated network's answers, and ends.
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tessaro.h"
#include "tessaro/core/library.h"
#include "tessaro/ports/port_registry.h"
#include "tessaro/requests/movement_requests.h"
#include "tessaro/transport/transaction.h"
#include "tessaro/transport/transport_state.h"
#include "tests/fuzz/answering_port.h"
#include "tests/fuzz/scratch_folder.h"
#include "tools/devsim/sim_network.h"
#include "wire/crc16.h"
#include "wire/protocol_constants.h"

namespace {

using fuzzsupport::answering_port;
using fuzzsupport::input;

// A record in a heap block of exactly its size.
template <class T>
std::unique_ptr<T> record() {
  return std::make_unique<T>();
}
std::vector<uint8_t> array_of(size_t n) { return std::vector<uint8_t>(n); }

struct call {
  uint8_t address;
  uint8_t flags;
  uint8_t p1, p2;
};

using request_fn = void (*)(const call&);
uint8_t ok;

// highest for the sample arrays: -1 (none) to beyond the eight long pages.
int32_t samples_highest(uint8_t p) { return int32_t(p) * 5 - 1; }

const request_fn kRequests[] = {
    // Router and routed devices
    [](const call& c) { mb_read_router_params(c.address, record<router_params>().get(), &ok); },
    [](const call& c) { mb_write_router_params(c.address, record<router_params>().get(), &ok); },
    [](const call& c) { mb_read_routed_device_params(c.address, record<routed_device_params>().get(), c.p1 & 1, &ok); },
    [](const call& c) { mb_read_ext_routed_device_params(c.address, record<ext_routed_device_params>().get(), &ok); },
    [](const call& c) { mb_read_ext2_routed_device_params(c.address, array_of(128).data(), &ok); },
    [](const call& c) { mb_read_routed_devices_list(c.address, record<routed_devices_list>().get(), &ok); },
    [](const call& c) { mb_read_routed_devices_list2(c.address, record<routed_devices_list2>().get(), &ok); },
    [](const call& c) { mb_read_mask_devices_and_submaps(c.address, record<mask_devices_and_submaps>().get(), c.p1, &ok); },
    [](const call& c) { mb_read_updates_mask(c.address, record<updates_mask>().get(), &ok); },
    [](const call& c) { mb_read_router_beacons_seq(c.address, array_of(11).data(), &ok); },
    // Signal-dump pages
    [](const call& c) {
      ultrasound_rcv_request rq{};
      rq.mode = uint8_t(c.p1 % 6);
      rq.channel = c.p1;
      rq.receiver = uint8_t(c.p1 >> 3);
      rq.start_flag_a = c.p1 & 0x40;
      rq.options = c.p1 >> 6;
      std::vector<uint8_t> samples(size_t(samples_highest(c.p2) + 1));
      mb_read_ultrasound_rcv_data(c.address, &rq, samples.data(), samples_highest(c.p2),
                                  record<ultrasound_rcv_data>().get(), &ok);
    },
    [](const call& c) {
      std::vector<uint8_t> samples(size_t(samples_highest(c.p2) + 1));
      mb_read_ultrasound_selfrcv_data(c.address, samples.data(), samples_highest(c.p2),
                                      record<ultrasound_rcv_data>().get(), &ok, c.p1 & 0x0F, c.p1 & 0x80, c.p1,
                                      c.flags & 2);
    },
    [](const call& c) {
      std::vector<uint8_t> samples(size_t(samples_highest(c.p2) + 1));
      mb_read_ultrasound_listener_data(c.address, samples.data(), samples_highest(c.p2),
                                       record<ultrasound_rcv_data>().get(), &ok, c.p1);
    },
    [](const call& c) {
      std::vector<uint8_t> samples(size_t(samples_highest(c.p2) + 1));
      mb_read_ultrasound_autogain_rcv_data(c.address, c.p1, uint16_t(c.p1 * 257), samples.data(),
                                           samples_highest(c.p2), record<ultrasound_rcv_data>().get(), &ok);
    },
    [](const call& c) {
      float value = 0;
      mb_read_rovik_usb_oscill(c.address, record<rovik_usb_oscill>().get(), &value, &ok);
    },
    // Identity and state
    [](const call& c) { mb_read_versions_and_id(c.address, record<versions_and_id>().get(), &ok); },
    [](const call& c) { mb_read_robot_state_data(c.address, record<robot_state_data>().get(), c.p1, &ok); },
    [](const call& c) { mb_read_beacon_short_telemetry(c.address, record<robot_state_data>().get(), &ok); },
    [](const call& c) {
      auto r = record<robot_state_ext_data>();
      r->pages = c.p2;
      mb_read_robot_state_ext_data(c.address, r.get(), c.p1, &ok);
    },
    [](const call& c) {
      auto r = record<bootloader_status>();
      r->selector = c.p1;
      mb_read_bootloader_status(c.address, r.get(), &ok);
    },
    [](const call& c) { mb_read_interfaces_test_res(c.address, array_of(1).data(), &ok); },
    // Inertial
    [](const call& c) { mb_read_imu_parameters(c.address, record<imu_parameters>().get(), &ok); },
    [](const call& c) { mb_write_imu_parameters(c.address, record<imu_parameters>().get(), &ok); },
    [](const call& c) { mb_read_imu_via_modem(c.address, record<imu_via_modem>().get(), &ok); },
    [](const call& c) { mb_read_ekf_parameters(c.address, array_of(83).data(), &ok); },
    [](const call& c) { mb_read_gyroscope_data(c.address, record<gyroscope_data>().get(), &ok); },
    [](const call& c) { mb_read_bebug_regs(c.address, record<debug_regs>().get(), &ok); },
    // Movement
    [](const call& c) { mb_read_movement_parameters(c.address, record<movement_parameters>().get(), &ok); },
    [](const call& c) { mb_read_control_parameters(c.address, record<control_parameters>().get(), &ok); },
    [](const call& c) {
      mb_read_selfcontrol_parameters(c.address, record<selfcontrol_parameters>().get(), c.p1, &ok);
    },
    [](const call& c) {
      std::vector<uint8_t> block = array_of(34);
      block[0] = c.p1;
      block[1] = c.p2;
      mb_read_robot_parameters(c.address, block.data(), &ok);
    },
    [](const call& c) { tessaro::robotq58_power_request(c.address, record<robotq58_power>().get(), &ok); },
    [](const call& c) { tessaro::robotq58_encoders_request(c.address, record<robotq58_encoders>().get(), &ok); },
    [](const call& c) { tessaro::robotq58_lidars_request(c.address, record<robotq58_lidars>().get(), &ok); },
    [](const call& c) { tessaro::robotq58_location_request(c.address, record<robotq58_location>().get(), &ok); },
    [](const call& c) { tessaro::robotq58_raw_imu_request(c.address, record<robotq58_raw_imu>().get(), &ok); },
    [](const call& c) { tessaro::robot_status_request(c.address, array_of(128).data(), &ok); },
    [](const call& c) { tessaro::robot_telemetry_request(c.address, array_of(64).data(), &ok); },
    // Ultrasound and infrared
    [](const call& c) { mb_read_ultrasound_parameters(c.address, record<ultrasound_parameters>().get(), &ok); },
    [](const call& c) { mb_read_uwb_parameters(c.address, record<uwb_parameters>().get(), &ok); },
    [](const call& c) { mb_read_ultrasound_results(c.address, record<ultrasound_results>().get(), &ok); },
    [](const call& c) {
      mb_read_ultrasound_ampl_selfcal_state(c.address, record<ultrasound_ampl_selfcal_state>().get(), &ok);
    },
    [](const call& c) { mb_read_ir_state(c.address, record<ir_state>().get(), &ok); },
    [](const call& c) { mb_read_ir_parameters(c.address, record<ir_parameters>().get(), &ok); },
    // Radio
    [](const call& c) {
      const int32_t highest = int32_t(c.p2 % 80) - 1;
      std::vector<uint8_t> buffer(size_t(highest + 1));
      mb_read_radio_parameters_regs(c.address, buffer.data(), highest, &ok, c.p1);
    },
    // Map blocks (appended after the others so that the seeds keep their requests)
    [](const call& c) {
      auto r = record<submap_params>();
      r->number = c.p2;
      r->extended = c.p1 & 1;
      mb_read_submap_params(c.address, r.get(), &ok);
    },
    [](const call& c) {
      uint8_t more = 0;
      if (c.p1 & 1) mb_read_zones_part_next(c.address, record<zones_part>().get(), &more, &ok);
      else mb_read_zones_part_first(c.address, record<zones_part>().get(), &more, &ok);
    },
    [](const call& c) { mb_read_floors(c.address, record<floors>().get(), &ok); },
    [](const call& c) { mb_read_last_ultrasound_ranges(c.address, c.p1, record<last_ultrasound_ranges>().get(), &ok); },
    [](const call& c) { mb_read_pack_ultrasound_ranges(c.address, c.p1, record<pack_ultrasound_ranges>().get(), &ok); },
    [](const call& c) { mb_read_ranges_measure_adj(c.address, array_of(64).data(), &ok); },
    [](const call& c) { mb_read_stream_log(c.address, record<stream_log>().get(), &ok); },
    [](const call& c) { mb_read_rovik_usb_beacons_coords(c.address, record<rovik_usb_beacons_coords>().get(), &ok); },
    [](const call& c) { mb_read_rovik_usb_position_params(c.address, record<rovik_usb_position_params>().get(), &ok); },
    // Firmware and device files
    [](const call& c) { mb_read_fw_update_multi_status(c.address, record<fw_update_multi_status>().get(), &ok); },
    [](const call& c) {
      auto r = record<fw_update_multi_status_self>();
      r->value0 = c.p1;
      mb_read_fw_update_multi_status_self(c.address, r.get(), &ok);
    },
    [](const call& c) {
      auto item = record<filet_item>();
      item->file_code = uint16_t(c.p1 << 8 | c.p2);
      item->part = c.p2;
      mb_read_filet_item_ext(c.address, item.get(), &ok, uint8_t(1 + (c.flags >> 2) % 5));
    },
    // Plain register reads: any start, any count, into a caller's array of any size
    [](const call& c) {
      const int32_t highest = int32_t(c.p2) - 1;
      std::vector<uint8_t> buffer(size_t(highest + 1));
      mb_read_holding_regs(c.address, uint16_t(c.p1 * 257), uint16_t(c.p1 % 130), buffer.data(), highest, &ok);
    },
};
constexpr size_t kRequestCount = sizeof(kRequests) / sizeof(kRequests[0]);

using fuzzsupport::port;

// Each request starts from the same library state: the port current, the buffers cleared.
void run(uint8_t which, const call& c) {
  fuzzsupport::run_on_port([&] { kRequests[which % kRequestCount](c); });
}

void write_seeds(const char* folder) {
  devsim::sim_network net;
  devsim::identity mobile;
  mobile.type_code = 23;
  net.add_device(3, mobile);
  for (size_t i = 0; i < kRequestCount; ++i) {
    for (uint8_t flags : {uint8_t(0), uint8_t(1)}) {
      const call c{uint8_t(flags & 1 ? tessaro::protocol::kAddressOnPort : 3), flags, 0, 64};
      std::vector<uint8_t> seed = {uint8_t(i), c.flags, c.p1, c.p2};
      port().sim = &net;
      port().seed = &seed;
      run(uint8_t(i), c);
      const std::string path = std::string(folder) + "/" + std::to_string(i) + "_" + std::to_string(flags);
      fuzzsupport::write_file(path, seed.data(), seed.size());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tessaro::library_init();
  fuzzsupport::write_seeds_when_asked([](const char* folder) { write_seeds(folder); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const call c{uint8_t(data[1] & 1 ? tessaro::protocol::kAddressOnPort : 3), data[1], data[2], data[3]};
  input in(data + 4, size - 4);
  port().in = &in;
  run(data[0], c);
  return 0;
}
