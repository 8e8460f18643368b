/*
 * Supplies the default data folder and file stamp by passing each request to a shared helper; a
 * derived class may override either.
 */
#include "diagnostics/accelcal/accelcal_links.h"

#include "base/util/data_folders.h"
#include "base/util/file_stamps.h"

namespace vz {

// The vz:: prefix is needed: inside the class a bare imu_folder() would find this method and call
// itself without end.
std::string accel_cal_devices::imu_folder() { return vz::imu_folder(); }
std::string accel_cal_devices::file_stamp() { return file_stamp_minutes(); }

}  // namespace vz
