/*
 * Hands out the program's device list, looked up anew at each call.
 */
#include "diagnostics/links/beacons_list_devices_on_device_list.h"

#include "devices/records/robots_list.h"

namespace vz {

trobots_list* beacons_list_devices_on_device_list::device_list() { return robots_list(); }

}  // namespace vz
