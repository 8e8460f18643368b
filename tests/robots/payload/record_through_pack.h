// A device's payload record as it travels in the running program: the modem queues it, the
// workstation's next read of the position pack (with its payload area) brings it back, and
// the area goes to the records' handlers as the map view hands it on.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "robots/payload/payload_area.h"
#include "support/sim_port.h"
#include "tessaro.h"
#include "tools/devsim/map_registers.h"
#include "tools/devsim/q58_robot.h"

namespace testsupport {

inline void record_through_pack(sim_port& sim, uint8_t address, const std::vector<uint8_t>& record) {
  constexpr uint8_t kPackWithPayload = 4;
  devsim::send_robot_record(*sim.net.behaviour<devsim::map_registers>(), address, record);
  devices_coordinates_pack pack{};
  uint8_t ok = 0;
  mb_read_devices_coordinates_pack_ext(255, kPackWithPayload, &pack, &ok);
  ASSERT_EQ(ok, 1);
  ASSERT_GT(pack.payload_length, 0);
  vz::handle_user_payload_area(pack.payload, vz::kPayloadAreaCapacity, pack.payload_length);
}

}  // namespace testsupport
