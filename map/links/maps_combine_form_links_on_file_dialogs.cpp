/*
 * Wraps the program's file dialogs and integer box for the map files editor, turning Qt strings
 * into standard ones and a dismissed dialog into no value.
 */
#include "map/links/maps_combine_form_links_on_file_dialogs.h"

#include "app/tools/input_box_form.h"
#include "app/widgets/file_dialogs.h"

namespace vz {

namespace {
// Qt's file dialogs return an empty name when the user cancels, so callers test for a missing
// value and never receive an empty path.
std::optional<std::string> chosen(const QString& name) {
  if (name.isEmpty()) return std::nullopt;
  return name.toStdString();
}
}  // namespace

std::optional<std::string> maps_combine_form_links_on_file_dialogs::choose_open_file(const std::string& preset) {
  return chosen(
      open_file_name(window_(), "Open map file", QString::fromStdString(preset), "*.ini (*.ini);;*.* (*)"));
}

std::optional<std::string> maps_combine_form_links_on_file_dialogs::choose_save_file(const std::string& preset) {
  // With this option the dialog accepts an existing file without asking about overwriting it.
  return chosen(save_file_name(window_(), "Save map file", QString::fromStdString(preset),
                               "*.ini (*.ini);;*.* (*)", nullptr, QFileDialog::DontConfirmOverwrite));
}

void maps_combine_form_links_on_file_dialogs::ask_int(const std::string& caption, int32_t value, int32_t min,
                                                      int32_t max, std::function<void(int32_t)> on_accept) {
  ask_confirmed_int(inputbox_adv_form(), caption, value, min, max, std::move(on_accept));
}

}  // namespace vz
