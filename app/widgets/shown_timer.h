// A window's timer whose ticks only refresh what the window shows. Every window is made at
// start-up and most stay hidden, so such a timer sleeps while its window is hidden (or
// minimised) and runs again once the window shows, instead of waking the program for a
// tick that finds nothing to do.
#pragma once

class QTimer;
class QWidget;

namespace vz {

// From now on the timer runs exactly while the window is shown: started now when the window
// already shows, stopped now when it does not. The timer keeps its interval; the watch goes
// with the timer.
void run_while_shown(QTimer* timer, QWidget* window);

}  // namespace vz
