/*
 * Carries points from a cluster's plane onto the map, merges a finished cluster's track by time
 * and makes a submap out of a cluster's beacons. The conversion holds an origin and a direction:
 * moving the origin or the axis point derives the angle again at once, and to_map reads the cosine
 * and sine kept from it. The merged map resets the conversion, then passes incoming records
 * through it while records already in the track stay as they are. Set the conversion before
 * merging, because stored records are not converted again when it changes. The submap part works
 * apart from this, with positions asked from the map view.
 */
#include "map/assistant/map_conversion.h"

#include <cmath>
#include <numbers>

#include "map/assistant/assistant_links.h"
#include "map/data/submap_model.h"

namespace vz {

// Writes the two points directly and sets the angle itself, which leaves cosine 1 and sine 0, so
// to_map shifts and turns nothing.
void tsimulate_map_conversion::reset() {
  origin = {0, 0, 0};
  axis_point = {1, 0, 0};
  set_angle(0);
}

// The axis point stays where it was, so moving the origin alone also turns the conversion. After
// reset, an origin of (1, 1, 0) against the axis point (1, 0, 0) gives dx 0 and dy -1, an angle of
// 270.
void tsimulate_map_conversion::set_origin(float x, float y, float z) {
  origin = {x, y, z};
  angle_from_axis();
}

void tsimulate_map_conversion::set_axis_point(float x, float y, float z) {
  axis_point = {x, y, z};
  angle_from_axis();
}

void tsimulate_map_conversion::angle_from_axis() {
  const float dx = float(axis_point.x - origin.x), dy = float(axis_point.y - origin.y);
  // An axis point on the origin gives no direction: the last angle stays.
  if (dx == 0 && dy == 0) return;
  // The zero check above also keeps this division from having a zero length under it. Height plays
  // no part in the direction.
  const double a = std::acos(dx / std::sqrt(double(dx) * dx + double(dy) * dy)) * 180 / std::numbers::pi;
  // acos covers 0 to 180 only, so the sign of dy picks the half turn: dx 0 and dy 1 give 90, dx 0
  // and dy -1 give 360 - 90 = 270.
  set_angle(float(dy >= 0 ? a : 360 - a));
}

// The angle, cosine and sine must change together, since to_map reads just the last two. The axis
// point is not moved to match, so a later set_origin or set_axis_point replaces an angle set here.
void tsimulate_map_conversion::set_angle(float degrees) {
  angle = degrees;
  const double r = double(degrees) * std::numbers::pi / 180;
  angle_cos = float(std::cos(r));
  angle_sin = float(std::sin(r));
}

// Turns the point about the plane's origin, then shifts it; height is shifted only. At 90 degrees
// with origin (10, 5, 0), the point (2, 0, 1) lands on (10, 7, 1). The products are made in float
// and widened before the sum, and x and y are copied first, so out may be the same object as p.
void tsimulate_map_conversion::to_map(tvector_3d& out, const tvector_3d& p) const {
  const float px = float(p.x), py = float(p.y);
  out.x = double(angle_cos * px) - double(angle_sin * py) + origin.x;
  out.y = double(angle_cos * py) + double(angle_sin * px) + origin.y;
  out.z = origin.z + p.z;
}

void tauto_build_map_merged::clear() {
  beacons.clear();
  track.clear();
}

bool tauto_build_map_merged::build(tabm_cluster_result& result) {
  clear();
  // clear() empties the lists but leaves the mobile address and the conversion, so both are put
  // back here before the merge.
  mobile_address = -1;
  result.counter = 0;
  beacons.assign(result.beacons.begin(), result.beacons.end());
  conversion.reset();
  // The track is empty at this point, so the records are appended in the order they come.
  merge_track(result.track.data(), result.track.size());
  for (const tabm_located_beacon& b : beacons)
    for (const tabm_located_beacon& r : result.beacons)
      if (b.address == r.address) return true;
  return false;
}

// Rebuilds the track from its former records and the new ones, like the merge step of a merge
// sort, so both lists must already run by rising time. For one mobile beacon, old times 20, 30 and
// new times 10, 30 give 10, 20, 30.
void tauto_build_map_merged::merge_track(const tabm_track_view_record* records, size_t count) {
  std::vector<tabm_track_view_record> old;
  old.swap(track);
  size_t n = 0, t = 0;
  const auto converted = [this](const tabm_track_view_record& r) {
    tabm_track_view_record out = r;
    conversion.to_map(out.position, r.position);
    return out;
  };
  while (n < count || t < old.size()) {
    if (t >= old.size()) {
      // New records alone are converted; the old ones went through the conversion when they were
      // merged, and a second pass would turn and shift them again.
      track.push_back(converted(records[n++]));
      continue;
    }
    if (n >= count) {
      track.push_back(old[t++]);
      continue;
    }
    // Both lists have records: the track follows one mobile beacon, the first one taken.
    if (mobile_address != -1) {
      if (records[n].mobile_address != mobile_address) {
        ++n;
        continue;
      }
      if (old[t].mobile_address != mobile_address) {
        ++t;
        continue;
      }
    }
    // Points into records or old, neither of which grows in the loop, so it stays valid after the
    // push into track.
    const tabm_track_view_record* taken;
    // At equal times the old record stays and the new one is skipped, so merging the same data
    // again adds no doubles.
    if (records[n].time == old[t].time) {
      taken = &old[t++];
      ++n;
      track.push_back(*taken);
    } else if (records[n].time > old[t].time) {
      taken = &old[t++];
      track.push_back(*taken);
    } else {
      taken = &records[n++];
      track.push_back(converted(*taken));
    }
    if (mobile_address == -1) mobile_address = taken->mobile_address;
  }
}

// Returns null when the list gives no submap. With fewer than two usable members the submap comes
// back without a starting pair.
tsubmap* tabm_beacons_cluster::create_submap(tsubmaps_list& list) {
  tsubmap* s = list.add_submap(id, false);
  if (!s) return nullptr;
  s->name = "Cluster " + std::to_string(id);
  s->made_by_assistant = true;
  std::vector<const tabm_cluster_beacon*> members;
  for (const tabm_cluster_beacon& b : beacons) {
    // The range check comes before the casts to uint8_t, where 256 would turn into 0.
    if (b.address == reference_address || b.address < 0 || b.address > 255) continue;
    if (s->members().size() >= kMaxSubmapMembers) break;
    s->add_beacon(uint8_t(b.address));
    if (tsubmap_member* m = s->find_beacon(uint8_t(b.address))) {
      m->position.z = b.position.z;
      m->height_read_pending = false;  // the assistant's height stands; nothing to read
    }
    members.push_back(&b);
  }
  if (members.size() < 2) return s;
  abm_map_view& view = *owner->links().map_view;
  tvector_3d p1, p2, r;
  bool swap = false;
  // Without the reference beacon on the map the members keep their order.
  if (view.map_position(reference_address, r)) {
    // With the reference on the map but either member missing there, the pair is taken in reverse
    // order.
    if (!view.map_position(members[0]->address, p1) || !view.map_position(members[1]->address, p2)) {
      swap = true;
    } else {
      // The sign of a cross product tells the side. For members at (0, 0) and (4, 0) and the
      // reference at (2, -3) it is 0 * 2 - 4 * -3 = 12, so the pair is swapped; a reference on the
      // line gives 0 and keeps the order.
      const float x1 = float(p1.x), y1 = float(p1.y);
      const float dx = float(p2.x) - x1, dy = float(p2.y) - y1;
      const float rx = float(r.x), ry = float(r.y);
      // The pair runs so that the reference beacon lies on its left.
      swap = dy * (rx - x1) - dx * (ry - y1) > 0;
    }
  }
  const uint8_t first = uint8_t(members[swap ? 1 : 0]->address), second = uint8_t(members[swap ? 0 : 1]->address);
  s->starting_beacons[0] = first;
  s->starting_beacons[1] = second;
  s->mirror = false;
  s->service_area_mirror = false;
  s->settings.trilat_start = first;
  return s;
}

}  // namespace vz
