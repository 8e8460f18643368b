// What a firmware write reads of the live data and the super-map: how long the rovik
// stream has been quiet, whether the device list relays through a member modem, and the
// super-map's hubrex units for their broadcast.
#include "base/util/mono_clock.h"
#include "devices/records/robots_list.h"
#include "firmware/fw_links.h"
#include "live/stream/stream_processor.h"
#include "map/files/supermap.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

class program_fw_surroundings final : public fw_surroundings_link {
 public:
  double seconds_since_rovik_packet() override {
    const double last = last_rovik_packet_time();
    return last > 0 ? mono_now() - last : -1;
  }
  bool relay_mode() override {
    trobots_list* list = robots_list();
    return list && list->retranslator_mode_active();
  }
  std::vector<uint32_t> hubrex_unit_cpu_ids() override {
    std::vector<uint32_t> ids;
    for (const auto& m : current_supermap().modems)
      if (m) ids.push_back(m->cpu_id & 0xFFFFFF);
    return ids;
  }
};

}  // namespace

void wire_firmware_network() {
  static program_fw_surroundings surroundings;
  fw_surroundings() = &surroundings;
}

}  // namespace vz
