// The live data's and the map items' records on their way out of the program: the UDP
// position server's book keeps each address's last position and IMU sample, and the hub
// of the main stream's slot (0) sends them on once the outputs exist. Calls come on the
// GUI thread, where the outputs also end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "base/device_helpers/raw_distances.h"
#include "live/live_links.h"
#include "live/outputs/output_hub.h"
#include "live/outputs/udp_server_book.h"

namespace vz {

class live_outputs_on_output_hub final : public live_outputs {
 public:
  // hub: the outputs' hub, or nullptr while the outputs are not made (or have ended).
  live_outputs_on_output_hub(udp_server_book& book, std::function<output_hub*()> hub)
      : book_(book), hub_(std::move(hub)) {}

  void output_stream_packet(const uint8_t* payload, int32_t length) override;
  void output_rovik_position(const rovik_output& p) override;
  void output_imu(const imu_output& s) override;
  void output_telemetry(int32_t address, int32_t supply_mv, int32_t rssi_dbm) override;
  void output_raw_distances(const raw_distances& r) override;
  // A mobile beacon's distances gathered from one coordinates pack, to the hub's slot.
  void output_collected_distances(const raw_distances_entry& e, int slot);

  // The map items' positions. status: the item's status word (2 the position is hidden,
  // 4 a bad position); angle_bits: the float angle's bits.
  void map_rovik_position(int32_t address, float x, float y, float z, uint32_t status, uint32_t angle_bits);
  void map_quality(uint16_t word);
  void map_beacon_position(int32_t address, float x, float y, float z, uint32_t status);
  // A user payload record: length bytes from start of an area of capacity bytes; one that
  // does not lie inside the area is not sent.
  void user_payload(uint8_t address, const uint8_t* area, int capacity, int start, int length);

 private:
  udp_server_book& book_;
  std::function<output_hub*()> hub_;
};

// The map item's status word as the outputs' flags. Positions leave in millimetres, which
// lose nothing of what the map holds.
position_flags map_position_flags(uint32_t status);

// An output that stops delivering, and its recovery, told where the operator looks (the
// map window's messages) and kept in the events log.
void post_output_notice(const std::string& text, bool failure);

}  // namespace vz
