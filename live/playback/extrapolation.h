// The extrapolation model's program-wide setting (the model itself runs as
// tlog_roviks::extrapolate_track and tlog_roviks::evaluate_extrapolation).
#pragma once

#include <cstdint>

namespace vz {

// The smallest index of a matched prediction the evaluation accepts (300 at start).
void set_evaluation_threshold(int32_t value);
// The time-shift setting of the extrapolation, seconds (kept for the tuning tool; 0 at start).
void set_extrapolation_time_shift(float seconds);
float extrapolation_time_shift();

}  // namespace vz
