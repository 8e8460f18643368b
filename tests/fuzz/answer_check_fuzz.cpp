// Feeds arbitrary answer bytes through the whole request transaction (single and
// relayed double answers, every request kind) and through the simulator's frame
// handling: nothing may read or write past its buffers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tessaro/core/library.h"
#include "tessaro/ports/port_registry.h"
#include "tessaro/transport/frame.h"
#include "tessaro/transport/transaction.h"
#include "tools/devsim/sim_network.h"

namespace {

// A port whose answers are the fuzzer's bytes.
class replay_port final : public tessaro::tcomm_port_item {
 public:
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  uint8_t write(const uint8_t*, size_t, size_t) override { return 1; }
  uint8_t read(uint8_t* buffer, size_t, size_t& count, tessaro::answer_complete_fn) override {
    size_t n = std::min(count, size - pos);
    std::memcpy(buffer, data + pos, n);
    pos += n;
    count = n;
    return 1;
  }
  void close() override {}
  bool apply_timeout_profile(uint8_t) override { return true; }
  bool is_serial() const override { return true; }
  std::string display_name() const override { return "replay"; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static bool init = (tessaro::library_init(), true);
  (void)init;
  static replay_port port;
  port.is_open = 1;
  port.data = data + 3;
  port.size = size - 3;
  port.pos = 0;
  auto& reg = tessaro::port_registry();
  reg.current_port = &port;

  tessaro::request_template t;
  switch (data[0] % 5) {
    case 0: t = tessaro::request_template::read(0x0102, data[1], data[2] & 3); break;
    case 1: t = tessaro::request_template::write(0x0801, data[1], data[2] & 3); break;
    case 2: t = tessaro::request_template::raw_read(); break;
    case 3: t = tessaro::request_template::raw_write(); t.write_length = data[1]; break;
    default:
      t.kind = tessaro::request_kind::read_with_data;
      t.answer_data_length = data[1];
      t.answer_frame_length = uint8_t(data[1] + 7);
  }
  t.write_code = data[2] >> 7;
  t.any_count = (data[2] >> 6) & 1;
  const uint8_t address = (data[2] & 0x20) ? 255 : 3;
  (void)tessaro::device_transaction(address, t);
  reg.current_port = nullptr;

  (void)tessaro::check_answer_crc(data, size, data[0]);
  // A network of its own for each input that holds a whole frame: one kept across inputs
  // would keep every request and write it was sent, and each input would find another one.
  size_t need = devsim::sim_network::frame_length(data, size);
  if (need != 0 && need != SIZE_MAX && need <= size) (void)devsim::sim_network().handle(data, need);
  return 0;
}
