// What a map file holds, listed for the operator before it is loaded: its maps (with their
// radio channels), submaps (with their members) and beacons, each with the operator's
// choice. The loader reads the choice to skip what was not chosen; until a load started
// from the loading window applies it, everything counts as chosen. GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "map/data/map_project_file.h"

namespace vz {

class tload_map_items : public map_file_selection {
 public:
  struct map_entry {
    uint8_t number = 0;
    uint8_t channel = 0;
  };
  struct beacon_entry {
    uint8_t address = 0;
    bool selected = true;
  };
  struct submap_entry {
    uint8_t number = 0;
    int32_t map_id = -1;  // -1: the submap names no map
    bool selected = true;
    std::array<uint8_t, 4> members{};  // 0 = free
  };

  void clear();
  void add_map(uint8_t number, uint8_t channel);
  void add_beacon(uint8_t address);
  // Answers the submap's index in the list.
  int add_submap(uint8_t number);
  void add_submap_beacon(int index, uint8_t address);
  // The submap belongs to the map with this id; the map is listed (channel 0) when missing.
  void set_submap_map(int index, int32_t map_id);

  bool beacon_selected(int address) const override;
  bool submap_selected(int number) const override;

  std::vector<map_entry> maps;
  std::vector<beacon_entry> beacons;
  std::vector<submap_entry> submaps;
  bool selection_applies = false;
};

tload_map_items& load_map_items();

// Fills the lists from a map file (nothing when the file does not exist): the maps of a
// combined file, the submaps of "submaps" (with their members when asked) and the beacons of
// "devices".
void read_map_summary(const std::string& path, tload_map_items& items, bool with_members);

// A map file the operator chose in an open dialog: it becomes the map saver's last map file
// and is looked for as the saver resolves names. Not found: the warning box, and none.
std::optional<std::string> resolve_chosen_map_file(const std::string& chosen);

}  // namespace vz
