// The map as a whole: loadmap (a map project file of the maps folder loaded and written to
// the devices), wakemap, mapupload, rovikmap, erasemap, mapapply and search. Each answers
// what it requested; the devices' answers come later through the request machinery.
#include <filesystem>
#include <system_error>

#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_files.h"
#include "automation/commands/command_devices.h"
#include "automation/commands/command_families.h"
#include "automation/commands/command_hooks.h"
#include "automation/commands/map_command_support.h"
#include "base/util/data_folders.h"
#include "base/util/message_dlg.h"
#include "devices/blocks/network_blocks.h"
#include "devices/params/choice_rows.h"
#include "devices/records/device_record.h"
#include "devices/records/parameter_tree.h"
#include "devices/records/robots_list.h"
#include "map/data/floors_model.h"
#include "map/data/map_state_history.h"
#include "map/data/submap_model.h"
#include "map/files/map_load.h"
#include "tessaro.h"
#include "wire/misc_commands.h"

namespace vz {

namespace {

namespace fs = std::filesystem;
namespace misc = tessaro::protocol::misc;

constexpr size_t kMaxMapPath = 255;

void answer(const std::string& text) { write_command_result(text); }

// Device 0, the unit on the main port; none without a list.
trobot_vodudoduz_parameters* modem() {
  trobots_list* list = robots_list();
  return list ? list->device0() : nullptr;
}

// The file a script names, resolved inside the maps folder: a relative path is taken from
// there, and whatever the path says (.., links) the file it reaches must lie in that folder.
// Empty with the reason when it does not.
std::string map_file_in_maps_folder(const std::string& path, std::string& refusal) {
  std::error_code ec;
  const fs::path folder = fs::weakly_canonical(fs::path(maps_folder()), ec);
  if (ec) {
    refusal = "no maps folder";
    return {};
  }
  fs::path p(path);
  if (p.is_relative()) p = folder / p;
  if (!fs::exists(p, ec) || !fs::is_regular_file(p, ec)) {
    refusal = "file not found: " + path;
    return {};
  }
  const fs::path real = fs::canonical(p, ec);
  if (ec) {
    refusal = "file not found: " + path;
    return {};
  }
  const fs::path rel = real.lexically_relative(folder);
  if (rel.empty() || *rel.begin() == "..") {
    refusal = "not in the maps folder (" + folder.string() + "): " + path;
    return {};
  }
  if (real.string().size() > kMaxMapPath) {
    refusal = "path longer than 255 characters: " + path;
    return {};
  }
  return real.string();
}

// Nobody at the screen closes a message box of a load the command file started: the box
// would hold the GUI thread (and every later command) for good. Its text goes to the
// journal instead and a question counts as refused.
class boxes_to_journal {
 public:
  boxes_to_journal() : saved_(message_box_hook()) {
    message_box_hook() = [](const std::string& text, int, int) {
      command_journal("LOADMAP: the load said: " + text);
      return int(res_none);
    };
  }
  ~boxes_to_journal() { message_box_hook() = saved_; }
  boxes_to_journal(const boxes_to_journal&) = delete;
  boxes_to_journal& operator=(const boxes_to_journal&) = delete;

