// A call the exchange worker repeats on its own clock, so that a request asked every few
// milliseconds while nothing else is going on does not wake the GUI thread for each run:
// the GUI thread decides when it stands (the conditions of its beat) and when it stands
// down; each run's GUI-thread part comes back gathered, at most once per `gather_s`,
// unless someone waits for the link. Runs only while the request queue is idle: a run due
// while an item is queued or running waits until the queue is idle again.
#pragma once

#include <functional>

namespace vz {

// One run on the worker; answers its GUI-thread part (empty: none).
using standing_run_fn = std::function<std::function<void()>()>;

// Starts (or replaces) the standing call, the first run one period from now. GUI thread;
// nothing without a worker.
void exchange_stand(standing_run_fn run, double period_s, double gather_s);
// No run starts after it; what was gathered goes to the GUI thread at once. A run still
// under way counts as a call running (exchange_call_running) and its part reaches the GUI
// thread ahead of any call handed over later, which waits for it on the worker.
void exchange_stand_down();
bool exchange_standing();
// Runs of the standing call so far (the worker's count).
long exchange_standing_runs();

// The queue says whether it is idle (nothing queued, nothing running): standing runs only
// then. A queue that turns to work waiting to start, or to a hold, has what was gathered
// posted at once.
// `started_on_calls`: the queue is not idle, but it holds only that many started items,
// nothing waits to start and no one holds the link. Once each of them has a call over on
// the worker whose GUI-thread part only ends it, the queue is idle as far as the standing
// call goes: what is left of those items (their accounting and completion) cannot change
// what the standing call asks, comes back ahead of its answers, and waits for the frame
// with them instead of waking the GUI thread at once.
void exchange_queue_idle(bool idle, int started_on_calls = 0);
// Asked on the GUI thread whenever the queue may have changed, so that whoever stands the
// call up looks again. Empty: nothing.
std::function<void()>& exchange_standing_look();

}  // namespace vz
