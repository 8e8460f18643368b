/*
 * Swaps a member's address in place after checks that return before anything is changed, so a
 * refusal leaves the submap as it was.
 */
#include "map/data/submap_member_replace.h"

#include "map/data/submap_model.h"

namespace vz {

submap_replace_result replace_submap_member(tsubmaps_list& submaps, int32_t submap, uint8_t old_address,
                                            uint8_t new_address) {
  submap_replace_result r;
  tsubmap* s = submaps.find_submap(submap);
  if (!s) return r;
  tsubmap_member* m = s->find_beacon(old_address);
  if (!m) {
    r.kind = submap_replace_result::old_not_member;
    return r;
  }
  // Equal old and new addresses end here too.
  if (s->has_beacon(new_address)) {
    r.kind = submap_replace_result::new_is_member;
    return r;
  }
  r.x = m->position.x, r.y = m->position.y, r.h = m->position.z;
  m->address = new_address;
  // The member entry was kept, so its height now has to be written to the new beacon.
  m->height_write_pending = true;
  s->write_pending = true;
  for (uint8_t& b : s->modem_bytes.further_beacons)
    if (b == old_address) b = new_address;
  for (uint8_t& b : s->starting_beacons)
    if (b == old_address) b = new_address;
  if (s->settings.helper_beacon == old_address) s->settings.helper_beacon = new_address;
  r.frozen = s->frozen();
  submaps.select_submap(s);
  r.kind = submap_replace_result::done;
  return r;
}

}  // namespace vz
