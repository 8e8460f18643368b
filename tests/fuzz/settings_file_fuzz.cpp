// Feeds arbitrary bytes to the settings readers and to the settings file loader. Lookups must
// answer exactly as a walk of the lines from the top would (one walk noting each name's first
// line); one load and one write of each input must give a file of "key= value" lines with
// CR LF ends, no other control character and no line over 255 characters, whatever the
// input held.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/settings/global_params.h"
#include "base/settings/settings_readers.h"
#include "base/strings/short_text.h"
#include "tests/fuzz/scratch_folder.h"

namespace {

const std::string& scratch() {
  static const std::string path = fuzzsupport::scratch_folder() + "global_params.ini";
  return path;
}

void put(const std::string& text) {
  fuzzsupport::write_file(scratch(), reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

std::string lower_name(std::string_view name) {
  std::string s(vz::cut_text_view(name, 255));
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// The value of each name's first line, from one walk of the lines from the top.
std::unordered_map<std::string, std::string> first_values(const vz::tlstring& r) {
  std::unordered_map<std::string, std::string> first;
  for (const auto& line : r.lines()) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    first.try_emplace(lower_name(std::string_view(line).substr(0, eq)),
                      vz::cut_text_view(std::string_view(line).substr(eq + 1), 255));
  }
  return first;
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
  const std::unordered_map<std::string, std::string> first = first_values(r);
  for (const auto& line : r.lines()) {
    const std::string key = line.substr(0, line.find('='));
    if (key.empty()) continue;
    bool found = false;
    const auto expected = first.find(lower_name(key));
    if (r.get_str(key, found) != (expected == first.end() ? std::string() : expected->second)) std::abort();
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