 private:
  message_box_fn saved_;
};

void cmd_loadmap(const std::string& raw) {
  const command_rest line = split_at_first_blank(raw);
  if (!line.has_blank || line.rest.empty()) {
    answer("ERROR loadmap: usage: loadmap <path to map .ini>");
    return;
  }
  const std::string& path = line.rest;
  std::string refusal;
  const std::string file = map_file_in_maps_folder(path, refusal);
  if (file.empty()) {
    answer("ERROR loadmap: " + refusal);
    return;
  }
  const std::string name = fs::path(file).filename().string();
  command_journal("LOADMAP: " + path);
  const boxes_to_journal quiet;
  if (map_load().load_map_and_upload(file, false, false, false)) {
    answer("OK loadmap: " + name + " loaded (full mode) - check \"status\" and the map");
    return;
  }
  answer("ERROR loadmap: load_map_file_named returned false for " + name);
}

void cmd_wakemap(const std::string&) {
  trobots_list* list = robots_list();
  if (!list || !list->device0()) {
    answer("ERROR wakemap: no devices");
    return;
  }
  const tsubmaps_list& submaps = main_submaps();
  int woken = 0;
  for (int i = 1; i < trobots_list::kDeviceCount; ++i) {
    trobot_vodudoduz_parameters* d = list->device_record(i);
    if (!d || !d->active || !device_type_is_beacon_or_rovik(d->type_code)) continue;
    const bool member = submaps.beacon_in_any_submap(uint8_t(d->radio_address), true);
    if (!device_type_is_rovik(d->type_code) && !member) continue;
    if (force_sleep_wake(*d, 2, false)) ++woken;
  }
  if (device_command_hooks().range_matrix_clear) device_command_hooks().range_matrix_clear();
  command_journal("WAKEMAP: targeted wake of " + std::to_string(woken) + " map devices (no broadcast)");
  answer("OK wakemap: targeted wake sent to " + std::to_string(woken) +
         " map devices (submap members + roviks); strangers stay asleep");
}

void cmd_mapupload(const std::string& raw) {
  const command_rest line = split_at_first_blank(raw);
  const std::string word = lower_ascii(line.rest);
  if (!line.has_blank || (word != "on" && word != "off")) {
    answer("ERROR mapupload: usage: mapupload on|off");
    return;
  }
  trobot_vodudoduz_parameters* d0 = modem();
  if (!d0) {
    answer("ERROR mapupload: no modem");
    return;
  }
  tvodudoduz_parameter_enabling* row = d0->rows.auto_upload_map_to_roviks;
  if (!row) {
    answer("NOT applied: mapupload " + word + " - the unit on the port has no auto upload switch");
    return;
  }
  const bool was = row->is_enabled();
  row->set_enabled(word == "on");
  mark_row_changed(*row);
  if (!write_router_params(*d0, false, false)) {
    // Nothing went to the modem: the row shows what the modem holds again.
    row->set_enabled(was);
    row->set_modified_as(false, false);
    answer("NOT applied: mapupload " + word + " - the router parameters were not written: " + router_write_refusal());
    return;
  }
  command_journal("MAPUPLOAD: " + word);
  answer("OK mapupload: auto upload map to roviks -> " + word + " (router parameters written)");
}

void cmd_rovikmap(const std::string& raw) {
  const command_rest line = split_at_first_blank(raw);
  if (!line.has_blank) {
    answer("ERROR rovikmap: usage: rovikmap <addr>");
    return;
  }
  // The target travels in one byte: an address beyond 254 would name another device.
  const std::optional<int32_t> a = radio_address_of(split_at_first_blank(line.rest).word);
  if (!a) {
    answer("ERROR rovikmap: bad address");
    return;
  }
  trobot_vodudoduz_parameters* d0 = modem();
  if (!d0) {
    answer("ERROR rovikmap: no modem");
    return;
  }
  const uint8_t target = uint8_t(*a);
  if (!send_misc_command(*d0, misc::kUploadMap, &target, 1, 0)) {
    answer("NOT applied: rovikmap - the modem did not take the map upload command (port closed or modem not "
           "identified yet)");
    return;
  }
  const std::string as = std::to_string(*a);
  command_journal("ROVIKMAP: map upload to rovik " + as + " requested");
  answer("OK rovikmap: map upload to rovik " + as +
         " requested via the modem - watch for \"Uploading map to beacon\"/\"Map upload finished\"");
}

void cmd_erasemap(const std::string&) {
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  if (!d0) {
    answer("ERROR erasemap: no modem");
    return;
  }
  // Only a modem holds the map this erases: a selected beacon or mobile beacon would lose its
  // own map instead, so the erase goes to device 0 then.
  trobot_vodudoduz_parameters* target = list->selected_device();
  if (!target || !device_type_is_modem(target->type_code)) target = d0;
  if (!erase_map(*target, false, 0, nullptr, 0)) {
    answer("NOT applied: erasemap - " + name_of(*target) +
           " did not take the erase command (port closed, not a modem or not identified yet); floor plans and "
           "the view kept");
    return;
  }
  floors_list().remove_floorplans();
  if (map_view_command_hooks().reset_view) map_view_command_hooks().reset_view();
  command_journal("ERASEMAP: map erased (headless = the GUI Erase map button)");
  answer("OK erasemap: erase_map sent to the modem (same as the GUI button); the modem rebuilds the map from the "
         "stationary distances - watch status / the map; restore = loadmap <autosave>");
}

void cmd_mapapply(const std::string&) {
  trobot_vodudoduz_parameters* d0 = modem();
  if (!d0) {
    answer("ERROR mapapply: no modem");
    return;
  }
  if (!map_changed()) {
    answer("OK mapapply: nothing waiting for apply");
    return;
  }
  if (!apply_map_changes(*d0)) {
    answer("NOT applied: mapapply - the modem did not take the map changes (port closed or modem not identified "
           "yet)");
    return;
  }
  command_journal("MAPAPPLY: pending map changes committed");
  answer("OK mapapply: pending map changes committed to the modem");
}

void cmd_search(const std::string&) {
  trobot_vodudoduz_parameters* d0 = modem();
  if (!d0) {
    answer("ERROR search: no modem");
    return;
  }
  command_journal("SEARCH: preliminary search window opened");
  if (!send_misc_command(*d0, 55, nullptr, 0, 0)) {
    answer("NOT applied: search - the modem did not take the preliminary search command (port closed or modem "
           "version not read yet)");
    return;
  }
  answer("OK search: preliminary search window opened on the modem - new/changed addresses may register now; "
         "follow with \"wake\"");
}

}  // namespace

void add_map_file_commands(command_dispatcher& d) {
  d.set_handler("loadmap", cmd_loadmap);
  d.set_handler("wakemap", cmd_wakemap);
  d.set_handler("mapupload", cmd_mapupload);
  d.set_handler("rovikmap", cmd_rovikmap);
  d.set_handler("erasemap", cmd_erasemap);
  d.set_handler("mapapply", cmd_mapapply);
  d.set_handler("search", cmd_search);
}

}  // namespace vz
