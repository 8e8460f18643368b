/*
 * Packs device, inode, size and both times of a stat result into one comparable value.
 */
#include "base/util/file_identity.h"

#include <sys/stat.h>

namespace vz {

namespace {

int64_t ns_of(const struct timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

}  // namespace

file_identity identity_of(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_size, ns_of(st.st_mtim), ns_of(st.st_ctim)};
}

}  // namespace vz
