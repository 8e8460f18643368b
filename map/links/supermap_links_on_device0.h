// The super-map of a tarnex main modem on the device list and the map: its commands and
// files go to device 0 (the files through device 0's network settings, one transfer at a
// time), its beacons onto the map view and into the device list's records, its messages into
// the map window's lists; the files device 0 reads, its state flags, the misc command's end
// and the stream's status reports come back to it. The list and the view are looked up at
// every call. One of each for the run.
#pragma once

namespace vz {

class supermap_links;
class supermap_files_link;
class tsupermap_units_view;
class live_supermap;

supermap_links& supermap_for_devices_and_map();
supermap_files_link& supermap_files_for_devices();
// A member modem's pseudo device has radio address index + 1: its name shows the modem's
// CPU id.
tsupermap_units_view& supermap_units_for_list();
live_supermap& supermap_status_for_stream();

}  // namespace vz
