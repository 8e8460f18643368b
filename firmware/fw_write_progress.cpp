#include "firmware/fw_write_progress.h"

#include <algorithm>

namespace vz {

void fw_write_progress_record::set_block_count(int32_t n) {
  block_count = std::max(n, 0);
  for (auto& strip : block_status) strip.assign(size_t(block_count), 0);
  block_error.assign(size_t(block_count), 0);
}

fw_write_progress_record& fw_write_progress() {
  static fw_write_progress_record record;
  return record;
}

}  // namespace vz
