// Feeds arbitrary bytes as a radio system profile file (profiles/00.ini) and as the
// register file it may name (profiles/r.ini, read as the chip kind the first byte picks).
// Whatever the input: loaded flags are 0 or 1, a slot counts as loaded only when its
// section holds the chip's registers, the channel list holds at most 101 channels, the
// names follow the profiles one for one, and nothing outside the profiles folder is read.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "devices/defaults/defaults_settings.h"
#include "devices/defaults/system_profiles.h"
#include "tests/fuzz/scratch_folder.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::freopen("/dev/null", "w", stdout);  // the settings readers report each value they refuse there
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string root = [] {
    const std::string p = fuzzsupport::scratch_folder();
    std::filesystem::create_directories(p + "profiles");
    std::filesystem::create_directories(p + "defaults");
    return p;
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string profiles = root + "profiles/";
  std::ofstream(profiles + "00.ini", std::ios::binary) << text;
  std::ofstream(profiles + "r.ini", std::ios::binary) << text;

  vz::tdefaults_settings loader;
  loader.folders = {root + "defaults/", profiles};
  vz::radio_profile_registers regs;
  const int chip = size ? data[0] % 4 : 0;
  // False only for a file that does not expand (a bad "0x" value, a refused include);
  // then no slot is loaded.
  const bool read = loader.load_profile_registers(profiles + "r.ini", chip, 2, regs);
  for (size_t i = 0; i < vz::kRadioSlotCount; ++i) {
    check(regs.bytes[vz::kRadioLoaded + i] <= 1);
    if (chip == 3 || !read) check(!regs.slot_loaded(i));
  }
  check(!loader.is_open());

  vz::tsystem_profiles list(profiles, loader);
  check(list.names().size() == size_t(list.count()));
  for (int i = 0; i < list.count(); ++i) {
    const vz::tsystem_profile* p = list.item(i);
    check(p->channels.size() <= vz::kProfileChannelsMax);
    for (const auto& r : p->registers)
      for (size_t s = 0; s < vz::kRadioSlotCount; ++s) check(r.bytes[vz::kRadioLoaded + s] <= 1);
  }
  list.general().load_scan_profile(profiles + "00.ini", loader, profiles);
  return 0;
}
