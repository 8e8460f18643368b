/*
 * Turns the save dialog's answer into an optional path, so that an empty name reaches the caller
 * as nullopt.
 */
#include "map/links/abs_calibrat_form_links_on_file_dialogs.h"

#include "app/widgets/file_dialogs.h"
#include "base/util/data_folders.h"

namespace vz {

std::optional<std::string> abs_calibrat_form_links_on_file_dialogs::choose_save_file(const std::string& folder,
                                                                                     const std::string& proposed) {
  const QString name =
      save_file_name(window_(), "Save calibration file", QString::fromStdString(folder + "/" + proposed),
                     "Coordinates calibration file (*.ccl);;*.* (*)");
  if (name.isEmpty()) return std::nullopt;
  return name.toStdString();
}

// The vz:: picks the free function; unqualified, the name would find this method and recurse
// without end.
std::string abs_calibrat_form_links_on_file_dialogs::calibration_folder() { return vz::calibration_folder(); }

}  // namespace vz
