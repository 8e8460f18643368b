// The map view's coordinates packs as they leave the map: the positions of the link go on
// to the data outputs, and the pack's user payload area to the robots' payload records. The
// outputs are looked up at every call: the program makes them after the links.
#pragma once

#include <cstdint>

#include "live/links/live_outputs_on_output_hub.h"
#include "map/view/map_view_links.h"
#include "robots/payload/payload_area.h"

namespace vz {

class map_position_outputs_on_live_outputs final : public map_position_outputs {
 public:
  explicit map_position_outputs_on_live_outputs(live_outputs_on_output_hub& (*outputs)()) : outputs_(outputs) {}
  void rovik_position(int32_t address, float x, float y, float z, uint32_t status, uint32_t angle) override {
    outputs_().map_rovik_position(address, x, y, z, status, angle);
  }
  void quality(uint16_t word) override { outputs_().map_quality(word); }
  void beacon_position(int32_t address, float x, float y, float z, uint32_t status) override {
    outputs_().map_beacon_position(address, x, y, z, status);
  }
  void user_payload(const uint8_t* data, int32_t length) override {
    handle_user_payload_area(data, kPayloadAreaCapacity, length);
  }

 private:
  live_outputs_on_output_hub& (*outputs_)();
};

}  // namespace vz
