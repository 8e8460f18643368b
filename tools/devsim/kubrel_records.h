// What a simulated kubrel or Kubrel-2 robot sends and keeps: its payload records (the type
// code, then the body; the check-summed Kubrel-2 forms carry a length byte and a CRC) handed
// to the modem as queued user payloads, and the pages of its status block.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace devsim {

class map_registers;
class sim_device;

// A record: the 16-bit type code, little-endian, then the body.
std::vector<uint8_t> robot_record(uint16_t code, const std::vector<uint8_t>& body);
// The check-summed form: the code, a length byte L, the body, and the CRC-16/MODBUS (low
// byte first) over everything before it, so that the CRC over the L + 2 bytes from the code
// on gives 0.
std::vector<uint8_t> checked_robot_record(uint16_t code, const std::vector<uint8_t>& body);

// The robot at the address hands the record to the modem, which announces it in its next
// position pack.
void send_robot_record(map_registers& modem_maps, uint8_t modem_address, uint8_t robot_address,
                       const std::vector<uint8_t>& record);

// A 34-byte page of the robot status block (byte 0 the page number) that the robot answers
// to a read of that page; the robot's parameter writes do not change it.
void keep_status_page(sim_device& robot, const std::array<uint8_t, 34>& page);

}  // namespace devsim
