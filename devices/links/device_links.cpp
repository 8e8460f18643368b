/*
 * The device code reaches the rest of the program through one set of link pointers, which starts
 * out filled with default objects. Parts of the program replace single pointers in that set; the
 * helpers at the end look the links up at each call, so a replacement takes effect at once.
 */
#include "devices/links/device_links.h"

#include "base/state/busy_predicates.h"
#include "devices/records/device_record.h"

namespace vz {

namespace {

// The objects are static because the set holds bare pointers to them. The initialiser goes by
// position and must follow the field order of device_link_set.
device_link_set defaults_set() {
  static tessaro_port port;
  static shell_stand_in shell;
  static map_view_stand_in map_view;
  static map_data_stand_in map_data;
  static live_stand_in live;
  static firmware_stand_in firmware;
  static robots_stand_in robots;
  static automation_stand_in automation;
  static device_list_stand_in device_list;
  static record_rows_stand_in rows;
  static defaults_stand_in defaults;
  static user_payload_stand_in payloads;
  static path_upload_pacer_stand_in path_upload;
  return {&port,       &shell,       &map_view, &map_data, &live,     &firmware,   &robots,
          &automation, &device_list, &rows,     &defaults, &payloads, &path_upload};
}

template <class Link>
const stand_in* as_stand_in(const Link* link) {
  return dynamic_cast<const stand_in*>(link);
}

}  // namespace

std::string record_rows_stand_in::display_name(const trobot_vodudoduz_parameters& device) {
  return std::to_string(device.radio_address);
}

device_link_set& device_links() {
  static device_link_set links = defaults_set();
  return links;
}

// Points back to the same static objects, so any state they hold survives the reset.
void reset_device_links() { device_links() = defaults_set(); }

std::vector<const stand_in*> device_stand_ins_in_use() {
  const device_link_set& l = device_links();
  const stand_in* all[] = {as_stand_in(l.port),       as_stand_in(l.shell),      as_stand_in(l.map_view),
                           as_stand_in(l.map_data),   as_stand_in(l.live),       as_stand_in(l.firmware),
                           as_stand_in(l.robots),     as_stand_in(l.automation), as_stand_in(l.device_list),
                           as_stand_in(l.rows),       as_stand_in(l.defaults),   as_stand_in(l.payloads),
                           as_stand_in(l.path_upload)};
  std::vector<const stand_in*> found;
  for (const stand_in* s : all)
    if (s) found.push_back(s);
  return found;
}

void journal(const std::string& text) { device_links().automation->journal_write(text); }

// The live link is asked only when busy_any() is false.
bool stream_or_playback_active() { return busy_any() || device_links().live->stream_or_playback_active(); }

bool stream_playback_or_update_active() { return fw_job_busy_any() || stream_or_playback_active(); }

}  // namespace vz
