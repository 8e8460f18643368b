// A devsim modem on ttyACM0, opened through kv_open_port_by_name, with devices behind
// it: the ground on which the kv_ interface tests run.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "support/fake_sysfs.h"
#include "support/sim_port.h"
#include "tessaro.h"
#include "tessaro/core/device_types.h"
#include "tessaro/transport/transport_state.h"

namespace testsupport {

inline int32_t kv_error() {
  int32_t e = -1;
  EXPECT_EQ(kv_get_last_error(&e), 1);
  return e;
}

// An identity whose fields a test can tell apart: CPU-id byte i is seed + 0x11 i.
inline devsim::identity kv_unit(uint8_t type, uint8_t seed) {
  devsim::identity id;
  id.type_code = type;
  id.fw_major = 6;
  id.fw_minor = 73;
  id.fw_build = 0xB4;
  id.hw_code = 0x40;  // inverse-system bit clear
  for (size_t i = 0; i < id.cpu_id.size(); ++i) id.cpu_id[i] = uint8_t(seed + 0x11 * i);
  return id;
}

// A field of a packed record by value: gtest takes its arguments by reference, which a
// field at an unaligned offset must not be bound to.
template <typename T>
T val(T field) {
  return field;
}

// A caller's record filled with a byte no export writes, to see what an export left.
template <typename T>
T kv_sentinel() {
  T r;
  std::memset(&r, 0xEE, sizeof(r));
  return r;
}

template <typename T>
bool same_bytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The modem (type 24 unless a test says otherwise) with a beacon of type 37 at 5 and a
// mobile beacon at 7.
class kv_fixture : public library_test {
 protected:
  explicit kv_fixture(uint8_t modem_type = 24) : modem_type_(modem_type) {}

  void SetUp() override {
    library_test::SetUp();
    sim.net.modem().id() = kv_unit(modem_type_, 0x20);
    sim.net.add_device(5, kv_unit(37, 0x50));
    sim.net.add_device(7, kv_unit(23, 0x70));
    tree.add_usb({"ttyACM0", "STMicroelectronics", "STM32 Virtual ComPort", sim.link.slave_path()});
    ASSERT_EQ(kv_open_port_by_name("ttyACM0"), 1);
    ASSERT_EQ(kv_error(), 0);
    settle();
  }
  void TearDown() override {
    tessaro::set_inverse_system(false);
    library_test::TearDown();
  }

  // Waits until devsim has taken every frame the library sent since the last wait. On a
  // busy machine devsim may take a frame later than the library waits for its answer: the
  // library gives up on the try while the frame is still on its way, and taken after the
  // step that sent it, the frame would count among the next step's requests or meet the
  // faults planned for the next step.
  void settle() {
    const auto sent = [] { return int64_t(tessaro::transport_state::instance().rq_total.load()); };
    const auto taken = [this] { return int64_t(sim.net.request_count()); };
    // A request tried without an open port never reaches devsim: after a while the wait
    // takes what came as all there is.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (taken() - taken_mark_ < sent() - sent_mark_ && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sent_mark_ = sent();
    taken_mark_ = taken();
  }

  // Plans devsim's faults for the frames the next step sends, not for one still on its way.
  void inject(devsim::fault f, int count = 1, uint32_t param = 0) {
    settle();
    sim.net.inject(f, count, param);
  }

  // Requests devsim saw while `run` ran.
  std::vector<devsim::request_info> requests_of(const std::function<void()>& run) {
    settle();
    const size_t before = sim.net.request_count();
    run();
    settle();
    return sim.net.requests_since(before);
  }
  std::vector<uint16_t> registers_of(const std::function<void()>& run) {
    std::vector<uint16_t> regs;
    for (const auto& rq : requests_of(run)) regs.push_back(rq.reg);
    return regs;
  }

  sim_port sim;
  fake_sysfs tree;

 private:
  uint8_t modem_type_;
  int64_t sent_mark_ = 0, taken_mark_ = 0;
};

}  // namespace testsupport
