/*
 * Finds the record that holds the settings rows, packs those rows into a staged file and hands it
 * to the file writer. The handler's own copy of the file takes the staged lines and sum only once
 * the write has started.
 */
#include "robots/settings/settings_transfer.h"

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
  // The carried robot counts only when it has rows itself, so a caller may dereference the rows of
  // a non-null result.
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
  // A write that can't start returns before the handler's file is touched, which keeps its earlier
  // lines and sum; the mode rows have been updated by then.
  if (!start_file_write(device, staged, error)) return false;
  tdevice_file* file = handler->files.find(id);
  if (!file) file = &handler->files.add(id);
  file->lines = std::move(staged.lines);
  file->sum = staged.sum;
  return true;
}

}  // namespace vz
