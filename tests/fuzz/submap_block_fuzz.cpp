// Feeds arbitrary modem answers of the submap parameter block to a submap of the map, then
// sends it back and takes that once more. A submap never holds more than four members,
// eight extra beacons (ascending, never 0) or eight zone points, whatever the answer says;
// and what the map sends it reads back unchanged.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "map/data/submap_block.h"

namespace {

void check_limits(const vz::tsubmap& s) {
  if (s.members().size() > 4 || s.extra_beacons().size() > 8 || s.service_area.size() > 8) std::abort();
  if (!std::is_sorted(s.extra_beacons().begin(), s.extra_beacons().end())) std::abort();
  if (std::find(s.extra_beacons().begin(), s.extra_beacons().end(), 0) != s.extra_beacons().end()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  submap_params answer{};
  std::memcpy(&answer, data, std::min(size, sizeof answer));
  answer.number = 1;
  static vz::tsubmaps_list list;
  list.clear(false);
  vz::tsubmap* s = list.add_submap(1, false);
  const bool keep_zone = size > sizeof answer && (data[sizeof answer] & 1);
  s->service_area_owner_user = keep_zone;
  vz::apply_submap_params(*s, answer, false, keep_zone);
  check_limits(*s);

  submap_params sent{};
  sent.number = 1;
  sent.extended = answer.extended ? 1 : 0;
  vz::pack_submap_params(*s, sent);
  if (sent.points_count > 8) std::abort();
  // The library reads what it wrote: the answer carries the written bytes in their fields.
  sent.byte79_in = sent.byte79_out;
  vz::tsubmap* back = list.add_submap(2, false);
  vz::apply_submap_params(*back, sent, false, false);
  check_limits(*back);
  if (back->members_to_bytes() != s->members_to_bytes() || back->extra_beacons() != s->extra_beacons() ||
      back->frozen() != s->frozen() || back->settings.helper_beacon != s->settings.helper_beacon ||
      back->limitation_distances_mode != s->limitation_distances_mode)
    std::abort();
  return 0;
}
