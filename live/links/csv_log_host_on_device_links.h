// The stream log's host in the running program: the map file the header copies (the map
// saver's current file while there is no map to save first), the notice at the bottom of
// the map, the PC time written to the modem at every new file, and the loggers' memory of
// the linked map file.
#pragma once

#include "live/log/log_file.h"

namespace vz {

class check_window;

class csv_log_host_on_device_links final : public csv_log_host {
 public:
  // The notices go to the window's lists.
  explicit csv_log_host_on_device_links(check_window& notices) : notices_(notices) {}
  std::string map_file_for_header(const std::string& wish) override;
  void map_notice(const std::string& text, int32_t seconds, uint32_t colour, int32_t font_size) override;
  void new_log_event() override;
  std::string last_linked_map_file() override;
  void clear_last_linked_map_file() override;
  void map_link_due_in_a_second() override;

 private:
  check_window& notices_;
};

}  // namespace vz
