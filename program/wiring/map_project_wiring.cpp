// The map project file in the program: the map saver reads and writes the device list's
// records and rows by the file's key names, moves the map items, asks the operator through
// the shell's dialogs, writes the event journal and the CSV log's link lines and sends
// loaded submaps to the modem; the zone editor edits the zones list; the live data links
// the file last saved or loaded and saves the map into a new log's header.

#include <QFileDialog>
#include <filesystem>
#include <QString>

#include "base/device_helpers/device_type_helpers.h"
#include "base/settings/global_params.h"
#include "base/strings/string_table.h"
#include "base/util/data_folders.h"
#include "base/util/message_dlg.h"
#include "devices/blocks/main_modem_guard.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/submap_map_state.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/records/radio_change_journal.h"
#include "devices/records/robots_list.h"
#include "live/live_links.h"
#include "live/log/loggers.h"
#include "map/data/limiting_zone_model.h"
#include "map/data/map_project_file.h"
#include "map/data/map_state_history.h"
#include "map/data/submap_model.h"
#include "map/files/map_load.h"
#include "map/editors/map_editors.h"
#include "map/engine/repaint_request.h"
#include "map/view/device_item.h"
#include "map/view/map_view.h"
#include "map/window/list_map_file_devices.h"
#include "map/window/map_file_commands.h"
#include "map/window/zones_for_program.h"
#include "program/wiring/wiring.h"
#include "tessaro.h"

