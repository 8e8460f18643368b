// Time stamps in generated file names: they sort by time in a plain listing and hold no
// character a file system refuses. Example: 2024_03_05__140709_042.
#pragma once

#include <cstdint>
#include <string>

#include "base/util/date_time.h"

namespace vz {

std::string date_stamp(uint16_t year, uint16_t month, uint16_t day);
std::string file_stamp_date();                    // 2024_03_05
std::string file_stamp_minutes();                 // 2024_03_05__1407
std::string file_stamp_seconds();                 // 2024_03_05__140709
std::string file_stamp_ms(double local_days);     // 2024_03_05__140709_042
std::string file_stamp_minutes_at(double local_days);
std::string file_stamp_seconds_at(double local_days);

// The name unchanged when it holds a '.' anywhere, else the name plus the extension.
std::string add_ext_if_missing(const std::string& name, const std::string& ext);
// Clears the write protection of a file; errors are swallowed.
void clear_read_only(const std::string& name);
// Deletes a file even when it is write-protected; errors are swallowed.
void delete_file_forced(const std::string& name);

}  // namespace vz
