// The absolute calibration window's save dialog, over the window that asks (looked up at
// every call: the links are made before it), and the calibration files' folder.
#pragma once

#include <optional>
#include <string>

#include "map/tools/abs_calibrat_form.h"

class QWidget;

namespace vz {

class abs_calibrat_form_links_on_file_dialogs final : public abs_calibrat_form_links {
 public:
  explicit abs_calibrat_form_links_on_file_dialogs(QWidget* (*window)()) : window_(window) {}
  std::optional<std::string> choose_save_file(const std::string& folder, const std::string& proposed) override;
  std::string calibration_folder() override;

 private:
  QWidget* (*window_)();
};

}  // namespace vz