namespace vz {

namespace {

class saver_links_for_program final : public map_saver_links {
 public:
  std::optional<std::string> choose_save_file(const std::string& folder, const std::string& proposed) override {
    const QString chosen = QFileDialog::getSaveFileName(nullptr, QStringLiteral("Save map"), QString::fromStdString(proposed),
                                                        QStringLiteral("Map files (*.ini);;All files (*)"), nullptr,
                                                        QFileDialog::DontConfirmOverwrite);
    (void)folder;
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.toStdString();
  }
  bool confirm_overwrite(const std::string&) override {
    return message_dlg(ml_string(s_msg_file_already_exist_overwrite), dlg_confirmation, btn_yes | btn_no) == res_yes;
  }
  bool main_modem_confirmed() override { return check_main_modem_changed(); }
  bool identity_guard_on() override { return gparams().autosave_identity_guard; }
  void journal(const std::string& line) override { device_links().automation->journal_write(line); }
  void log_map_file_link() override { vz::log_map_file_link(); }
  void log_floorplan_link(const map_floorplan_link& l) override {
    log_floorplan_file_link(l.floor, l.file, l.shift_x, l.shift_y, l.scale);
  }
  // The history keeps a snapshot by its name inside the map-build folder.
  void record_map_state(const std::string& file, bool record) override {
    map_state_history().record_map_state(std::filesystem::path(file).filename().string(), record);
  }
  void record_map_load(const std::string& file) override { map_state_history().record_map_load(file); }
  void upload_submaps(bool from_history) override {
    trobots_list* list = robots_list();
    trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
    if (!d0 || !d0->active || !device_type_is_modem(d0->type_code)) return;
    write_submap_params(*d0, from_history ? 1 : 3, false, 0);
    write_devices_submaps_mask(*d0);
  }
  // A recorded state is back: nothing waits to be applied any more.
  void map_state_applied(bool) override {
    set_map_changed(false);
    request_map_repaint();
  }
  void report_refusal(const std::string& text) override { message_dlg(text, dlg_warning, btn_ok); }
};

// The history's snapshots are the map file's; it records them itself.
class state_files_for_history final : public map_state_files {
 public:
  std::string save_state_snapshot() override {
    const std::string path = map_saver().write_state_snapshot();
    return path.empty() ? std::string() : std::filesystem::path(path).filename().string();
  }
  bool switch_to_map_state(const std::string& path, bool upload) override {
    return map_saver().switch_to_map_state(path, upload);
  }
};

// Device 0's submap exchange asks the map's own state: a read waits while changes are not
// applied or the map builds its submaps itself; a write is preceded by a snapshot and, outside
// an apply, an automatic save of the map.
class submap_state_for_devices final : public submap_map_state {
 public:
  bool unsaved_changes() override { return map_changed(); }
  bool automatic_build_mode() override { return auto_map_build_active(); }
  void save_state_snapshot() override { map_state_history().save_state_snapshot(true); }
  void autosave_map() override { map_saver().save_map(false, std::string(), 0); }
};

// The zone editor edits the zones list; zone points are map coordinates.
class zones_for_editor final : public limiting_zone_model {
 public:
  int zone_count() override { return zones_list().count(); }
  limiting_zone* zone(int index) override { return zones_list().zone_at(index); }
  int selected_index() override { return zones_list().index_of(zones_list().selected()); }
  void select(int index) override { zones_list().select_zone_index(index); }
  int add_zone() override {
    zones_list().add_zone();
    return zones_list().count() - 1;
  }
  tvector_3d to_plane(int, const tvector_3d& w) override { return w; }
  tvector_3d to_world(int, const tvector_3d& p) override { return p; }
  void schedule_upload(int index) override {
    if (tlimiting_zone* z = zones_list().zone_at(index)) z->schedule_upload();
  }
  bool zones_window_visible() override { return zones_list().window().shown(); }
  bool submap_without_service_zone() override { return main_submaps().first_without_service_area() != nullptr; }
  bool drawing_allowed() override {
    trobots_list* list = robots_list();
    const trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
    return d0 && d0->active && device_type_is_modem(d0->type_code);
  }
  bool auto_build_enabled() override {
    trobots_list* list = robots_list();
    const trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
    const auto* row = d0 ? d0->rows.automatic_map_build_enabled : nullptr;
    return row && row->is_enabled();
  }
  bool bound_position(int address, tvector_3d& out) override {
    trobots_list* list = robots_list();
    const trobot_vodudoduz_parameters* d = list && address >= 0 && address <= 254 ? list->device(address) : nullptr;
    trobot_map_view* view = current_map_view();
    tdrawitem_ultrasound_beacon_calc* item = view ? view->find_device_item(address) : nullptr;
    if (!d || !d->active || d->sleeping || !device_type_is_rovik(d->type_code) || !item) return false;
    out = item->map_position();
    return true;
  }
};

// The live data's view of the map file: the one saved or loaded last, and a save for a new
// log's header (which writes no link lines of its own).
class map_files_for_live final : public live_map_files {
 public:
  std::string current_map_file() override { return map_saver().last_map_file(); }
  std::string save_map_for_log() override { return map_saver().save_map(false, "", kSaveNoLogLinks); }
};

// The map window's save and load buttons.
class map_file_commands_for_program final : public map_file_commands {
 public:
  void save_map() override { map_saver().save_map(true, "", 0); }
  // The loading window takes the operator through loading a file onto the devices.
  void load_map() override { open_map_loading_window(); }
  void open_zones_editor() override { vz::open_zones_editor(); }
};

}  // namespace

limiting_zone_model& zones_model_for_editor() {
  static zones_for_editor zones;
  return zones;
}

map_file_commands& map_file_commands_for_window() {
  static map_file_commands_for_program commands;
  return commands;
}

void wire_map_project() {
  static list_map_file_devices devices(&robots_list);
  static saver_links_for_program links;
  static map_files_for_live files;
  map_saver().set_devices(&devices);
  map_saver().set_links(&links);
  map_saver().set_map_folder(maps_folder());
  live_links().map_files = &files;
  editor_links().limiting_zones = &zones_model_for_editor();
  make_zones_window();
  static state_files_for_history state_files;
  map_state_history().set_files(&state_files);
  static submap_state_for_devices submap_state;
  submap_map_state_link() = &submap_state;
  wire_map_load();
}

}  // namespace vz
