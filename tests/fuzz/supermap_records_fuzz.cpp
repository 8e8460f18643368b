// Feeds arbitrary bytes as both super-map streams a tarnex modem keeps (the maps file and
// the modems file) to the super-map. A stream is either taken whole or refused with a
// reason and nothing changed; a taken stream is written back and read again to the same
// bytes; the submap list never holds a submap with more than four members.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "map/data/submap_model.h"
#include "map/files/supermap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static vz::tsubmaps_list list;
  static vz::tsupermap supermap(list);
  supermap.maps.clear();
  supermap.beacons.clear();
  list.clear(false);
  // What a refused stream must leave.
  supermap.get_or_add_map(200);
  const size_t maps_before = supermap.maps.size();

  if (supermap.read_maps_stream(data, size)) {
    for (int32_t i = 0; i < list.count(); ++i)
      if (list.at(i)->members().size() > 4) std::abort();
    std::string error;
    // Whatever was read fits its records again, and reading the rebuilt stream rebuilds it.
    if (!supermap.build_maps_stream(error)) std::abort();
    const vz::tsupermap_filebytearray first = supermap.maps_stream;
    if (!supermap.read_maps_stream(first.data(), first.size())) std::abort();
    if (!supermap.build_maps_stream(error) || supermap.maps_stream != first) std::abort();
  } else if (supermap.maps.size() != maps_before || supermap.maps[0]->number != 200) {
    std::abort();
  }

  if (supermap.read_modems_stream(data, size)) {
    supermap.build_modems_stream();
    const vz::tsupermap_filebytearray first = supermap.modems_stream;
    if (!supermap.read_modems_stream(first.data(), first.size())) std::abort();
    supermap.build_modems_stream();
    if (supermap.modems_stream != first) std::abort();
  }
  return 0;
}
