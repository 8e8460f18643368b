// The super-map of a tarnex main modem, plugged into the program: its commands and files
// go to device 0 (the files through device 0's network settings, one transfer at a time),
// its beacons onto the map view and into the device list's records, its messages into the
// map window's lists, and the files device 0 reads, its state flags, the misc command's
// end and the stream's status reports come back to it.
#include "devices/blocks/network_settings.h"
#include "devices/records/device_identity_texts.h"
#include "live/live_links.h"
#include "map/files/supermap.h"
#include "map/links/supermap_links_on_device0.h"
#include "program/wiring/wiring.h"

namespace vz {

void wire_supermap() {
  current_supermap().set_links(&supermap_for_devices_and_map());
  supermap_files() = &supermap_files_for_devices();
  supermap_units_view() = &supermap_units_for_list();
  live_links().supermap = &supermap_status_for_stream();
}

}  // namespace vz
