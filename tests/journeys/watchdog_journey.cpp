// The stall watchdog itself: a GUI thread that stops answering for longer than its limit ends the
// run with "STALL" and the GUI thread's stack, instead of hanging until CI's limit. And the
// crash report: a crash writes the run's heading and its last actions once and ends with the
// signal, even where the heap and the log's own objects are gone.
#include <gmock/gmock.h>
#include <signal.h>

#include <QDialog>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "journeys/journey.h"
#include "app/tools/color_dialog_form.h"

namespace {

void stall_in(journey::driver& d) {
  d.run_for(300);
  journey::actions().add("the GUI thread sleeps twice the limit");
  std::this_thread::sleep_for(std::chrono::milliseconds(2 * journey::kStallLimitMs));
}

TEST(journey_watchdog, a_stalled_gui_thread_ends_the_run_with_its_stack) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(journey::run_program_with({}, [](journey::driver& d) { stall_in(d); }), testing::ExitedWithCode(3),
              "STALL: the GUI thread did not answer a probe within " + std::to_string(journey::kStallLimitMs) +
                  " ms(.|\n)*the GUI thread's stack(.|\n)*after_startup(.|\n)*the GUI thread sleeps twice the limit");
}

// The crash comes while the process ends, after the static objects made later than the exit
// hook (the action log among them) have gone: the state the soak met when a window crashed
// on its way out. An action too long for its line is cut, the line still whole.
void crash_while_ending() {
  std::atexit([] { ::raise(SIGSEGV); });
  journey::report_crashes("soak seed 7");
  for (int i = 1; i <= 59; ++i) journey::actions().add("action " + std::to_string(i));
  journey::actions().add("action 60 " + std::string(400, 'x'));
  std::exit(0);
}

TEST(journey_crash_report, a_crash_while_the_process_ends_is_told_once_with_the_last_50_actions) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  using testing::AllOf, testing::HasSubstr, testing::Not, testing::ContainsRegex;
  EXPECT_EXIT(crash_while_ending(), testing::KilledBySignal(SIGSEGV),
              AllOf(HasSubstr("soak seed 7: the program crashed\nthe last 50 actions:\n  11: action 11\n  12: action 12\n"),
                    HasSubstr("  59: action 59\n  60: action 60 xxx"), HasSubstr("xx...\n"),
                    Not(HasSubstr("  10: action 10\n")), Not(ContainsRegex("crashed(.|\n)*crashed"))));
}

// The dialog closer counts a dialog's standing time from its showing: a dialog the program
// keeps and shows again (the colour dialog, one for every device) starts anew, even when it
// comes back before the closer next looks. One that stands too long is still closed.
TEST(journey_dialog_closer, a_dialog_shown_again_stands_anew_and_is_closed_only_once_it_stood_too_long) {
  const int rc = journey::run_program_with({}, [](journey::driver& d) {
    vz::Tmy_color_dialog_form* dialog = vz::my_color_dialog_form();
    ASSERT_NE(dialog, nullptr);
    d.close_dialogs_after(400);
    const size_t closed_before = d.closed_dialogs().size();
    for (int showing = 1; showing <= 3; ++showing) {
      SCOPED_TRACE(showing);
      // Closed and shown again at once, as one device's dialog ends and the next begins.
      dialog->hide();
      dialog->open();
      d.run_for(250);
      EXPECT_TRUE(dialog->isVisible()) << "closed before it stood 400 ms";
    }
    EXPECT_EQ(d.closed_dialogs().size(), closed_before);
    EXPECT_TRUE(d.wait_until([&] { return !dialog->isVisible(); }, 5000)) << "a dialog left standing is closed";
    EXPECT_EQ(d.closed_dialogs().size(), closed_before + 1);
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace
