// Arbitrary lines as a robot's settings files (motion settings and range-sensor alarms)
// read back from the robot by each robot model's handler: the lines go into the file's
// items as the device would hand them over, with their checksum, and the handler takes the
// read into the file and its settings rows. Whatever the lines: nothing reads past them,
// and a file the handler refuses changes no row.
//
// Input: byte 0 (bits 0-1 the model: kubrel, q58, Kubrel-2; bit 2 the range-sensor alarms
// file, else the motion settings; bit 3 spoils the item byte that byte 1 picks; bit 4 adds
// a second line, the first half of the first), byte 1, then the file's line.
// VZ_FUZZ_WRITE_SEEDS=FOLDER writes the seeds into FOLDER and ends.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/strings/string_table.h"
#include "devices/records/device_record.h"
#include "robots/files/device_files.h"
#include "robots/payload/user_payload.h"
#include "robots/settings/settings_files.h"
#include "robots/settings/settings_rows.h"
#include "tests/fuzz/scratch_folder.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

constexpr vz::payload_class kModels[] = {vz::payload_class::kubrel, vz::payload_class::q58,
                                         vz::payload_class::kubrel2, vz::payload_class::kubrel};

// The line the rows give for the file, or empty when the model keeps no such file.
std::vector<uint8_t> rows_line(vz::device_file_id id, vz::payload_class model, vz::trobot_vodudoduz_parameters& r) {
  std::vector<uint8_t> line;
  std::string error;
  if (vz::settings_line_length(id, model) == 0 ||
      !vz::encode_settings_line(id, model, *vz::settings_rows_of(r), line, error))
    line.clear();
  return line;
}

// Seeds: for each model and file, the line its default rows give, the line a byte short,
// and the line with a spoiled item byte.
void write_seeds(const std::string& folder) {
  for (uint8_t m = 0; m < 3; ++m)
    for (uint8_t file : {uint8_t(0), uint8_t(4)}) {
      const vz::device_file_id id = file ? vz::kFileRangeAlarms : vz::kFileMotionSettings;
      auto robot = std::make_unique<vz::trobot_vodudoduz_parameters_robot>(3);
      std::shared_ptr<vz::tuser_payload> handler = vz::make_user_payload(kModels[m]);
      handler->configure_device_rows(*robot);
      const std::vector<uint8_t> line = rows_line(id, kModels[m], *robot);
      if (line.empty()) continue;
      const std::string name = folder + "/model" + std::to_string(m) + "_file" + std::to_string(id);
      auto put = [](const std::string& path, const std::vector<uint8_t>& bytes) {
        fuzzsupport::write_file(path, bytes.data(), bytes.size());
      };
      std::vector<uint8_t> whole = {uint8_t(m | file), 0};
      whole.insert(whole.end(), line.begin(), line.end());
      put(name, whole);
      put(name + "_short", std::vector<uint8_t>(whole.begin(), whole.end() - 1));
      whole[0] |= 8;
      whole[1] = 20;
      put(name + "_spoiled", whole);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vz::build_string_table();
  fuzzsupport::write_seeds_when_asked([](const char* folder) { write_seeds(folder); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const vz::payload_class model = kModels[data[0] & 3];
  const vz::device_file_id id = (data[0] & 4) ? vz::kFileRangeAlarms : vz::kFileMotionSettings;

  vz::tdevice_file sent(id);
  sent.lines.emplace_back(data + 2, data + size);
  if (data[0] & 16) sent.lines.emplace_back(data + 2, data + 2 + (size - 2) / 2);
  std::vector<filet_item> items;
  std::string error;
  if (!sent.write_items(items, error)) return 0;  // lines no file can carry
  if ((data[0] & 8) && !items.empty()) {
    uint8_t* bytes = reinterpret_cast<uint8_t*>(items.data());
    bytes[data[1] % (items.size() * sizeof(filet_item))] ^= 0xA5;
  }

  // A robot of each model with its settings rows, as the program builds it, built once: the
  // rows keep the last file taken, which is all a read leaves behind.
  struct robot_of_model {
    std::unique_ptr<vz::trobot_vodudoduz_parameters_robot> robot;
    std::shared_ptr<vz::tuser_payload> handler;
  };
  static robot_of_model robots[4];
  robot_of_model& slot = robots[data[0] & 3];
  if (!slot.robot) {
    slot.robot = std::make_unique<vz::trobot_vodudoduz_parameters_robot>(3);
    slot.handler = vz::make_user_payload(model);
    slot.handler->configure_device_rows(*slot.robot);
    slot.robot->user_payload = slot.handler;
  }
  vz::trobot_vodudoduz_parameters_robot* robot = slot.robot.get();
  vz::tuser_payload* handler = slot.handler.get();
  const std::vector<uint8_t> before = rows_line(id, model, *robot);

  handler->on_file_read_done(*robot, id, items, int(items.size()), true);
  if (!handler->last_file_error.empty()) check(rows_line(id, model, *robot) == before);
  return 0;
}
