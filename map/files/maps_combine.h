// Combining several map project files into one: the operator adds files, chooses which
// files, maps and submaps take part, gives a file's submaps one map number or new numbers
// from a start, and edits a map's radio channel; the combined file takes its header from
// the first file, gets its devices, map and submaps lists made from the choice, and the
// chosen submap and beacon sections copied from their files, the submaps renumbered and
// tagged with their map. The file list lives for the whole run. GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vz {

struct tmap_edit_file_item {
  struct map_entry {
    uint8_t number = 0;
    uint8_t channel = 0;
    bool selected = true;
  };
  struct beacon_entry {
    uint8_t address = 0;
    bool selected = true;
  };
  struct submap_entry {
    uint8_t old_number = 0;
    int32_t map_id = -1;  // -1: none
    bool selected_in_summary = true;
    std::array<uint8_t, 4> members{};  // 0 = free
    int32_t new_number = 0;
    bool selected = true;
  };

  std::string file_name;     // the resolved path
  std::string display_name;  // without its folder
  std::vector<map_entry> maps;
  std::vector<beacon_entry> beacons;
  std::vector<submap_entry> submaps;
  bool selected = true;
};

class tmap_edit_file_items {
 public:
  struct row {
    size_t file = 0;
    size_t entry = 0;
  };

  std::vector<tmap_edit_file_item> files;
  // The rows of the maps and submaps lists: the entries of the selected files, in order.
  std::vector<row> map_rows, submap_rows;

  // Adds the map file (its summary with members, everything chosen); false with the
  // reason when it does not exist or its sections are malformed (nothing is added).
  bool add_file(const std::string& path, std::string* error);
  void remove_file(size_t index);
  // The list rows made again from the selected files (ticks as stored).
  void rebuild_rows();
  // Every map and submap of the listed files chosen again.
  void select_all_entries();

  // "Map 03, radio 7".
  std::string map_row_text(const row& r) const;
  // "Submap 03, map 01  , n5, n7".
  std::string submap_row_text(const row& r) const;

  // The file's maps become the one map v (keeping an existing entry's channel and choice)
  // and each of its submaps gets map id v.
  void assign_to_map(size_t file, uint8_t v);
  // The file's submaps numbered v, v + 1, ... in order.
  void renumber_submaps(size_t file, int32_t start);

  // The combined file's text; false with the reason when the choice cannot be written
  // (no file chosen, a new submap number outside 0 to 254 or used twice, an input file
  // that cannot be read), and then nothing should be written.
  bool combined_text(bool copy_roviks, std::string& text, std::string* error) const;
  // The combined text written over path (whole, or not at all).
  bool save_combined_file(const std::string& path, bool copy_roviks, std::string* error) const;
};

tmap_edit_file_items& map_edit_file_items();

}  // namespace vz
