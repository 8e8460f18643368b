// The CSV log's cache as the loggers see it, keeping every record inserted.
#pragma once

#include <vector>

#include "live/live_links.h"
#include "live/log/log_record.h"

namespace testsupport {

struct captured_log : vz::live_log_cache {
  std::vector<vz::log_record> records;
  void insert(vz::log_record&& r) override { records.push_back(std::move(r)); }
  void insert_debug(vz::log_record&&) override {}
  void split() override {}
};

}  // namespace testsupport
