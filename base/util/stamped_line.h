// One line appended to a small text file beside the program, led by the local time.
#pragma once

#include <string>

namespace vz {

// Appends the local time formatted by time_format (strftime), then text, then a line
// end; creates the file when missing. Errors are swallowed: callers are diagnostics.
void append_stamped_line(const std::string& path, const char* time_format, const std::string& text);

}  // namespace vz
