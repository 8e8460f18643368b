// Feeds arbitrary text to the map file reader as a map project file. Whatever the text, a
// submap keeps at most four members, eight service-area points and seven nearby submaps,
// no zone holds more points than a zone may, every number the map takes is finite, and
// what the map then writes reads back to the same text.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/settings/settings_readers.h"
#include "map/data/limiting_zone_model.h"
#include "map/data/map_project_file.h"
#include "map/data/submap_model.h"

namespace {

void check_map() {
  vz::tsubmaps_list& list = vz::main_submaps();
  for (int32_t i = 0; i < list.count(); ++i) {
    const vz::tsubmap& s = *list.at(i);
    if (s.members().size() > 4 || s.service_area.size() > 8 || s.nearby().size() > 7) std::abort();
    for (uint8_t n : s.nearby())
      if (n == vz::kNoSubmap) std::abort();
    if (!std::isfinite(s.settings.x_shift) || !std::isfinite(s.settings.y_shift) || !std::isfinite(s.settings.zone_top))
      std::abort();
    for (const vz::tsubmap_member& m : s.members())
      if (!std::isfinite(m.position.z)) std::abort();
  }
  for (int32_t i = 0; i < vz::zones_list().count(); ++i)
    if (vz::zones_list().zone_at(i)->polygon.size() > vz::kMaxZonePoints) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  vz::tsave_map& saver = vz::map_saver();
  saver.load_map_from(vz::tlstring_inifile::from_text("fuzz.ini", text), "fuzz.ini", false);
  check_map();
  const std::string written = saver.map_text(false);
  saver.load_map_from(vz::tlstring_inifile::from_text("again.ini", written), "again.ini", false);
  check_map();
  if (saver.map_text(false) != written) std::abort();
  return 0;
}
