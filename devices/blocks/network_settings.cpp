#include "devices/blocks/network_settings.h"

#include <algorithm>

#include "base/device_helpers/device_type_helpers.h"
#include "devices/blocks/network_blocks.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/command_requests.h"

namespace vz {

namespace {

constexpr uint8_t kSupermapCommand = 44;
constexpr size_t kCommandPayload = 51;
constexpr uint8_t kSupermapReadTries = 3;
constexpr uint8_t kSupermapReadMode = 128;
constexpr uint8_t kEveryPartLast = 1;
constexpr uint32_t kDoneColour = 0x008000;  // 0x00BBGGRR
constexpr uint32_t kFailedColour = 0x0000FF;
constexpr int kDoneSeconds = 5, kFailedSeconds = 10;
constexpr size_t kEchoByte = 0;  // of the part's header: the file id the device echoes, or 0

bool hubrex_or_tarnex(const trobot_vodudoduz_parameters* d) {
  return d && device_type_is_hubrex_or_tarnex(d->type_code);
}

}  // namespace

supermap_files_link*& supermap_files() {
  static supermap_files_link* link = &shared_stand_in<supermap_files_stand_in>();
  return link;
}

tnetwork_device_settings& trobot_vodudoduz_parameters::ensure_network_settings() {
  if (!network_settings) network_settings = std::make_shared<tnetwork_device_settings>(*this);
  return *network_settings;
}

std::vector<filet_item> supermap_file_parts(uint16_t file_id, const std::vector<uint8_t>& bytes) {
  return device_file_parts(file_id, bytes, kSupermapFilePartBytes, 0);
}

bool join_file_parts(uint16_t file_id, const std::vector<filet_item>& parts, int reported, std::vector<uint8_t>& out) {
  std::vector<uint8_t> bytes;
  const size_t n = std::min(parts.size(), size_t(std::max(reported, 0)));
  for (size_t i = 0; i < n; ++i) {
    const filet_item& p = parts[i];
    if (p.header[kEchoByte] != 0 && p.header[kEchoByte] != uint8_t(file_id)) return false;
    bytes.insert(bytes.end(), p.data, p.data + std::min<size_t>(p.length, sizeof p.data));
  }
  out = std::move(bytes);
  return true;
}

bool tnetwork_device_settings::request_supermap_read() {
  if (device_.request<trobot_async_filet_read>().is_queued()) return true;
  read_maps = true;
  return false;
}

void tnetwork_device_settings::tick() {
  auto& read = device_.request<trobot_async_filet_read>();
  if (!read.is_queued()) {
    for (auto [flag, file] : {std::pair{&read_maps, kSupermapMapsFileId}, std::pair{&read_modems, kSupermapModemsFileId}}) {
      if (!*flag) continue;
      *flag = false;
      read.start(file, kSupermapReadTries, kSupermapReadMode);
      return;
    }
  }
  auto& write = device_.request<trobot_async_filet_write>();
  if (write.is_queued()) return;
  for (auto [flag, file] : {std::pair{&write_maps, kSupermapMapsFileId}, std::pair{&write_modems, kSupermapModemsFileId}}) {
    if (!*flag) continue;
    *flag = false;
    const trobot_vodudoduz_parameters* d0 = device_.owner ? device_.owner->device0() : nullptr;
    if (!hubrex_or_tarnex(d0)) return;
    const std::vector<uint8_t> bytes = supermap_files()->stream(file);
    if (bytes.empty()) return;
    write.parts = supermap_file_parts(file, bytes);
    write.start(file, kEveryPartLast);
    return;
  }
}

void tnetwork_device_settings::on_read_done(uint16_t file_id, const std::vector<filet_item>& parts, int reported,
                                            bool ok) {
  if ((file_id != kSupermapMapsFileId && file_id != kSupermapModemsFileId) || !hubrex_or_tarnex(&device_)) return;
  const bool maps = file_id == kSupermapMapsFileId;
  map_view_link& view = *device_links().map_view;
  if (!ok || !join_file_parts(file_id, parts, reported, received)) {
    lower_all();
    view.left_panel_message(maps ? "hubrex: Super-map file read failed" : "hubrex: hubrexs list read failed",
                            kFailedSeconds, kFailedColour);
    return;
  }
  if (maps) view.info_message("hubrex: Super-map file read completed", kDoneSeconds, kDoneColour);
  supermap_files()->stream_read(file_id, received);
}

bool send_supermap_command(trobot_vodudoduz_parameters& device, uint8_t sub_command, const uint8_t* data,
                           size_t length) {
  if (length > kCommandPayload - 1) return false;
  uint8_t payload[kCommandPayload] = {sub_command};
  if (data && length) std::copy(data, data + length, payload + 1);
  return send_misc_command(device, kSupermapCommand, payload, sizeof payload, 0);
}

}  // namespace vz
