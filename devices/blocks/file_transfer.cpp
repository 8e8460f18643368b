// Device files: a byte array cut into numbered parts for a write, and the received
// parts of a read taken in order, with a cap on the parts a file id may have so that a
// device reporting a wild part count cannot keep the link (and the memory) forever.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "devices/blocks/network_blocks.h"
#include "devices/blocks/network_gates.h"
#include "devices/blocks/network_settings.h"
#include "base/device_helpers/device_type_helpers.h"
#include "base/util/file_stamps.h"
#include "base/util/program_folder.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/requests/command_requests.h"

namespace vz {

using namespace netgate;

namespace {

constexpr uint16_t kByteArrayFile = 4;
constexpr uint16_t kMobileMap = 128;
constexpr uint16_t kCalibrationFile = 130;
// The calibration content: format and count bytes, then at most ten pairs of 16 bytes.
constexpr size_t kCalibrationBytesMax = 2 + 16 * 10;
constexpr uint16_t kHandoverLog = 129;
constexpr uint16_t kSettingsDump = 133;
constexpr uint16_t kImuFusionLog = 135;
constexpr uint16_t kAccumulatedLog = 136;
constexpr int kProgressSeconds = 5;
constexpr uint32_t kProgressColour = 0xFF0000;  // 0x00BBGGRR
constexpr uint32_t kFailureColour = 0x0000FF;

// What a file read says while it runs, by file id; nullptr for ids that say nothing.
const char* progress_text(uint16_t file_id) {
  switch (file_id) {
    case kMobileMap: return "Loading map from n";
    case kHandoverLog: return "Loading handover log from n";
    case kSettingsDump: return "Loading settings from n";
    case kImuFusionLog: return "Loading IMU fusion log from n";
    case kAccumulatedLog: return "Loading accumulated log from n";
    default: return nullptr;
  }
}

// What a finished upload says, by file id: the success and failure texts and whether the
// target ("modem" or "n" + address) follows them. Files with windows of their own (the
// super-map, the byte arrays, robot files), the Wi-Fi and UDP files (the network settings
// tell theirs) and the files that are read say nothing here.
struct upload_texts {
  const char* done;
  const char* failed;
  bool with_target;
};
bool upload_texts_of(uint16_t file_id, upload_texts& t) {
  switch (file_id) {
    case 0: case 1: case 3: case 4: case 5: case 9:
    case kMobileMap: case kHandoverLog: case kSettingsDump: case kImuFusionLog: case kAccumulatedLog:
      return false;
    case 6: t = {"Roviks list uploaded successfully", "Roviks list uploading failed", false}; return true;
    case 10: t = {"Gates config file uploaded successfully", "Gates config file uploading failed", false}; return true;
    case 130:
      t = {"Absolute calibration file successfully loaded to ", "Failed to load absolute calibration file to ", true};
      return true;
    case 132: t = {" Log file successfully loaded to ", "Failed to load log file to ", true}; return true;
    case 134:
      t = {"Simulation log file successfully loaded to ", "Failed to load simulation log file to ", true};
      return true;
    default: t = {"Config file successfully loaded to ", "Failed to load config file to ", true}; return true;
  }
}

std::string target_text(const trobot_vodudoduz_parameters& d) {
  return ::device_type_is_modem(d.type_code) ? "modem" : "n" + std::to_string(d.radio_address);
}

// One part as a text line: decimal bytes for a map, two hexadecimal digits otherwise.
std::string part_line(const filet_item& part, bool hex) {
  std::string line;
  const size_t n = std::min<size_t>(part.length, sizeof part.data);
  for (size_t i = 0; i < n; ++i) {
    char cell[4];
    std::snprintf(cell, sizeof cell, hex ? "%02X" : "%u", unsigned(part.data[i]));
    if (i) line += ' ';
    line += cell;
  }
  return line;
}

class imu_fusion_log_stand_in final : public imu_fusion_log_viewer, public stand_in {
 public:
  imu_fusion_log_stand_in() : stand_in("devices -> IMU fusion log window") {}
  void imu_fusion_log_show(int32_t, const std::vector<filet_item>&) override {}
};

}  // namespace

std::vector<filet_item> device_file_parts(uint16_t file_kind, const std::vector<uint8_t>& data) {
  return device_file_parts(file_kind, data, kFilePartBytes, file_kind == kByteArrayFile ? 1 : 0);
}

std::vector<filet_item> device_file_parts(uint16_t file_kind, const std::vector<uint8_t>& data, size_t part_bytes,
                                          uint8_t flag) {
  std::vector<filet_item> parts;
  part_bytes = std::clamp<size_t>(part_bytes, 1, sizeof(filet_item::data));
  for (size_t at = 0; at < data.size(); at += part_bytes) {
    filet_item part{};
    part.file_code = file_kind;
    part.part = uint16_t(parts.size());
    part.length = uint8_t(std::min(part_bytes, data.size() - at));
    part.header[0] = flag;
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
    case 4:  // the super-map's maps and modems streams: 255 full submaps fit
    case 5:
      return 4096;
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

std::string device_file_text_name(const trobot_vodudoduz_parameters& d, uint16_t file_id) {
  switch (file_id) {
    case kMobileMap: return program_file("read_map.txt");
    case kHandoverLog: return program_file("read_handover_log.txt");
    case kSettingsDump: return program_file(file_stamp_seconds() + "_" + cpu_text(d) + "_settings_dump.txt");
    default: return {};
  }
}

void device_file_part_read(trobot_vodudoduz_parameters& d, uint16_t file_id, const filet_item& part, int taken,
                           int reported) {
  if (const char* text = progress_text(file_id))
    device_links().map_view->info_message(text + std::to_string(d.radio_address) + " " + std::to_string(taken) +
                                              "/" + std::to_string(reported),
                                          kProgressSeconds, kProgressColour);
  if (file_id != kMobileMap && file_id != kHandoverLog && file_id != kSettingsDump) return;
  const bool first = taken == 1;
  std::string& name = d.settings_dump_file;
  const std::string file = file_id != kSettingsDump ? device_file_text_name(d, file_id)
                           : first || name.empty() ? (name = device_file_text_name(d, file_id))
                                                   : name;
  std::ofstream out(file, first ? std::ios::trunc : std::ios::app);
  out << part_line(part, file_id == kSettingsDump) << '\n';
}

void device_file_write_done(trobot_vodudoduz_parameters& d, uint16_t file_id, bool ok) {
  if (d.network_settings) d.network_settings->on_write_done(file_id, ok);
  device_links().payloads->file_written(d, file_id, ok);
  if (file_id == kCalibrationFile) {
    // The pair count is the second byte of the content.
    const auto* write = d.find_request<trobot_async_filet_write>();
    const bool counted = write && !write->parts.empty() && write->parts.front().length >= 2;
    device_links().map_data->calibration_file_written(ok, counted ? write->parts.front().data[1] : 0);
  }
  upload_texts t;
  if (!upload_texts_of(file_id, t)) return;
  const std::string text = std::string(ok ? t.done : t.failed) + (t.with_target ? target_text(d) : "");
  if (ok) {
    device_links().map_view->info_message(text, kProgressSeconds, kProgressColour);
  } else {
    device_links().map_view->left_panel_message(text, kProgressSeconds, kFailureColour);
  }
}

void device_file_read_done(trobot_vodudoduz_parameters& d, uint16_t file_id, const std::vector<filet_item>& parts,
                           int reported, bool ok) {
  if (d.network_settings) d.network_settings->on_read_done(file_id, parts, reported, ok);
  device_links().payloads->file_read_done(d, file_id, parts, reported, ok);
  if (file_id == kCalibrationFile && ok) {
    std::vector<uint8_t> content;
    for (const filet_item& part : parts) {
      const size_t n = std::min<size_t>({part.length, sizeof part.data, kCalibrationBytesMax - content.size()});
      content.insert(content.end(), part.data, part.data + n);
      if (content.size() >= kCalibrationBytesMax) break;
    }
    device_links().map_data->calibration_file_read(d.radio_address, content);
    return;
  }
  if (file_id == kSettingsDump) {
    if (ok && !d.settings_dump_file.empty()) {
      device_links().map_view->info_message(
          "Settings dump file loaded: " + std::filesystem::path(d.settings_dump_file).filename().string(),
          kProgressSeconds, kProgressColour);
    } else {
      device_links().map_view->left_panel_message("Failed to load settings dump from " + target_text(d),
                                                  kProgressSeconds, kFailureColour);
    }
    d.settings_dump_file.clear();
    return;
  }
  if (!ok || file_id != kImuFusionLog) return;
  // A device that reports an empty file still answers the first part's read; that answer
  // is no sample.
  const size_t n = std::min(parts.size(), size_t(std::max(reported, 0)));
  imu_fusion_log_link()->imu_fusion_log_show(d.radio_address, std::vector<filet_item>(parts.begin(), parts.begin() + long(n)));
}

}  // namespace vz
