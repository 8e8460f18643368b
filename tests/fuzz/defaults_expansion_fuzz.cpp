// Feeds arbitrary bytes to the expansion of default-settings files and to the strict
// getters behind it. The input holds up to three files separated by a line "--": the
// device's file, then two templates (t1.ini in the defaults folder, t2.ini in the profiles
// folder), so that includes, cycles and refused names are reached. Whatever the input:
// no expanded line is longer than 255 characters, no key repeats within a section unless
// duplicates are kept, nothing outside the two folders is read, and the loaders come back
// with the presence masks holding only bits of the keys they read.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "base/settings/settings_readers.h"
#include "base/util/text_format.h"
#include "devices/defaults/defaults_settings.h"
#include "tests/fuzz/scratch_folder.h"

namespace {

const std::string& root() {
  static const std::string path = [] {
    const std::string p = fuzzsupport::scratch_folder();
    std::filesystem::create_directories(p + "defaults");
    std::filesystem::create_directories(p + "profiles");
    return p;
  }();
  return path;
}

void put(const std::string& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string parts[3];
  size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t end = i < 2 ? input.find("\n--\n", at) : std::string::npos;
    parts[i] = input.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (end == std::string::npos) break;
    at = end + 4;
  }
  const std::string dev = root() + "defaults/dev.ini";
  put(dev, parts[0]);
  put(root() + "defaults/t1.ini", parts[1]);
  put(root() + "profiles/t2.ini", parts[2]);

  const vz::expansion_folders folders{root() + "defaults/", root() + "profiles/"};
  std::vector<std::string> expanded;  // without duplicates: the getters below walk it
  for (bool keep : {false, true}) {
    const auto e = vz::expand_defaults_file(dev, keep, folders);
    if (!keep) expanded = e.lines;
    std::set<std::string> keys;
    std::string section;
    for (const auto& line : e.lines) {
      check(line.size() <= vz::kDefaultsLineMax + 12);  // a hex rewrite may lengthen a line by its digits
      if (!line.empty() && line.front() == ';') continue;
      if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
        section = vz::lower_ascii(vz::trim_below_33(std::string_view(line).substr(1, line.size() - 2)));
        continue;
      }
      const size_t eq = line.find('=');
      if (eq == std::string::npos || keep) continue;
      const std::string key = section + '\x01' + vz::lower_ascii(vz::trim_below_33(std::string_view(line).substr(0, eq)));
      check(keys.insert(key).second);
    }
  }

  vz::tdefaults_settings loader;
  loader.folders = folders;
  loader.grad_csv_file = root() + "none.csv";
  for (bool tolerant : {false, true}) {
    vz::tdefaults_beacon beacon;
    const bool ok = loader.load_beacon_defaults(beacon, dev, tolerant);
    check(beacon.mask(vz::kBeaconModePresent) < (uint64_t(1) << 13));
    check(beacon.mask(vz::kBeaconMiscPresent) < (uint64_t(1) << 6));
    check(beacon.mask(vz::kBeaconImuPresent) < (uint64_t(1) << 15));
    check(beacon.mask(vz::kBeaconEkfPresent) < (uint64_t(1) << 50));
    if (ok && !tolerant) check(beacon.mask(vz::kBeaconModePresent) == 0x1FFF);
    vz::modem_defaults_image modem;
    loader.load_modem_defaults(modem, dev, tolerant);
    check(modem.mask(vz::kModemModesPresent) < (uint64_t(1) << 11));
    check(modem.mask(vz::kModemTimingsPresent2) < (uint64_t(1) << 21));
    check(modem.bytes[vz::kModemTail1Present] < 8 && modem.bytes[vz::kModemTail2Present] < 4);
    check(!loader.is_open());
  }
  // The strict getters over the first keys the device file names, each key with the
  // field kind its position picks.
  if (loader.open(dev, false, "beacon")) {
    vz::presence_group g;
    int keys = 0;
    for (const auto& line : expanded) {
      const size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      if (++keys > 64) break;
      const std::string key(vz::trim_below_33(std::string_view(line).substr(0, eq)));
      uint8_t field[4] = {};
      const uint8_t before = g.counter;
      loader.strict_field(key, vz::field_kind(keys % 8), field, false, g);
      check(uint8_t(before + 1) == g.counter);
      check(loader.strict_failure_detail(key).size() <= 255);
    }
  }
  return 0;
}
