/*
 * Bodies for two pure virtual links; overriders must still replace them but may call them
 * qualified.
 */
#include "diagnostics/pairdist/pairdist_links.h"

#include "base/util/data_folders.h"
#include "base/util/file_stamps.h"

namespace vz {

std::string pairdist_devices::distances_folder() { return vz::distances_folder(); }
std::string pairdist_devices::today_stamp() { return file_stamp_date(); }

}  // namespace vz
