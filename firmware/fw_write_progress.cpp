/*
 * Keeps the program's one firmware write progress record and turns it into newline-ended lists of
 * text. The record must be sized with set_block_count before statuses are stored, as a status for
 * a block outside that size is dropped. The list functions only read it: each gives a shared loop
 * a rule for one index, and an empty result adds no line.
 */
#include "firmware/fw_write_progress.h"

#include <algorithm>
#include <cstdio>

namespace vz {

void fw_write_progress_record::set_block_count(int32_t n) {
  block_count = std::max(n, 0);
  // All nine strips get the same length as block_count, so one check against it covers every
  // strip.
  for (auto& strip : block_status) strip.assign(size_t(block_count), 0);
  block_error.assign(size_t(block_count), 0);
}

fw_write_progress_record& fw_write_progress() {
  static fw_write_progress_record record;
  return record;
}

void fw_set_block_status(fw_write_progress_record& p, int32_t round, int32_t block, uint8_t status) {
  if (block < 0 || block >= p.block_count || round < 0 || round >= kFwRounds) return;
  const size_t b = size_t(block);
  p.block_status[0][b] = status;
  if (round == 0) {
    p.block_status[1][b] = status;
    return;
  }
  // Strip 0 is left out because it has just taken this 100. A block done in round 1 and reported
  // again in round 3 is found in strip 2, so strip 4 stays unchanged.
  if (status == 100)
    for (int32_t r = 1; r <= round; ++r)
      if (p.block_status[size_t(r)][b] == 100) return;
  p.block_status[size_t(round + 1)][b] = status;
}

namespace {
template <class Line>
std::string lines_of(size_t count, Line line) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    const std::string l = line(i);
    if (!l.empty()) out += l + "\n";
  }
  return out;
}
}  // namespace

std::string fw_devices_list_text(const fw_write_progress_record& p) {
  return lines_of(255, [&](size_t a) -> std::string {
    if (p.device_state[a] == fw_device_not_involved) return {};
    char buf[8];
    std::snprintf(buf, sizeof buf, "%03d", int(a));
    return std::string(buf) + (p.device_state[a] == fw_device_written ? " OK" : "");
  });
}

std::string fw_units_list_text(const fw_write_progress_record& p, size_t unit_count) {
  // The cap keeps u inside the 256-entry arrays, whatever count is passed.
  return lines_of(std::min<size_t>(unit_count, 255), [&](size_t u) -> std::string {
    if (p.device_state[u] == fw_device_not_involved) return {};
    char buf[16];
    // Only the low 24 bits are shown: 0x12345678 gives "345678".
    std::snprintf(buf, sizeof buf, "%06X", unsigned(p.device_cpu_id[u] & 0xFFFFFF));
    return std::string(buf) + (p.device_state[u] == fw_device_written ? " OK" : "");
  });
}

std::string fw_error_blocks_text(const fw_write_progress_record& p) {
  return lines_of(p.block_error.size(), [&](size_t b) { return p.block_error[b] ? std::to_string(b) : std::string(); });
}

std::string fw_error_ranges_text(const fw_write_progress_record& p) {
  return lines_of(p.block_error.size(), [&](size_t b) {
    if (b % 256 != 0 || !p.block_error[b]) return std::string();
    return std::to_string(b) + ".." + std::to_string(b + 255);
  });
}

}  // namespace vz
