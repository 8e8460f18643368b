// A log cache for the live data's fuzz targets: it reads every byte a logger hands over, so
// that the sanitizer checks it, and aborts when a record's CSV line would not stay one line.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "live/live_links.h"
#include "live/log/log_lines.h"

namespace fuzzsupport {

struct touching_log final : vz::live_log_cache {
  uint32_t sum = 0;
  void touch(const vz::log_record& r) {
    for (uint8_t b : r.data) sum += b;
    for (char c : r.text) sum += uint8_t(c);
    vz::log_item item;
    if (!vz::build_log_item(r, vz::log_line_context{}, item)) return;
    for (const std::string& field : item.fields)
      for (char c : field)
        if (c == '\r' || c == '\n') std::abort();
  }
  void insert(vz::log_record&& r) override { touch(r); }
  void split() override {}
  void insert_debug(vz::log_record&& r) override { touch(r); }
};

}  // namespace fuzzsupport
