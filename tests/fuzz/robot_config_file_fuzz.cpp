// Any bytes as a robot model's configuration file: reading never throws and never changes an
// item's kind; a refused key has a value text that is no value of its kind. Whatever was
// read writes as one CR LF line per item and reads back to the same values.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include "base/util/data_folders.h"
#include "robots/config/robot_config_file.h"
#include "tests/fuzz/scratch_folder.h"

namespace {

const char* const kFileName = "robot_config_file_fuzz.ini";

vz::trobot_config_file model_file() {
  vz::trobot_config_file f(kFileName);
  f.add_item("Robot_speed", vz::config_float);
  f.add_item("Accel_time", vz::config_float);
  f.add_item("", vz::config_comment);
  f.add_item("Sound settings", vz::config_comment);
  f.add_item("Sound_enabled", vz::config_on_off);
  f.add_item("Sound_voice_volume", vz::config_integer);
  f.add_item("Lidar01_enable", vz::config_on_off);
  f.add_item("Lidar01_alarm_cm", vz::config_integer);
  return f;
}

bool kind_matches(const vz::trobot_config_file_item& item) {
  switch (item.type) {
    case vz::config_on_off: return std::holds_alternative<bool>(item.value) || !item.has_value;
    case vz::config_float: return std::holds_alternative<double>(item.value) || !item.has_value;
    case vz::config_integer: return std::holds_alternative<int32_t>(item.value);
    default: return !item.has_value;
  }
}

// Two decimals in single precision: what a float keeps through one write and read.
bool close_enough(double a, double b) {
  return std::fabs(a - b) <= 0.0051 + std::fabs(a) * 3e-7;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static const std::string home = fuzzsupport::scratch_folder() + "home";
  setenv("VODUDODUZ_HOME", home.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = vz::config_folder() + kFileName;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    std::abort();
  }

  vz::trobot_config_file first = model_file();
  const auto result = first.read_file();
  if (!result.read) std::abort();
  for (const auto& r : result.refused)
    if (r.text.empty() || r.text == vz::kConfigNoValue) std::abort();
  for (const auto& item : first.items())
    if (!kind_matches(item)) std::abort();

  const std::string text = first.file_text();
  size_t lines = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') std::abort();  // a line end without its CR
    if (text[i] != '\r') continue;
    if (i + 1 == text.size() || text[i + 1] != '\n') std::abort();
    ++lines;
    ++i;
  }
  if (lines != first.items().size()) std::abort();

  first.write_file();
  vz::trobot_config_file second = model_file();
  const auto again = second.read_file();
  if (!again.read || !again.refused.empty()) std::abort();
  for (size_t i = 0; i < first.items().size(); ++i) {
    const auto& a = first.items()[i];
    const auto& b = second.items()[i];
    if (a.has_value != b.has_value) std::abort();
    if (!a.has_value) continue;
    if (a.type == vz::config_float) {
      if (!close_enough(std::get<double>(a.value), std::get<double>(b.value))) std::abort();
    } else if (a.value != b.value) {
      std::abort();
    }
  }
  return 0;
}
