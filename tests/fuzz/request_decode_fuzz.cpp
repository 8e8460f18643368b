// Runs the library's device requests (router and routed devices, signal-dump pages,
// identity, inertial, movement, ultrasound and radio blocks) against a port that answers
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
#include "tests/fuzz/scratch_folder.h"
#include "tools/devsim/sim_network.h"
#include "wire/crc16.h"
#include "wire/protocol_constants.h"

// The requests pause between their tries for a real device to recover; the answers here
// come at once, so the pauses would only slow the run down.
extern "C" int nanosleep(const struct timespec*, struct timespec*) { return 0; }
extern "C" int clock_nanosleep(clockid_t, int, const struct timespec*, struct timespec*) { return 0; }

namespace {

class input {
 public:
  input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  uint8_t next() { return pos_ < size_ ? data_[pos_++] : 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Answers each request frame from the fuzzer's bytes; in seed mode from the simulated
// network, noting the answers in the input's form.
class answering_port final : public tessaro::tcomm_port_item {
 public:
  input* in = nullptr;
  devsim::sim_network* sim = nullptr;
  std::vector<uint8_t>* seed = nullptr;

  uint8_t write(const uint8_t* data, size_t, size_t length) override {
    request_.assign(data, data + length);
    answer_.clear();
    at_ = 0;
    made_ = false;
    return 1;
  }
  uint8_t read(uint8_t* buffer, size_t capacity, size_t& count, tessaro::answer_complete_fn) override {
    if (!made_) {
      made_ = true;
      if (sim) record(count);
      else make(count);
    }
    const size_t n = std::min({count, capacity, answer_.size() - at_});
    // No answer at all leaves the vector without storage: nothing to copy from it.
    if (n > 0) std::memcpy(buffer, answer_.data() + at_, n);
    at_ += n;
    count = n;
    return 1;
  }
  void close() override {}
  bool apply_timeout_profile(uint8_t) override { return true; }
  std::string display_name() const override { return "answers"; }

 private:
  void make(size_t expected) {
    if (request_.size() < 2 || in->empty()) return;
    const uint8_t c = in->next();
    answer_ = {request_[0], request_[1]};
    if (c & 0x80) {
      answer_[1] |= 0x80;
      answer_.push_back(in->next());
    } else {
      const size_t header = (c & 0x20) ? 5 : 3;
      if (header == 5) answer_.insert(answer_.end(), request_.begin() + 2, request_.begin() + std::min<size_t>(4, request_.size()));
      answer_.resize(header - 1);
      const size_t n = (c & 0x40) ? in->next() : std::min<size_t>(expected > header + 2 ? expected - header - 2 : 0, 255);
      answer_.push_back(uint8_t(n));
      for (size_t i = 0; i < n; ++i) answer_.push_back(in->next());
    }
    answer_.resize(answer_.size() + 2);
    tessaro::crc16_append(answer_.data(), answer_.size() - 2);
    if (c & 0x10) answer_.back() ^= 0x5A;
  }

  // The network's answer, and the control and data bytes that make it again.
  void record(size_t expected) {
    const std::vector<devsim::output_chunk> chunks = sim->handle(request_.data(), request_.size());
    if (chunks.empty() || chunks.back().bytes.size() < 5) return;
    const std::vector<uint8_t> a = chunks.back().bytes;
    answer_ = a;
    if (a[1] & 0x80) {
      seed->insert(seed->end(), {0x80, a[2]});
      return;
    }
    const bool with_data = a[1] == tessaro::protocol::kFnReadWithData;
    const size_t header = with_data ? 5 : 3;
    if (a.size() < header + 2) return;
    const size_t n = a.size() - header - 2;
    uint8_t c = with_data ? 0x20 : 0;
    if (a.size() != expected) c |= 0x40;
    seed->push_back(c);
    if (c & 0x40) seed->push_back(uint8_t(n));
    seed->insert(seed->end(), a.begin() + long(header), a.end() - 2);
    // The header's count byte is remade from n: what the checks read is the same.
    answer_.resize(header - 1);
    answer_.push_back(uint8_t(n));
    answer_.insert(answer_.end(), a.begin() + long(header), a.end() - 2);
    answer_.resize(answer_.size() + 2);
    tessaro::crc16_append(answer_.data(), answer_.size() - 2);
  }

  std::vector<uint8_t> request_, answer_;
  size_t at_ = 0;
  bool made_ = false;
};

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
};
constexpr size_t kRequestCount = sizeof(kRequests) / sizeof(kRequests[0]);

answering_port& port() {
  static answering_port p;
  return p;
}

// Each request starts from the same library state: the port current, the buffers cleared.
void run(uint8_t which, const call& c) {
  port().is_open = 1;
  tessaro::port_registry().current_port = &port();
  tessaro::transport_state::instance().accept_bad_crc = false;
  tessaro::fill_request_buffers(0);
  kRequests[which % kRequestCount](c);
  tessaro::port_registry().current_port = nullptr;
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
  if (const char* folder = std::getenv("VZ_FUZZ_WRITE_SEEDS")) {
    write_seeds(folder);
    std::exit(0);
  }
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
