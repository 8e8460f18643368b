// The modem's router registers: the routed-device blocks, whose length the request's
// byte 5 chooses, the device list served in pages, and the submap commands: adding a
// submap sets its bit in the existence mask of the masks block, deleting one clears it,
// so that the next mask read shows the change.
#pragma once

#include <array>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "tools/devsim/register_behaviour.h"

namespace devsim {

class sim_network;

class router_registers : public register_behaviour {
 public:
  // Seven bytes of one device of the list (the long form; the short form sends the
  // first four).
  using list_entry = std::array<uint8_t, 7>;

  explicit router_registers(sim_network& net);

  // The list the modem reports; until set, one entry per device of the network:
  // address, firmware major, minor, type code (bits 0-5), build, hardware code, flags
  // (bit 0 initialised, bit 1 lost: the device stopped answering, bits 3-7 the variant).
  void set_routed_devices(std::vector<list_entry> entries);
  // Gives a device its location block in a submap, as if the program had written it.
  void locate(sim_device& dev, uint8_t submap, std::vector<uint8_t> block);

  std::optional<std::vector<uint8_t>> read(sim_device& dev, const request_info& rq) override;
  // A device keeps its location block once per submap (byte 12 of the block).
  std::optional<write_outcome> write(sim_device& dev, const request_info& rq) override;

 private:
  static void submap_command(sim_device& dev, uint8_t command, uint8_t number);
  std::vector<list_entry> entries() const;
  std::vector<uint8_t> list_page(size_t page, size_t per_page, size_t entry_bytes, size_t length) const;

  sim_network& net_;
  mutable std::mutex lock_;
  std::optional<std::vector<list_entry>> entries_;
  std::set<std::pair<uint8_t, uint8_t>> located_;  // device address, submap
};

}  // namespace devsim
