#include "map/links/map_saver_links_on_program.h"

#include <QString>
#include <filesystem>

#include "app/widgets/file_dialogs.h"
#include "base/settings/global_params.h"
#include "base/strings/string_table.h"
#include "base/util/message_dlg.h"
#include "devices/blocks/main_modem_guard.h"
#include "devices/blocks/network_blocks.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/records/radio_change_journal.h"
#include "devices/records/robots_list.h"
#include "live/log/loggers.h"
#include "map/engine/repaint_request.h"

namespace vz {

std::optional<std::string> map_saver_links_on_program::choose_save_file(const std::string&,
                                                                        const std::string& proposed) {
  const QString chosen = save_file_name(nullptr, QStringLiteral("Save map"), QString::fromStdString(proposed),
                                        QStringLiteral("Map files (*.ini);;All files (*)"), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.toStdString();
}

bool map_saver_links_on_program::confirm_overwrite(const std::string&) {
  return message_dlg(ml_string(s_msg_file_already_exist_overwrite), dlg_confirmation, btn_yes | btn_no) == res_yes;
}

bool map_saver_links_on_program::main_modem_confirmed() { return check_main_modem_changed(); }

bool map_saver_links_on_program::identity_guard_on() { return gparams().autosave_identity_guard; }

void map_saver_links_on_program::journal(const std::string& line) {
  device_links().automation->journal_write(line);
}

void map_saver_links_on_program::log_map_file_link() { vz::log_map_file_link(); }

void map_saver_links_on_program::log_floorplan_link(const map_floorplan_link& l) {
  log_floorplan_file_link(l.floor, l.file, l.shift_x, l.shift_y, l.scale);
}

// The history keeps a snapshot by its name inside the map-build folder.
void map_saver_links_on_program::record_map_state(const std::string& file, bool record) {
  map_state_history().record_map_state(std::filesystem::path(file).filename().string(), record);
}

void map_saver_links_on_program::record_map_load(const std::string& file) {
  map_state_history().record_map_load(file);
}

// A state from the history goes as such (mode 1), a saved map as an ordinary write (3).
void map_saver_links_on_program::upload_submaps(bool from_history) {
  trobots_list* list = list_();
  if (!list || !list->modem_present()) return;
  trobot_vodudoduz_parameters* d0 = list->device0();
  write_submap_params(*d0, from_history ? 1 : 3, false, 0);
  write_devices_submaps_mask(*d0);
}

// A recorded state is back: nothing waits to be applied any more.
void map_saver_links_on_program::map_state_applied(bool) {
  set_map_changed(false);
  request_map_repaint();
}

void map_saver_links_on_program::report_refusal(const std::string& text) {
  message_dlg(text, dlg_warning, btn_ok);
}

// The history's snapshots are the map file's; it records them itself, by name.
std::string map_state_files_on_map_saver::save_state_snapshot() {
  const std::string path = map_saver().write_state_snapshot();
  return path.empty() ? std::string() : std::filesystem::path(path).filename().string();
}

bool map_state_files_on_map_saver::switch_to_map_state(const std::string& path, bool upload) {
  return map_saver().switch_to_map_state(path, upload);
}

// A read waits while changes are not applied or the map builds its submaps itself; a write
// is preceded by a snapshot and, outside an apply, an automatic save of the map.
bool submap_map_state_on_map_saver::unsaved_changes() { return map_changed(); }

bool submap_map_state_on_map_saver::automatic_build_mode() { return auto_map_build_active(); }

void submap_map_state_on_map_saver::save_state_snapshot() { map_state_history().save_state_snapshot(true); }

void submap_map_state_on_map_saver::autosave_map() { map_saver().save_map(false, std::string(), 0); }

}  // namespace vz
