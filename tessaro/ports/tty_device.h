// Recognising a tty device node before anything opens it. The program compiles this file
// in as well, to judge a port name it was given before handing it to the library.
#pragma once

#include <string>

namespace tessaro {

// Whether the path (symbolic links followed) names a character device of one of the
// kernel's tty drivers.
bool is_tty_device_path(const std::string& path);

}  // namespace tessaro
