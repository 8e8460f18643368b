// What loading a map file onto the devices needs of the program: the dialogs, the map
// window's notice, marks and load button, the journal, the actions log and the settings.
#pragma once

#include <cstdint>
#include <string>

#include "map/files/map_load.h"

namespace vz {

class map_load_links_on_program final : public map_load_links {
 public:
  void error_dialog(const std::string& text) override;
  void map_notice(const std::string& text, int seconds, uint32_t colour, int font_size) override;
  void journal(const std::string& line) override;
  void actions_log_load_map(const std::string& path) override;
  void clear_map_marks() override;
  void enable_load_button(bool enabled) override;
  void log_map_links() override;
  bool no_wake() override;
  bool force_classic_nia() override;
  bool modem_radio_always() override;
};

}  // namespace vz
