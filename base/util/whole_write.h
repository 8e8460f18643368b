// Writing a whole text to a file descriptor: short writes resumed, interruptions retried.
#pragma once

#include <string_view>

namespace vz {

// False when the descriptor took less than all of it.
bool write_whole(int fd, std::string_view text);

}  // namespace vz
