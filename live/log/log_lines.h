// The lines of the CSV log, one builder per line type. The loggers hand over what they
// logged (log_record: the stream record's bytes or the event's payload); the builders
// read each field at its byte offset and format it. Values read besides the record (the
// last RHU status, the arrival column switch, the pump's arrival time) come in a context
// taken at the moment the record is logged.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "live/log/log_item.h"
#include "live/log/log_record.h"

namespace vz {

constexpr int32_t kLineMapFileLink = 1;
constexpr int32_t kLineFloorplanLink = 2;
constexpr int32_t kLineModem49Position = 32;
constexpr int32_t kLineUserPayload = 43;
constexpr int32_t kLineRtpRovik = 44;
constexpr int32_t kLineGyroZero = 49;
constexpr int32_t kLineFreezeSubmap = 61;

struct log_line_context {
  bool arrival_column = true;
  int64_t pack_arrival_ms = 0;  // the pump's arrival time, 0 outside the pump
  int64_t now_ms = 0;           // Unix ms of the moment the record is built
  // The last RHU status: RSSI (dBm), radio packets read, receive overruns, USB frames
  // sent, USB busy refusals; the extra bytes and their valid flag.
  int32_t rhu_rssi = 0;
  std::array<int32_t, 4> rhu_counters{};
  bool rhu_extra_valid = false;
  std::array<int32_t, 6> rhu_extra{};
  // Stream-fill totals of the last completed second: real, filled, lost.
  std::array<int32_t, 3> fill_totals{};
};

// The context as the live data stands now.
log_line_context current_log_line_context();

// Builds the line of a logged record. False when the record writes no line (a general
// event other than the time diagnostics; a record too short for its type).
bool build_log_item(const log_record& r, const log_line_context& ctx, log_item& out);

// The line types whose callers hand over values rather than bytes.
log_item map_file_link_item(double t, std::string_view path);
log_item floorplan_link_item(double t, int32_t floor, std::string_view file, float shift_x, float shift_y,
                             float scale);
struct modem49_distance {
  uint8_t address = 0;
  float metres = 0;
};
// Line 32 counts from the log start and from the previous line 32 (program-wide).
struct modem49_clock {
  double log_start = 0;
  double previous = 0;
};
log_item modem49_position_item(double t, modem49_clock& clock, uint8_t address, float x, float y, float z,
                               const std::vector<modem49_distance>& distances, uint32_t value,
                               const std::array<uint32_t, 3>& values);
log_item user_payload_item(double t, uint8_t address, const uint8_t* bytes, int first, int count);
log_item rtp_rovik_item(double t, uint8_t address, int second_source, double x, double y, double z);
log_item gyro_zero_item(double t, int32_t address, const std::array<double, 3>& offsets);
log_item freeze_submap_item(double t, int32_t submap, bool flag);
log_item rovik_log_ext_item(double t, uint8_t block_code, const uint8_t* bytes, int count);
log_item empty_item(double t);

}  // namespace vz
