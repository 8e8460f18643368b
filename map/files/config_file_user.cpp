#include "map/files/config_file_user.h"

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "base/settings/settings_readers.h"
#include "base/util/text_format.h"

namespace vz {

namespace {

constexpr size_t kLineMax = 255;
constexpr uint8_t kFloatRecord = 1;

}  // namespace

void tconfig_file_user::add_float(std::string_view name, float value) {
  if (name.size() > kLineMax) name = name.substr(0, kLineMax);
  buffer_.insert(buffer_.end(), name.begin(), name.end());
  buffer_.push_back(0);
  buffer_.push_back(kFloatRecord);
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) buffer_.push_back(uint8_t(bits >> (8 * i)));
}

bool tconfig_file_user::load(const std::string& file_name) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file_name, ec)) return false;
  std::ifstream in(file_name, std::ios::binary);
  if (!in) return false;
  // Read through the stream, which turns a failed read into its bad state, never a throw.
  std::string text;
  char chunk[4096];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) text.append(chunk, size_t(in.gcount()));
  if (in.bad()) return false;
  buffer_.clear();
  // A file saved with lone CR line ends is as many lines as one with CR LF or LF.
  for_each_text_line(text, [this](std::string_view raw) { add_line(raw.substr(0, kLineMax)); });
  return true;
}

void tconfig_file_user::add_line(std::string_view raw) {
  const std::string_view line = trim_below_33(raw);
  if (line.empty() || line.front() == ';') return;
  std::string name, value;
  bool has_value = false;
  for (char c : line) {
    if (c == ';') break;
    if (c == '=') {
      has_value = true;  // a doubled '=' is dropped as well: the value is what follows
      continue;
    }
    (has_value ? value : name) += c;
  }
  // A 0 byte would end the name early on the device: such a line cannot be framed.
  if (!has_value || name.find('\0') != std::string::npos) return;
  double number = 0;
  try {
    number = str_to_float_tolerant(std::string(trim_below_33(value)));
  } catch (const std::invalid_argument&) {
    return;
  }
  // A value beyond a float's range would reach the device as infinity.
  if (!std::isfinite(number) || std::fabs(number) > double(std::numeric_limits<float>::max())) return;
  add_float(trim_below_33(name), float(number));
}

}  // namespace vz
