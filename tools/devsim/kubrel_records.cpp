/*
 * Builds robot records as bytes, wraps them as user payloads queued at the modem, and files status
 * pages with the robot's registers. The record builders are independent of the sending, which
 * takes the bytes as they are.
 */
#include "tools/devsim/kubrel_records.h"

#include <chrono>

#include "tools/devsim/map_registers.h"
#include "tools/devsim/sim_device.h"
#include "wire/crc16.h"

namespace devsim {

std::vector<uint8_t> robot_record(uint16_t code, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> r{uint8_t(code), uint8_t(code >> 8)};
  r.insert(r.end(), body.begin(), body.end());
  return r;
}

std::vector<uint8_t> checked_robot_record(uint16_t code, const std::vector<uint8_t>& body) {
  // The length counts itself and the two CRC bytes: a 4-byte body gives 7, in a record of 9 bytes.
  // Bodies up to 252 bytes fit the length byte.
  std::vector<uint8_t> r{uint8_t(code), uint8_t(code >> 8), uint8_t(body.size() + 3)};
  r.insert(r.end(), body.begin(), body.end());
  const uint16_t crc = tessaro::crc16(r.data(), r.size());
  r.push_back(uint8_t(crc));
  r.push_back(uint8_t(crc >> 8));
  return r;
}

void send_robot_record(map_registers& modem_maps, uint8_t modem_address, uint8_t robot_address,
                       const std::vector<uint8_t>& record) {
  const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
  modem_maps.queue_user_payload(modem_address, map_registers::payload_answer(robot_address, record, stamp, false));
}

void keep_status_page(sim_device& robot, const std::array<uint8_t, 34>& page) {
  // The page number becomes the key, and only the 32 bytes from byte 2 on are handed over.
  robot.registers().set_status_page(page[0], std::vector<uint8_t>(page.begin() + 2, page.end()));
}

}  // namespace devsim
