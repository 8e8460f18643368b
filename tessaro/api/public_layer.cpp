/*
 * Keeps the last error and the cached identity of the unit on the port, and exports port handling,
 * block access, type queries, flash dumps and firmware writing. Request exports pass their ok byte
 * through kv_result, which sets the last error and returns the byte. The flash dump exports first
 * call kv_modem_identity_read and stop when it returns true. The error is a lone atomic, while the
 * identity is a whole record, so a mutex guards each copy of it.
 */
#include "tessaro/api/public_layer.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>

#include "tessaro/requests/firmware_requests.h"
#include "tessaro/requests/register_access.h"
#include "wire/protocol_constants.h"

namespace tessaro {

namespace {

std::atomic<int32_t> g_last_error{kKvOk};
std::mutex g_identity_lock;
versions_and_id g_identity{};

// Texts that the opening exports pass on: at most this many characters.
constexpr size_t kOpenNameLimit = 101;

// Copies at most 101 characters, and strnlen does not look further for a terminator. Null becomes
// an empty string, which the callers turn into a failed open.
std::string bounded_text(const char* text) {
  if (!text) return {};
  return std::string(text, strnlen(text, kOpenNameLimit));
}

uint8_t with_open_error(uint8_t opened) {
  kv_set_last_error(opened ? kKvOk : kKvPortOpenFailed);
  return opened;
}

}  // namespace

void public_layer_init() {
  g_last_error = kKvOk;
  std::lock_guard<std::mutex> g(g_identity_lock);
  g_identity = versions_and_id{};
}

int32_t kv_last_error() { return g_last_error.load(); }
void kv_set_last_error(int32_t code) { g_last_error = code; }
void kv_set_request_error(bool failed) { kv_set_last_error(failed ? kKvRequestFailed : kKvOk); }

bool kv_modem_identity_read() {
  versions_and_id id{};
  uint8_t ok = 0;
  for (size_t attempt = 0;; ++attempt) {
    mb_read_versions_and_id(protocol::kAddressOnPort, &id, &ok);
    // Tested before the wait, so no pause follows the last read. Five waits allow six reads, with
    // 225 ms of pauses in total.
    if (ok || attempt == std::size(kIdentityRetryWaitsMs)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(kIdentityRetryWaitsMs[attempt]));
  }
  if (!ok) {
    kv_set_last_error(kKvRequestFailed);
    return true;
  }
  // Locked only now, so that other threads can copy the identity during the retries. A failed read
  // returns earlier and leaves the previous identity in place.
  std::lock_guard<std::mutex> g(g_identity_lock);
  g_identity = id;
  return false;
}

int32_t whole_number(float value) {
  if (std::isnan(value)) return 0;
  // As a float this constant is 2147483648, and the next lower float is 2147483520. Whatever
  // passes both tests therefore fits an int32_t after rounding.
  if (value >= 2147483647.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return int32_t(std::lround(value));
}

versions_and_id kv_modem_identity() {
  std::lock_guard<std::mutex> g(g_identity_lock);
  return g_identity;
}

}  // namespace tessaro

using namespace tessaro;

extern "C" {

uint8_t kv_api_version(int32_t* version) {
  kv_set_last_error(kKvOk);
  if (version) *version = kKvApiVersion;
  return 1;
}

uint8_t kv_get_last_error(int32_t* code) {
  // Reading the code does not clear it, so a second call returns the same one.
  if (code) *code = kv_last_error();
  return 1;
}

uint8_t kv_open_port(void) { return robot_port_open_try(); }

uint8_t kv_open_port_by_name(const char* name) {
  const std::string text = bounded_text(name);
  // An empty name fails without a call to the port layer and sets kKvPortOpenFailed.
  return with_open_error(text.empty() ? 0 : robot_port_open_by_name(text.c_str()));
}

uint8_t kv_open_port_udp(const kv_udp_open_params* params) {
  if (!params) return with_open_error(0);
  const std::string host = bounded_text(params->host);
  return with_open_error(host.empty() ? 0 : robot_port_open_udp(host.c_str(), params->udp_port, params->time_out_ms));
}

uint8_t kv_close_port(void) {
  robot_port_close();
  return 1;
}

uint8_t kv_param_block_read(uint8_t address, uint16_t reg, uint8_t mode_flag, uint8_t* buffer) {
  return kv_result(param_block_read_request(address, reg, mode_flag, buffer));
}

uint8_t kv_param_block_write(uint8_t address, uint16_t reg, uint8_t mode_flag, const uint8_t* data) {
  return kv_result(param_block_write_request(address, reg, mode_flag, data));
}

uint8_t kv_device_is_modem(uint8_t code) { return device_type_is_modem(code); }
uint8_t kv_device_is_beacon(uint8_t code) { return device_type_is_beacon(code); }
uint8_t kv_device_is_rovik(uint8_t code) { return device_type_is_rovik(code); }
uint8_t kv_device_is_robot(uint8_t code) { return device_type_is_robot(code); }

}  // extern "C"

extern "C" {

uint8_t kv_reset_device(uint8_t address) {
  uint8_t ok = 0;
  mb_force_reset(address, &ok);
  return kv_result(ok);
}

uint8_t kv_read_flash_dump(uint32_t offset, uint32_t length, uint8_t* data) {
  if (kv_modem_identity_read()) return 0;
  uint8_t ok = 0;
  // With null data no request is sent and ok stays 0, so kv_result reports a failed request.
  if (data) flash_dump_read_request(protocol::kAddressOnPort, offset, length, data, &ok);
  return kv_result(ok);
}

uint8_t kv_write_flash_dump(uint32_t offset, uint32_t length, const uint8_t* data) {
  if (kv_modem_identity_read()) return 0;
  uint8_t ok = 0;
  if (data) flash_dump_write_request(protocol::kAddressOnPort, offset, length, data, &ok);
  return kv_result(ok);
}

uint8_t kv_write_fw_address(const uint32_t* address) {
  uint8_t ok = 0;
  // Null skips the request and counts as a failure, as in the dump exports.
  if (address) mb_write_flash_adr(protocol::kAddressOnPort, *address, &ok);
  return kv_result(ok);
}

uint8_t kv_write_fw_buffer(const kv_fw_block* block) {
  // An image size above 240 makes the unit echo each block's sum, and the write checks it.
  constexpr uint16_t kImageSize = 600;
  uint8_t ok = 0;
  if (block)
    mb_fw_write_buf32(protocol::kAddressOnPort, kImageSize, int32_t(block->offset), block->data,
                      int32_t(sizeof(block->data)) - 1, &ok);
  return kv_result(ok);
}

uint8_t kv_write_fw_start_update(void) {
  uint8_t ok = 0;
  mb_start_fw_update(protocol::kAddressOnPort, &ok);
  return kv_result(ok);
}

}  // extern "C"
