/*
 * Holds the one assistant in an owning pointer and looks it up afresh on each call, so a pointer
 * taken earlier must not be used after drop_abm_assistant. Live packets enter through the two feed
 * functions, which go on to links.window only while the window is visible. The links have to be
 * set before a feed, the modem query or form_closed runs.
 */
#include "map/assistant/abm_assistant.h"

#include <algorithm>

namespace vz {

namespace {

std::unique_ptr<tabm_assistant>& instance() {
  static std::unique_ptr<tabm_assistant> a;
  return a;
}

}  // namespace

// clusters keeps the addresses of links and window, so the assistant has to stay in place; its
// copying is deleted for that reason.
tabm_assistant::tabm_assistant() : clusters(&links, &window) {}

void tabm_assistant::form_closed() { links.map_view->clear_located_track(); }

tabm_assistant* abm_assistant() { return instance().get(); }

// A repeated call returns the existing assistant with its state untouched.
tabm_assistant& make_abm_assistant() {
  if (!instance()) instance() = std::make_unique<tabm_assistant>();
  return *instance();
}

void drop_abm_assistant() { instance().reset(); }

bool auto_map_build_running() {
  const tabm_assistant* a = abm_assistant();
  return a && a->window.build_start != 0;
}

bool auto_map_build_visible() {
  const tabm_assistant* a = abm_assistant();
  return a && a->window.visible;
}

bool auto_map_build_open() { return auto_map_build_visible(); }

bool auto_map_build_in_setup() {
  const tabm_assistant* a = abm_assistant();
  return a && a->window.visible && (a->window.step == 1 || a->window.step == 2);
}

bool modem_auto_build_map_enabled() {
  tabm_assistant* a = abm_assistant();
  return a && a->links.devices->modem_auto_build_map_enabled();
}

void auto_map_build_set_beacon_height(int32_t address, double z) {
  tabm_assistant* a = abm_assistant();
  if (!a || address < 0 || address > 255) return;
  a->window.heights[size_t(address)] = z;
}

void auto_map_build_close_query() {}

void auto_map_build_feed_distances(const raw_distances& packet) {
  tabm_assistant* a = abm_assistant();
  if (!a || !a->window.visible) return;
  // The raw packet is kept whole, before entries are filtered out below.
  a->window.raw_packets.push_back(packet);
  tauto_build_map_real_distances_item item;
  item.mobile_address = packet.address;
  item.time = packet.timestamp_ms;
  // The count comes from the device: never past the packet's own entries.
  const int count = std::min<int>(packet.count, int(std::size(packet.distances)));
  for (int i = 0; i < count; ++i) {
    const raw_distance& e = packet.distances[i];
    // An empty entry is skipped rather than ending the loop, so later ones still count; 2500 mm
    // becomes 2.5 m.
    if (e.distance_mm == 0 || e.address == 0) continue;
    item.distances.push_back({e.address, float(e.distance_mm / 1000.0)});
  }
  // The sample is handed over even when no entry survived the filter.
  a->links.window->handle_sample(item, !a->window.recording);
}

void auto_map_build_feed_position(const processed_imu& packet) {
  tabm_assistant* a = abm_assistant();
  if (!a || !a->window.visible || (packet.fusion_flags & 2)) return;
  const tquaternion q =
      quaternion_make(packet.quaternion[0], packet.quaternion[1], packet.quaternion[2], packet.quaternion[3]);
  a->links.window->handle_orientation(packet.address, packet.timestamp_ms, q);
}

bool auto_map_build_reference_beacon(int32_t address) {
  const tabm_assistant* a = abm_assistant();
  return a && a->window.visible && a->clusters.cluster_index_of_reference(address) >= 0;
}

}  // namespace vz
