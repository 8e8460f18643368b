/*
 * Reads the last map file's name from the shared map saver and has it save the map without log
 * links, returning the saver's string.
 */
#include "map/links/live_map_files_on_map_saver.h"

#include "map/data/map_project_file.h"

namespace vz {

std::string live_map_files_on_map_saver::current_map_file() { return map_saver().last_map_file(); }

std::string live_map_files_on_map_saver::save_map_for_log() {
  return map_saver().save_map(false, "", kSaveNoLogLinks);
}

}  // namespace vz
