// Feeds arbitrary bytes to the settings readers and to the settings file loader. Lookups must
// answer exactly as a walk of the lines from the top would; one load and one write of each
// input must give a file of "key= value" lines with CR LF ends, no other control character
// and no line over 255 characters, whatever the input held.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/settings/global_params.h"
#include "base/settings/settings_readers.h"
#include "base/strings/short_text.h"

namespace {

const std::string& scratch() {
  static const std::string path = "/tmp/vz_settings_fuzz_" + std::to_string(getpid()) + ".ini";
  return path;
}

void put(const std::string& text) {
  FILE* f = std::fopen(scratch().c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The value of the first line named key, by walking the lines.
std::string walk(const vz::tlstring& r, std::string_view key) {
  for (const auto& line : r.lines()) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (same_name(vz::cut_text_view(std::string_view(line).substr(0, eq), 255), vz::cut_text_view(key, 255)))
      return std::string(vz::cut_text_view(std::string_view(line).substr(eq + 1), 255));
  }
  return {};
}

// What the writer puts out, line by line.
void check_written(const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos) std::abort();
    const std::string_view line(text.data() + at, end - at);
    if (line.find("= ") == std::string_view::npos) std::abort();
    for (char c : line)
      if (static_cast<unsigned char>(c) < 32 || c == 127) std::abort();
    if (vz::cut_text_view(line, 255).size() != line.size()) std::abort();
    at = end + 2;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::freopen("/dev/null", "w", stdout);  // the readers report bad numbers there
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  put(text);

  vz::tlstring r(scratch());
  for (const auto& line : r.lines()) {
    const std::string key = line.substr(0, line.find('='));
    if (key.empty()) continue;
    bool found = false;
    if (r.get_str(key, found) != walk(r, key)) std::abort();
    r.get_int(key, found);
    r.get_float(key, found);
  }

  vz::tlstring_inifile ini(scratch());
  ini.section = "a";
  int8_t i8;
  double d;
  bool b;
  ini.read_into8("b", i8);
  ini.read_into_double("c", d);
  ini.read_into_bool("d", b);

  vz::global_params p;
  vz::settings_load_notes notes;
  vz::load_global_params(p, scratch(), false, &notes);
  check_written(vz::global_params_text(p));
  std::remove(scratch().c_str());
  return 0;
}
