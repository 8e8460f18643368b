/*
 * Repeats write(2) from the first unsent byte until none is left; an empty text succeeds without
 * any call.
 */
#include "base/util/whole_write.h"

#include <unistd.h>

#include <cerrno>

namespace vz {

bool write_whole(int fd, std::string_view text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace vz
