#include "robots/settings/settings_transfer.h"

#include "devices/blocks/row_fields.h"
#include "devices/records/device_record.h"
#include "robots/files/file_transfer.h"
#include "robots/payload/user_payload.h"
#include "robots/robot_links.h"
#include "robots/settings/settings_files.h"
#include "robots/settings/settings_rows.h"

namespace vz {

trobot_vodudoduz_parameters* settings_rows_holder(trobot_vodudoduz_parameters& device) {
  if (settings_rows_of(device)) return &device;
  trobot_vodudoduz_parameters* robot = robot_links().devices->robot_of_device(device);
  return robot && settings_rows_of(*robot) ? robot : nullptr;
}

bool write_settings_file(trobot_vodudoduz_parameters& device, device_file_id id, std::string& error) {
  tuser_payload* handler = device.user_payload.get();
  if (!handler || settings_line_length(id, handler->kind()) == 0) {
    error = "file " + std::to_string(id) + ": the device's handler keeps no such settings file";
    return false;
  }
  trobot_vodudoduz_parameters* holder = settings_rows_holder(device);
  if (!holder) {
    error = "file " + std::to_string(id) + ": no settings rows to send";
    return false;
  }
  tdevice_file staged(id);
  if (!fill_settings_file(staged, handler->kind(), *settings_rows_of(*holder), error)) return false;
  // The operator's new modes show their rows once they go out.
  if (id == kFileMotionSettings) handler->update_mode_rows(*holder);
  if (!start_file_write(device, staged, error)) return false;
  tdevice_file* file = handler->files.find(id);
  if (!file) file = &handler->files.add(id);
  file->lines = std::move(staged.lines);
  file->sum = staged.sum;
  return true;
}

void tuser_payload_robot::on_file_read_done(trobot_vodudoduz_parameters& device, uint16_t file_id,
                                            const std::vector<filet_item>& items, int reported, bool ok) {
  last_file_error.clear();
  tuser_payload::on_file_read_done(device, file_id, items, reported, ok);
  if (!last_file_error.empty() || file_id > 0xFF) return;
  const tdevice_file* file = files.find(device_file_id(file_id));
  if (!file || settings_line_length(file->id, kind()) == 0) return;
  trobot_vodudoduz_parameters* holder = settings_rows_holder(device);
  if (!holder) {
    last_file_error = "file " + std::to_string(file_id) + ": no settings rows to take it";
    return;
  }
  std::string error;
  if (!apply_settings_file(*file, kind(), *settings_rows_of(*holder), error)) {
    last_file_error = error;
    return;
  }
  update_mode_rows(*holder);
}

void tuser_payload_robot::on_file_written(trobot_vodudoduz_parameters& device, uint16_t file_id, bool ok) {
  if (!ok || file_id > 0xFF) return;
  tdevice_file* file = files.find(device_file_id(file_id));
  trobot_vodudoduz_parameters* holder = settings_rows_holder(device);
  if (!file || !holder) return;
  file->reset_write();
  for (tvodudoduz_parameter* row : settings_file_rows(file->id, kind(), *settings_rows_of(*holder)))
    rowf::unmodify(row);
}

}  // namespace vz
