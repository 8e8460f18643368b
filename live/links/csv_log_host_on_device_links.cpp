/*
 * Answers the stream log's requests by passing them to the map files, the notice window, the
 * modem's time sync and the loggers. Only the choice of the header's map file holds logic of its
 * own.
 */
#include "live/links/csv_log_host_on_device_links.h"

#include "devices/blocks/network_blocks.h"
#include "devices/checks/check_links.h"
#include "devices/records/robots_list.h"
#include "live/live_links.h"
#include "live/log/loggers.h"

namespace vz {

std::string csv_log_host_on_device_links::map_file_for_header(const std::string& wish) {
  // A file asked for by name wins and skips the save below.
  if (!wish.empty()) return wish;
  // The map is saved as the log starts; without a map to save, the file in force.
  const std::string saved = live_links().map_files->save_map_for_log();
  return saved.empty() ? live_links().map_files->current_map_file() : saved;
}

void csv_log_host_on_device_links::map_notice(const std::string& text, int32_t seconds, uint32_t colour, int32_t font_size) {
  notices_.show_notice(text, seconds, colour, font_size);
}

void csv_log_host_on_device_links::new_log_event() { modem_time_sync_on_event(robots_list(), "new log"); }

// Reads the same loggers() field that the clear below empties, so after a clear this returns an
// empty string until a new file is linked.
std::string csv_log_host_on_device_links::last_linked_map_file() { return loggers().last_linked_map_file; }

void csv_log_host_on_device_links::clear_last_linked_map_file() { loggers().last_linked_map_file.clear(); }

void csv_log_host_on_device_links::map_link_due_in_a_second() { set_map_link_due_in_a_second(); }

}  // namespace vz
