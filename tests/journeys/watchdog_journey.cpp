// The stall watchdog itself: a GUI thread that stops answering for longer than 2 s ends the
// run with "STALL" and the GUI thread's stack, instead of hanging until CI's limit.
#include <chrono>
#include <thread>

#include "journeys/journey.h"

namespace {

void stall_in(journey::driver& d) {
  d.run_for(300);
  journey::actions().add("the GUI thread sleeps 4 s");
  std::this_thread::sleep_for(std::chrono::seconds(4));
}

TEST(journey_watchdog, a_stalled_gui_thread_ends_the_run_with_its_stack) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(journey::run_program_with({}, [](journey::driver& d) { stall_in(d); }), testing::ExitedWithCode(3),
              "STALL: the GUI thread did not answer a probe within 2000 ms(.|\n)*the GUI thread's stack(.|\n)*"
              "after_startup(.|\n)*the GUI thread sleeps 4 s");
}

}  // namespace
