// When the GUI thread's clocks next tick, told to the exchange worker, so that a call that
// ends while nothing waits for the link leaves its hand-back for that tick (which takes
// it first thing) rather than waking the GUI thread once more, and otherwise sends what
// its calls left back at most once per display frame.
#pragma once

#include <chrono>

namespace vz {

// `next`: the soonest tick of a running clock (time_point::max(): none runs); `frame`: the
// display frame, the longest a hand-back waits when nothing waits for it.
void exchange_hand_back_next_tick(std::chrono::steady_clock::time_point next,
                                  std::chrono::steady_clock::duration frame);

}  // namespace vz
