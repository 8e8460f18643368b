// The block strips of the firmware window: one strip per round of a write in rounds, one
// pixel column per group of blocks, each column coloured by what its blocks reached. The
// columns are worked out here from the write's progress record; the window only draws them.
#pragma once

#include <cstdint>
#include <vector>

#include "firmware/fw_write_progress.h"

namespace vz {

enum fw_strip_state : uint8_t {
  fw_strip_done = 0,     // confirmed (green)
  fw_strip_pending = 1,  // not sent yet on the current strip; a partial result on strip 1
  fw_strip_partial = 2,  // sent in this round and not confirmed
  fw_strip_behind = 3,   // not confirmed by any earlier round: marked with this round's status
  fw_strip_blank = 4,    // nothing for this round to do
};

struct fw_strip_column {
  uint8_t state = fw_strip_done;
  uint8_t status = 0;
};

// The columns of strip 1..8 for a strip width; false (and no columns) while the strip's
// status array holds fewer bytes than there are blocks, or the strip or width is out of range.
bool fw_strip_columns(const fw_write_progress_record& progress, int32_t strip, int32_t width,
                      std::vector<fw_strip_column>& out);
// Whether strip is the one of the running round.
bool fw_strip_is_current(const fw_write_progress_record& progress, int32_t strip);
// 0x00BBGGRR: red for nothing, green for confirmed, else a blend from orange to green.
uint32_t fw_strip_status_colour(uint8_t status);
uint32_t fw_strip_column_colour(const fw_strip_column& column, bool current, bool group_run);

}  // namespace vz
