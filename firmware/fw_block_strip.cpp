/*
 * Turns the block results of a write in rounds into one state and status per pixel column, and
 * those into a colour. The column pass follows one of three rules, for the running round, for
 * strip 1 or for a later strip. Where several blocks round to the same column, the last one to
 * write it wins. Nothing is kept between calls.
 */
#include "firmware/fw_block_strip.h"

#include <cmath>

#include "base/util/colors.h"

namespace vz {

namespace {

constexpr uint32_t kNearlyGreen = 0x008040;
constexpr uint8_t kConfirmed = 100;

}  // namespace

bool fw_strip_is_current(const fw_write_progress_record& progress, int32_t strip) {
  // Rounds count from 0 and strips from 1, so round 2 is strip 3. Without the first test, round -1
  // would make strip 0 current.
  return progress.round >= 0 && strip - 1 == progress.round;
}

bool fw_strip_columns(const fw_write_progress_record& progress, int32_t strip, int32_t width,
                      std::vector<fw_strip_column>& out) {
  out.clear();
  const int32_t n = progress.block_count;
  if (strip < 1 || strip > kFwRounds || width <= 0 || n <= 0) return false;
  const auto& status = progress.block_status;
  if (int64_t(status[size_t(strip)].size()) < n) return false;
  // Lower arrays shorter than the block count count as holding nothing.
  auto at = [&](int32_t array, int32_t block) -> uint8_t {
    const auto& a = status[size_t(array)];
    return size_t(block) < a.size() ? a[size_t(block)] : 0;
  };
  auto column_of = [&](int32_t block) {
    const auto c = int32_t(std::lround(double(block) / n * width));
    // Block 9 of 10 on 4 columns gives lround(3.6) = 4, one past the end, so it is held at column
    // 3.
    return c > width - 1 ? width - 1 : c;
  };
  const bool current = fw_strip_is_current(progress, strip);
  // A strip wider than the block count has columns that no block maps to; they keep this fill.
  out.assign(size_t(width), fw_strip_column{current || strip == 1 ? fw_strip_done : fw_strip_blank, 0});
  if (current) {
    for (int32_t j = 0; j < n; ++j) {
      fw_strip_column& col = out[size_t(column_of(j))];
      if (j > progress.current_block) {
        col = {fw_strip_pending, at(strip, j)};
      } else if (!progress.group_run && at(strip, j) < kConfirmed) {
        bool confirmed_before = false;
        for (int32_t a = 0; a < strip && !confirmed_before; ++a) confirmed_before = at(a, j) >= kConfirmed;
        if (!confirmed_before) col = {fw_strip_partial, at(strip - 1, j)};
      }
    }
  } else if (strip == 1) {
    for (int32_t j = 0; j < n; ++j)
      if (at(1, j) < kConfirmed) out[size_t(column_of(j))] = {fw_strip_pending, at(1, j)};
  } else {
    for (int32_t j = 0; j < n; ++j) {
      bool below_everywhere = true;
      for (int32_t a = 1; a < strip && below_everywhere; ++a) below_everywhere = at(a, j) < kConfirmed;
      if (below_everywhere) out[size_t(column_of(j))] = {fw_strip_behind, at(strip, j)};
    }
    // This runs as a second pass so that a block confirmed in this round wins a column shared with
    // a block still behind.
    for (int32_t j = 0; j < n; ++j)
      if (at(strip, j) >= kConfirmed) out[size_t(column_of(j))] = {fw_strip_done, kConfirmed};
  }
  return true;
}

uint32_t fw_strip_status_colour(uint8_t status) {
  if (status == 0) return kColourRed;
  if (status >= kConfirmed) return kColourGreen;
  return color_blend(kNearlyGreen, kColourOrange, float(status) / 100.0f);
}

uint32_t fw_strip_column_colour(const fw_strip_column& column, bool current, bool group_run) {
  // A group run never produces partial columns on the current strip, so two colours are enough.
  if (current && group_run) return column.state == fw_strip_done ? kColourBlue : kColourSilver;
  switch (column.state) {
    case fw_strip_done:
      return kColourGreen;
    case fw_strip_pending:
      return current ? kColourSilver : fw_strip_status_colour(column.status);
    case fw_strip_partial: return fw_strip_status_colour(column.status);
    default:
      return kColourSilver;
  }
}

}  // namespace vz
