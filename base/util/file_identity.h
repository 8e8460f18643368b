// What tells one version of a file from another without reading it: a file renamed into
// place is another inode, one written in place another size or time.
#pragma once

#include <sys/types.h>

#include <cstdint>

struct stat;

namespace vz {

struct file_identity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t modified_ns = 0;
  int64_t changed_ns = 0;
  bool operator==(const file_identity&) const = default;
};

file_identity identity_of(const struct stat& st);

}  // namespace vz
