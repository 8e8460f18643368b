// One record of the CSV log as a logger builds it: its line type and stream code, the
// record time (day-based date-time) and what the line writes: the record's bytes as the
// stream handed them over, or text fields. The line formats are the log writer's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vz {

struct log_record {
  int32_t line_type = 0;
  int32_t code = 0;
  double time = 0;
  std::vector<uint8_t> data;
  std::string text;
  // Fused inertial records: origin (0 received, 1 restored), arrival, device stamp and
  // the stamp guard's verdict.
  int32_t origin = 0;
  int64_t arrival_ms = 0;
  int64_t stamp = 0;
  int32_t guard = -1;
};

template <class Record>
log_record make_log_record(int32_t line_type, int32_t code, double time, const Record& r) {
  log_record out;
  out.line_type = line_type;
  out.code = code;
  out.time = time;
  const auto* p = reinterpret_cast<const uint8_t*>(&r);
  out.data.assign(p, p + sizeof(Record));
  return out;
}

}  // namespace vz
