#include "tessaro/requests/register_access.h"

#include <algorithm>
#include <cstring>

#include "tessaro.h"
#include "tessaro/ports/port_control.h"
#include "tessaro/requests/request_export.h"
#include "tessaro/requests/request_table.h"
#include "wire/bytes.h"

namespace tessaro {

namespace {

// The raw write's frame holds address, function, start, count, byte count, the register
// bytes and the CRC; its length is one byte, so 123 registers (255 bytes) is the most.
constexpr uint16_t kMaxWriteRegisters = 123;
constexpr size_t kHoldingCopyLimit = 255;

}  // namespace

uint8_t block_read_tries(uint8_t address, const request_template& t, uint8_t* buffer, int tries) {
  const transaction_outcome out = run_tries(address, t, tries, 0, try_rule::until_answer);
  const uint8_t ok = ok_of(out);
  if (ok) std::memcpy(buffer, request_buffers::instance().answer.data(), kParamBlockLength);
  else std::memset(buffer, 255, kParamBlockLength);
  return ok;
}

uint8_t block_write_tries(uint8_t address, const request_template& t, const uint8_t* data, int tries) {
  std::memcpy(request_buffers::instance().request.data(), data, kParamBlockLength);
  return ok_of(run_tries(address, t, tries, 0));
}

uint8_t param_block_read_request(uint8_t address, uint16_t reg, uint8_t mode_flag, uint8_t* buffer) {
  const request_template t = request_template::read(reg, kParamBlockLength, mode_flag ? 1 : 0);
  uint8_t block[kParamBlockLength];
  const uint8_t ok = finish_export(nullptr, block_read_tries(address, t, block, 2));
  if (buffer) std::memcpy(buffer, block, kParamBlockLength);
  return ok;
}

uint8_t param_block_write_request(uint8_t address, uint16_t reg, uint8_t mode_flag, const uint8_t* data) {
  if (!data) return 0;
  const request_template t = request_template::write(reg, kParamBlockLength, mode_flag ? 1 : 0);
  return finish_export(nullptr, block_write_tries(address, t, data, 2));
}

}  // namespace tessaro

using namespace tessaro;

extern "C" {

void mb_read_holding_regs(uint8_t address, uint16_t start, uint16_t count, uint8_t* buffer, int32_t highest,
                          uint8_t* ok) {
  const export_scope whole_export;
  auto& bufs = request_buffers::instance();
  store_be16(bufs.request.data(), start);
  store_be16(bufs.request.data() + 2, count);
  request_template t = raw_read_entry();
  t.answer_data_length = uint8_t(2 * count);
  t.answer_frame_length = uint8_t(2 * count + 5);
  // A device that refuses the registers refuses them again: its exception ends the tries.
  run_export(address, t, 4, 0, ok, try_rule::until_answer);
  if (buffer && highest >= 0) {
    // Only what the caller's array holds is cleared and filled.
    const size_t capacity = size_t(highest) + 1;
    std::memset(buffer, 0, std::min(capacity, kHoldingCopyLimit));
    std::memcpy(buffer, bufs.answer.data(), std::min({size_t(2) * count, capacity, kHoldingCopyLimit}));
  }
}

void mb_write_holding_regs(uint8_t address, uint16_t start, uint16_t count, const uint8_t* data, int32_t highest,
                           uint16_t* echoed_start, uint16_t* echoed_count, uint8_t* ok) {
  const export_scope whole_export;
  set_ok(ok, 0);
  if (count > kMaxWriteRegisters) {
    // More registers than one frame can carry: nothing is sent.
    finish_export(ok, 0);
    return;
  }
  request_template t = raw_write_entry();
  t.write_length = uint8_t(2 * count + 5);
  t.request_frame_length = uint8_t(2 * count + 9);
  uint8_t* d = begin_write(t);
  store_be16(d, start);
  store_be16(d + 2, count);
  d[4] = uint8_t(2 * count);
  // Bytes past the caller's array go out as zeros.
  const size_t given = (data && highest >= 0) ? size_t(highest) + 1 : 0;
  if (given) std::memcpy(d + 5, data, std::min<size_t>(size_t(2) * count, given));
  run_export(address, t, 4, 50, ok, try_rule::until_answer);
  const auto& answer = request_buffers::instance().answer;
  if (echoed_start) *echoed_start = load_be16(answer.data());
  if (echoed_count) *echoed_count = load_be16(answer.data() + 2);
}

}  // extern "C"
