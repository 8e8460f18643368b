// The BER/PER test's device side on the program's device list: device 0's packet size row
// and its writes, the clearing of its counters, the clock and the program folder.
#pragma once

#include "bench/perr_berr/perr_berr.h"

namespace vz {

class trobots_list;
class trobot_vodudoduz_parameters;

class perr_berr_list_devices : public perr_berr_devices {
 public:
  explicit perr_berr_list_devices(trobots_list* list = nullptr) : list_(list) {}
  bool list_exists() override;
  bool device0_active() override;
  bool device0_modem() override;
  bool device0_tarnex() override;
  int32_t packet_size_row() override;
  bool packet_size_write_pending() override;
  void write_packet_size(int32_t size) override;
  void write_router_block() override;
  void clear_counters() override;
  double now() override;
  std::string program_file(const std::string& name) override;

 private:
  trobots_list* list() const;
  trobot_vodudoduz_parameters* device0() const;
  trobots_list* list_;
};

}  // namespace vz
