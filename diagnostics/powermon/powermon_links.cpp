/*
 * Default clock, data folder and date stamp, taken from the program's utilities; a derived class
 * may override them.
 */
#include "diagnostics/powermon/powermon_links.h"

#include "base/util/data_folders.h"
#include "base/util/date_time.h"
#include "base/util/file_stamps.h"

namespace vz {

double power_monitor_links::now() { return now_local_days(); }
std::string power_monitor_links::data_folder() { return power_monitor_folder(); }
std::string power_monitor_links::today_stamp() { return file_stamp_date(); }

}  // namespace vz
