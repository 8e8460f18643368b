// A realistic site's map data: three frozen submaps over the stationary beacons 2 to 7
// (members, start beacons, shifts, rotations, heights, frozen distances, a service area,
// nearby submaps), the map frozen, and three limiting zones. Written to a map file it is
// the fixture of the map file's reading and of loading a map onto the devices.
#pragma once

#include <vector>

#include "map/data/limiting_zone_model.h"
#include "map/data/submap_model.h"

namespace vz {

inline void build_site_submaps_and_zones() {
  const uint8_t members[3][4] = {{2, 3, 4, 5}, {3, 6, 7, 4}, {6, 7, 0, 0}};
  for (int k = 0; k < 3; ++k) {
    tsubmap* s = main_submaps().add_submap(k * 2, false);
    for (uint8_t a : members[k])
      if (a) s->add_beacon(a);
    s->set_frozen(true);
    s->settings.x_shift = float(3.25 + k);
    s->settings.y_shift = -1.5f;
    s->settings.rotation_centideg = 1250 * k;
    s->settings.max_range = 25;
    s->settings.zone_top = 3.5f;
    s->settings.zone_bottom = 0.25f;
    s->starting_beacons = {members[k][0], members[k][1], members[k][2], members[k][3]};
    s->settings.trilat_start = members[k][0];
    s->mirror = k == 1;
    s->sleeping = k == 2;
    for (const tsubmap_member& m : std::vector<tsubmap_member>(s->members())) {
      tsubmap_member* mm = s->find_beacon(m.address);
      mm->position.z = 2.5;
      for (const tsubmap_member& o : s->members())
        mm->frozen_distances.push_back({o.address, o.address == m.address ? 0 : 1000 * (m.address + o.address), 0, false});
    }
  }
  main_submaps().at(0)->service_area = {{0, 0, 0}, {12, 0, 0}, {12, 9.5, 0}};
  main_submaps().at(0)->service_area_owner_user = true;
  main_submaps().at(0)->add_nearby(2);
  main_submaps().at(1)->add_nearby(0);
  main_submaps().at(1)->add_nearby(4);
  main_submaps().set_map_frozen_flag(true);

  tlimiting_zone* z = zones_list().add_zone();
  z->add_point(1, 1), z->add_point(5, 1), z->add_point(5, 4.125);
  z = zones_list().add_zone_with_id(7);
  z->set_flags(0x62);
  z->add_point(-2.5, 3);
  z = zones_list().add_zone();
  z->kind = kZoneLidarTrack;
  z->add_point(0, 0), z->add_point(30, 0);
}

}  // namespace vz
