/*
 * Reads and writes a 96-byte parameter image as two 48-byte blocks over a unit's own port,
 * blocking the caller. Each block transfer goes through on_unit_port, which waits out the spacing,
 * pauses the stream reader and selects the port just before the exchange. Whether the second block
 * was obtained is kept in one program-wide state: a read sets it and a later write obeys it, so a
 * read has to come before a write that should cover both blocks. The checked write chains the two
 * and compares the result.
 */
#include "diagnostics/imu/rhu_exchange.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "base/queue/async_queue_hold.h"
#include "devices/links/device_links.h"
#include "diagnostics/imu/imu_links.h"
#include "tessaro.h"

namespace vz {

namespace {

constexpr uint8_t kAddressOnPort = 255;
constexpr uint16_t kFirstBlock = 0x1120;
constexpr uint16_t kSecondBlock = 0x1122;
constexpr size_t kBlock = 48;
constexpr double kSpacing = 0.8;        // seconds between exchanges at least
constexpr float kPauseTenths = 5;       // the stream reader's pause per exchange
constexpr int32_t kSecondBlockTries = 3;
constexpr int32_t kRetryPauseMs = 80;


// Pause, make the unit's port the port of the next exchange only, then the exchange.
template <class F>
bool on_unit_port(const std::string& port, F exchange) {
  // The order matters: the pause also enforces the spacing, and the port selection holds for one
  // exchange, so nothing may be exchanged between the selection and exchange().
  rhu_pause_stream(port);
  // The zero fill and the 15-character limit keep a terminating zero; a longer port name is cut
  // just as rhu_pause_stream cuts it.
  std::array<uint8_t, 16> name{};
  std::memcpy(name.data(), port.data(), std::min(port.size(), name.size() - 1));
  device_links().port->select_port_single_exchange(name);
  return exchange();
}

bool read_one(const std::string& port, uint16_t reg, uint8_t* into) {
  return on_unit_port(port, [&] { return kv_param_block_read(kAddressOnPort, reg, 0, into) == 1; });
}

bool write_one(const std::string& port, uint16_t reg, const uint8_t* from) {
  return on_unit_port(port, [&] { return kv_param_block_write(kAddressOnPort, reg, 0, from) == 1; });
}

}  // namespace

double steady_rhu_pacing::now_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void steady_rhu_pacing::sleep_ms(int32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Returns the pointer by reference so that a caller can assign another clock. The plugged object
// is not owned here and must outlive its use.
rhu_pacing_link*& rhu_pacing() {
  static steady_rhu_pacing steady;
  static rhu_pacing_link* plugged = &steady;
  return plugged;
}

rhu_exchange_state& rhu_exchange() {
  static rhu_exchange_state state;
  return state;
}

void rhu_pause_stream(const std::string& port) {
  rhu_exchange_state& s = rhu_exchange();
  // With 0.3 s passed since the last pause, 0.5 s remain and 500 ms are slept. The initial -1e9
  // gives a negative rest, so the first exchange doesn't wait. A rest above 0.8 means the clock
  // went backwards, as after plugging another one, and is ignored rather than slept.
  const double remaining = kSpacing - (rhu_pacing()->now_seconds() - s.last_stream_pause);
  if (remaining > 0 && remaining <= kSpacing) rhu_pacing()->sleep_ms(int32_t(std::lround(remaining * 1000)));
  device_links().port->pause_stream_reader(port.substr(0, 15), kPauseTenths);
  s.last_stream_pause = rhu_pacing()->now_seconds();
}

bool read_rhu_pp_blocks(const std::string& port, uint8_t image[96]) {
  // The fill with 255 comes before the queue check, so even a refused read overwrites the caller's
  // image.
  std::memset(image, 255, 96);
  const async_queue_hold hold;  // nothing is exchanged when the queue is held already
  if (!hold.held()) return false;
  rhu_exchange_state& s = rhu_exchange();
  if (!read_one(port, kFirstBlock, image)) {
    // Clearing the flag keeps a later write from sending the 255 filler as the second block.
    s.block_1122_read = false;
    return false;
  }
  s.block_1122_read = false;
  s.block_1122_tries = 0;
  while (!s.block_1122_read && s.block_1122_tries < kSecondBlockTries) {
    // Counting before the try lets the first one go without the extra pause; the counter ends
    // between 1 and 3.
    if (++s.block_1122_tries > 1) rhu_pacing()->sleep_ms(kRetryPauseMs);
    s.block_1122_read = read_one(port, kSecondBlock, image + kBlock);
  }
  // A failed read leaves its buffer written: the bytes go back to "not read".
  if (!s.block_1122_read) std::memset(image + kBlock, 255, kBlock);
  return true;
}

bool write_rhu_pp_blocks(const std::string& port, const uint8_t image[96]) {
  const async_queue_hold hold;  // nothing is exchanged when the queue is held already
  if (!hold.held()) return false;
  if (!write_one(port, kFirstBlock, image)) return false;
  return !rhu_exchange().block_1122_read || write_one(port, kSecondBlock, image + kBlock);
}

rhu_write_result write_rhu_pp_blocks_checked(const std::string& port, uint8_t image[96], std::string& message) {
  message.clear();
  // The write and the read-back take the queue hold separately, so a caller that already holds the
  // queue gets not_confirmed.
  if (!write_rhu_pp_blocks(port, image)) {
    message = "the 0x1120/0x1122 write was not confirmed by the RHU";
    return rhu_write_result::not_confirmed;
  }
  uint8_t back[96];
  if (!read_rhu_pp_blocks(port, back)) {
    message = "the RHU did not answer the read-back";
    return rhu_write_result::not_confirmed;
  }
  // Without a second block in the read-back, its 48 bytes are filler and are left out of the
  // comparison.
  const size_t compared = rhu_exchange().block_1122_read ? 96 : kBlock;
  rhu_write_result result = rhu_write_result::confirmed;
  for (size_t i = 0; i < compared; ++i) {
    if (back[i] == image[i]) continue;
    message = "read-back differs at byte " + std::to_string(i) + ": wrote " + std::to_string(image[i]) +
              ", RHU holds " + std::to_string(back[i]);
    result = rhu_write_result::read_back_differs;
    break;
  }
  std::memcpy(image, back, 96);
  return result;
}

bool write_rhu_pp_blocks_with_readback(const std::string& port, uint8_t image[96], std::string& message) {
  return write_rhu_pp_blocks_checked(port, image, message) == rhu_write_result::confirmed;
}

bool rhu_exchange_rows::read_block(const std::string& port, uint8_t block[96]) {
  return read_rhu_pp_blocks(port, block);
}

rhu_write_result rhu_exchange_rows::write_block(const std::string& port, uint8_t block[96], std::string& message) {
  return write_rhu_pp_blocks_checked(port, block, message);
}

bool rhu_exchange_rows::second_block_read() const { return rhu_exchange().block_1122_read; }

}  // namespace vz
