// A monotonic clock in seconds for time-outs, back-offs and schedules. Wall-clock jumps
// (daylight saving, an operator setting the time) must not fire or stall them. Tests
// replace the clock so that they can step time without sleeping.
#pragma once

#include <functional>

namespace vz {

using seconds_clock = std::function<double()>;

// Seconds on the steady clock (or the installed replacement); always above 0, so that
// 0 can stand for "not set".
double mono_now();

// The replacement clock; empty means the steady clock.
seconds_clock& mono_clock_hook();

}  // namespace vz
