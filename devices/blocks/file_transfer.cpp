// Device files: a byte array cut into numbered parts for a write, and the received
// parts of a read taken in order, with a cap on the parts a file id may have so that a
// device reporting a wild part count cannot keep the link (and the memory) forever.
#include <algorithm>
#include <cstring>

#include "devices/blocks/network_blocks.h"
#include "devices/blocks/network_gates.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/requests/command_requests.h"

namespace vz {

using namespace netgate;

namespace {

constexpr uint16_t kByteArrayFile = 4;
constexpr uint16_t kImuFusionLog = 135;
constexpr int kProgressSeconds = 5;
constexpr uint32_t kProgressColour = 0xFF0000;  // 0x00BBGGRR

class imu_fusion_log_stand_in final : public imu_fusion_log_viewer, public stand_in {
 public:
  imu_fusion_log_stand_in() : stand_in("devices -> IMU fusion log window") {}
  void imu_fusion_log_show(int32_t, const std::vector<filet_item>&) override {}
};

}  // namespace

std::vector<filet_item> device_file_parts(uint16_t file_kind, const std::vector<uint8_t>& data) {
  std::vector<filet_item> parts;
  for (size_t at = 0; at < data.size(); at += kFilePartBytes) {
    filet_item part{};
    part.file_code = file_kind;
    part.part = uint16_t(parts.size());
    part.length = uint8_t(std::min(kFilePartBytes, data.size() - at));
    part.header[0] = file_kind == kByteArrayFile ? 1 : 0;
    std::memcpy(part.data, data.data() + at, part.length);
    parts.push_back(part);
  }
  for (filet_item& part : parts) part.parts = uint16_t(parts.size());
  return parts;
}

bool write_device_bytes(trobot_vodudoduz_parameters& d, const std::vector<uint8_t>& data) {
  if (!link_ready() || data.empty()) return false;
  auto& write = d.request<trobot_async_filet_write>();
  if (write.is_queued()) return false;
  write.parts = device_file_parts(kByteArrayFile, data);
  // Only the final part is marked as the last one.
  return write.start(kByteArrayFile, 0);
}

int max_file_parts(uint16_t file_id) {
  switch (file_id) {
    case 128:  // map of a mobile beacon
      return 1024;
    case 129:  // handover log
    case 135:  // IMU fusion log
    case 136:  // accumulated log
      return 8192;
    case 130:  // absolute calibration file
    case 133:  // settings dump
      return 512;
    default:
      return 256;
  }
}

bool take_file_part(device_file_store& store, const filet_item& part, int index, int reported_parts) {
  if (index != store.parts_taken || part.part != uint16_t(index)) return false;
  if (reported_parts <= 0 || reported_parts > max_file_parts(store.file_id) || index >= reported_parts) return false;
  if (part.length > sizeof part.data) return false;
  store.bytes.insert(store.bytes.end(), part.data, part.data + part.length);
  ++store.parts_taken;
  return true;
}

bool read_device_file(trobot_vodudoduz_parameters& d, uint16_t file_id) {
  if (!link_ready()) return false;
  auto& read = d.request<trobot_async_filet_read>();
  if (read.is_queued()) return false;
  return read.start(file_id, 10, 128);
}

imu_fusion_log_viewer*& imu_fusion_log_link() {
  static imu_fusion_log_viewer* link = &shared_stand_in<imu_fusion_log_stand_in>();
  return link;
}

void device_file_part_read(trobot_vodudoduz_parameters& d, uint16_t file_id, int taken, int reported) {
  if (file_id != kImuFusionLog) return;
  device_links().map_view->info_message("Loading IMU fusion log from n" + std::to_string(d.radio_address) + " " +
                                            std::to_string(taken) + "/" + std::to_string(reported),
                                        kProgressSeconds, kProgressColour);
}

void device_file_read_done(trobot_vodudoduz_parameters& d, uint16_t file_id, const std::vector<filet_item>& parts,
                           int reported, bool ok) {
  if (!ok || file_id != kImuFusionLog) return;
  // A device that reports an empty file still answers the first part's read; that answer
  // is no sample.
  const size_t n = std::min(parts.size(), size_t(std::max(reported, 0)));
  imu_fusion_log_link()->imu_fusion_log_show(d.radio_address, std::vector<filet_item>(parts.begin(), parts.begin() + long(n)));
}

}  // namespace vz
