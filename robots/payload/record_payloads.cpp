#include "robots/payload/record_payloads.h"

#include "devices/records/device_record.h"
#include "robots/payload/payload_area.h"
#include "robots/payload/robot_payload_base.h"
#include "robots/payload/user_payload.h"

namespace vz {

void record_payloads::give_plain_payload(trobot_vodudoduz_parameters& device) {
  device.user_payload = make_user_payload(payload_class::plain);
}

// The handler is held for the call: what it does may replace the record's handler.
void record_payloads::file_read_done(trobot_vodudoduz_parameters& device, uint16_t file_id,
                                     const std::vector<filet_item>& items, int reported, bool ok) {
  if (std::shared_ptr<tuser_payload> handler = device.user_payload)
    handler->on_file_read_done(device, file_id, items, reported, ok);
}

void record_payloads::file_written(trobot_vodudoduz_parameters& device, uint16_t file_id, bool ok) {
  if (std::shared_ptr<tuser_payload> handler = device.user_payload) handler->on_file_written(device, file_id, ok);
}

void record_payloads::device_selected(const trobot_vodudoduz_parameters* device) {
  payload_monitor().show_address(device ? uint8_t(device->radio_address) : 0);
}

void record_payloads::robot_turn(trobot_vodudoduz_parameters_robot& robot) { robot_polling_turn(robot); }

void record_payloads::robot_reset(trobot_vodudoduz_parameters_robot& robot) { robot_files_reset(robot); }

// A plain handler has nothing of its own to lay over the tree; a robot model's handler
// sets its rows and supply limits again.
void record_payloads::rebind_payload(trobot_vodudoduz_parameters& device) {
  if (std::shared_ptr<tuser_payload> handler = device.user_payload; handler && handler->kind() != payload_class::plain)
    handler->configure_device_rows(device);
}

}  // namespace vz
