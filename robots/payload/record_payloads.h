// The device records' side of the user payload handlers: a new record gets a plain
// handler, the completions of its file transfers reach the handler it holds, and the
// payload monitor follows the selected device.
#pragma once

#include "devices/links/robots_link.h"

namespace vz {

class record_payloads final : public user_payload_link {
 public:
  void give_plain_payload(trobot_vodudoduz_parameters& device) override;
  void file_read_done(trobot_vodudoduz_parameters& device, uint16_t file_id, const std::vector<filet_item>& items,
                      int reported, bool ok) override;
  void file_written(trobot_vodudoduz_parameters& device, uint16_t file_id, bool ok) override;
  void device_selected(const trobot_vodudoduz_parameters* device) override;
  void robot_turn(trobot_vodudoduz_parameters_robot& robot) override;
  void robot_reset(trobot_vodudoduz_parameters_robot& robot) override;
  void rebind_payload(trobot_vodudoduz_parameters& device) override;
};

}  // namespace vz
