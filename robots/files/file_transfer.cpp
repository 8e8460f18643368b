/*
 * Queues a file's write or read on the device record's own request objects, refusing while an
 * earlier one is queued. A true result means only that the transfer was queued, not that it
 * finished.
 */
#include "robots/files/file_transfer.h"

#include "devices/records/device_record.h"
#include "devices/requests/command_requests.h"

namespace vz {

namespace {
constexpr uint8_t kWriteEveryItem = 1;
constexpr uint8_t kItemTries = 3;
constexpr uint8_t kReadSecond = 128;
}  // namespace

bool start_file_write(trobot_vodudoduz_parameters& device, const tdevice_file& file, std::string& error) {
  auto& write = device.request<trobot_async_filet_write>();
  if (write.is_queued()) {
    error = "file " + std::to_string(file.id) + ": the device's file write is busy";
    return false;
  }
  std::vector<filet_item> items;
  if (!file.write_items(items, error)) return false;
  // Replaced only after the busy check and a successful build, so a refused file leaves the
  // request's earlier parts alone.
  write.parts = std::move(items);
  if (!write.start(file.id, kWriteEveryItem)) {
    error = "file " + std::to_string(file.id) + ": the write could not be queued";
    return false;
  }
  return true;
}

bool start_file_read(trobot_vodudoduz_parameters& device, device_file_id id) {
  auto& read = device.request<trobot_async_filet_read>();
  if (read.is_queued()) return false;
  return read.start(id, kItemTries, kReadSecond);
}

}  // namespace vz
