// The links of the device code to the rest of the program, one interface per area (each
// declared in its own header here). The program's wiring plugs the implementations and,
// for the areas not built yet, their stand-ins; until it does, and in tests, every link is
// the library's port or a stand-in, so the model runs on its own. Tests put small fakes in
// place of the links they probe.
#pragma once

#include <string>
#include <vector>

#include "devices/links/automation_link.h"
#include "devices/links/device_list_link.h"
#include "devices/links/firmware_link.h"
#include "devices/links/live_link.h"
#include "devices/links/map_links.h"
#include "devices/links/port_link.h"
#include "devices/links/robots_link.h"
#include "devices/links/shell_link.h"

namespace vz {

struct device_link_set {
  port_link* port;
  shell_link* shell;
  map_view_link* map_view;
  map_data_link* map_data;
  live_link* live;
  firmware_link* firmware;
  robots_link* robots;
  automation_link* automation;
  device_list_link* device_list;
  record_rows_link* rows;
  defaults_portions* defaults;
  user_payload_link* payloads;
  path_upload_pacer* path_upload;
};

device_link_set& device_links();
// Every link back to the library's port or its stand-in.
void reset_device_links();
// The links still served by a stand-in, in the order of the set.
std::vector<const stand_in*> device_stand_ins_in_use();

// One line of the event journal.
void journal(const std::string& text);
// A registered busy predicate holds (log playback, map build) or the main port streams.
bool stream_or_playback_active();
// Device polling waits: a firmware update, a data stream or a log playback holds the link.
bool stream_playback_or_update_active();

}  // namespace vz
