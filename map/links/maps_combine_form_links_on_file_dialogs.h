// The map files editor's open and save dialogs and its integer box, over the window that
// asks (looked up at every call: the links are made before it).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "map/tools/maps_combine_form.h"

class QWidget;

namespace vz {

class maps_combine_form_links_on_file_dialogs final : public maps_combine_form_links {
 public:
  explicit maps_combine_form_links_on_file_dialogs(QWidget* (*window)()) : window_(window) {}
  std::optional<std::string> choose_open_file(const std::string& preset) override;
  std::optional<std::string> choose_save_file(const std::string& preset) override;
  void ask_int(const std::string& caption, int32_t value, int32_t min, int32_t max,
               std::function<void(int32_t)> on_accept) override;

 private:
  QWidget* (*window_)();
};

}  // namespace vz
