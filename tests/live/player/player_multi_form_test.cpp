// The multi player window offscreen, its timer driven by hand: passes over a folder of
// position logs, the drawn vectors, the time-out, freezing and the user pass.
#include "live/player/player_multi_form.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "app/widgets/edit_wrappers.h"
#include "base/util/message_dlg.h"
#include "base/util/random.h"
#include "live/playback/playback_fixture.h"
#include "support/qt_app.h"

namespace playtest {
namespace {

// A day number with a fraction: the .25 puts the base a quarter of a day after midnight.
constexpr double kDay0 = 46000.25;
// Turns seconds into the day unit timer_tick takes: 86400 s make one day, so at_seconds(600) is
// kDay0 + 0.00694.
double at_seconds(double s) { return kDay0 + s / 86400.0; }

class player_multi_form_test : public playback_test {
 protected:
  // The seed is set before the window exists, so the draws of a test repeat from run to run. Both
  // hooks are program-wide and handed out by reference; their old values are kept here because a
  // test may replace them.
  void SetUp() override {
    testsupport::qt_app();
    playback_test::SetUp();
    vz::random_seed(3);
    folder = dir.file("logs");
    std::filesystem::create_directory(folder);
    saved_gate_ = vz::dialogs_enabled_source();
    saved_box_ = vz::message_box_hook();
    window = std::make_unique<vz::Tplayer_multi_form>();
    window->show_window();
    window->select_folder(folder);
  }
  void TearDown() override {
    // The window is destroyed here instead of with the fixture's members, so it is gone before the
    // base fixture tears down.
    window.reset();
    vz::dialogs_enabled_source() = saved_gate_;
    vz::message_box_hook() = saved_box_;
    playback_test::TearDown();
  }
  double shown(size_t parameter) { return window->value_edit(parameter)->value(); }

  std::string folder;
  std::unique_ptr<vz::Tplayer_multi_form> window;
  std::function<bool()> saved_gate_;
  vz::message_box_fn saved_box_;
};

// One tick starts a pass and the next one polls it. Without logs there is nothing to wait for, so
// four ticks give running, finished, running, finished.
TEST_F(player_multi_form_test, an_empty_folder_finishes_every_pass_at_its_first_poll) {
  vz::tmulti_searcher_extrapolation& s = *window->searcher();
  window->startstop_clicked();
  EXPECT_EQ(window->startstop_button()->text(), "STOP");
  const int expected[] = {vz::kPassRunning, vz::kPassFinished, vz::kPassRunning, vz::kPassFinished};
  for (int i = 0; i < 4; ++i) {
    window->timer_tick(at_seconds(0.05 * i));
    EXPECT_EQ(s.search_state, expected[i]) << i;
  }
  EXPECT_EQ(window->cur_sigma_edit()->text(), "0.0000");
  // No pass measured anything, so the smallest sigma still reads 1e9 and the best parameters read
  // 1.00 and 5.
  EXPECT_EQ(window->min_sigma_edit()->text(), "1000000000.0000");
  EXPECT_EQ(window->best_edit(vz::kParamA)->text(), "1.00");
  EXPECT_EQ(window->best_edit(vz::kParamN4)->text(), "5");
}

// Each of the four check box pairs gets 20 draws, as one draw could meet the limits by luck.
// start_pass is called directly, so no tick is needed.
TEST_F(player_multi_form_test, drawn_weights_sum_to_one_over_the_checked_models) {
  struct row {
    bool c, d;
  };
  for (row r : {row{false, false}, row{true, false}, row{false, true}, row{true, true}}) {
    window->c_check()->setChecked(r.c);
    window->d_check()->setChecked(r.d);
    for (int pass = 0; pass < 20; ++pass) {
      window->start_pass();
      const double a = shown(vz::kParamA), b = shown(vz::kParamB), c = shown(vz::kParamC);
      if (!r.c) EXPECT_EQ(c, 0);
      // With model D checked, A, B and C may add up to less than 1; without it they must fill the
      // whole sum. The 1e-6 allows for rounding in the values read back from the edits.
      if (r.d)
        EXPECT_LE(a + b + c, 1 + 1e-6);
      else
        EXPECT_NEAR(a + b + c, 1, 1e-6);
      EXPECT_GE(shown(vz::kParamD), 0);
      EXPECT_LE(shown(vz::kParamD), 0.99 + 1e-6);
      EXPECT_LE(shown(vz::kParamKerr), 1.99 + 1e-6);
      const auto& v = window->searcher()->parameter_vector;
      EXPECT_GE(v[vz::kParamN1], 2);
      EXPECT_LE(v[vz::kParamN1], 9);
      EXPECT_GE(v[vz::kParamN2], 3);
      EXPECT_EQ(v[vz::kParamN3], 4);  // never drawn
      EXPECT_EQ(v[vz::kParamErrorCorrection], 1);
    }
  }
}

// Seed 30578 draws 0 for both A and B: the weights fall back to model 1 alone instead of
// dividing by 0.
TEST_F(player_multi_form_test, weights_all_drawn_zero_give_model_one) {
  // Replaces the seed from SetUp. It has to stand directly before start_pass: a draw in between
  // would shift the sequence and miss the two zeros.
  vz::random_seed(30578);
  window->start_pass();
  const auto& v = window->searcher()->parameter_vector;
  EXPECT_EQ(v[vz::kParamA], 1);
  EXPECT_EQ(v[vz::kParamB], 0);
  EXPECT_EQ(v[vz::kParamC], 0);
}

// Elapsed time is rounded before it is compared with the limit: 599.4 s becomes 599 and the search
// goes on, 599.6 s becomes 600 and stops it, although 600 s have not fully passed.
TEST_F(player_multi_form_test, the_time_out_compares_whole_seconds) {
  window->timeout_edit()->set_value(600);
  window->startstop_clicked();
  // The first tick sets the zero of the clock, so the later times count from here.
  window->timer_tick(at_seconds(0));
  window->timer_tick(at_seconds(599.4));
  EXPECT_TRUE(window->running());
  EXPECT_EQ(window->passed_time_label()->text(), "599 / 600");
  window->timer_tick(at_seconds(599.6));
  EXPECT_FALSE(window->running());
  EXPECT_EQ(window->passed_time_label()->text(), "600 / 600");
  EXPECT_EQ(window->startstop_button()->text(), "START");
  EXPECT_EQ(window->searcher()->search_state, vz::kSearchIdle);
}

// Ticks that arrive while frozen neither poll the pass nor use up the time limit. The ticks up to
// 500 s would otherwise pass the 10 s limit many times over.
TEST_F(player_multi_form_test, freezing_holds_the_pass_and_the_clock) {
  window->timeout_edit()->set_value(10);
  window->startstop_clicked();
  window->timer_tick(at_seconds(0));  // the pass starts
  window->freeze_clicked();
  EXPECT_EQ(window->freeze_button()->text(), "Unfreeze");
  for (int i = 1; i <= 5; ++i) window->timer_tick(at_seconds(100 * i));
  EXPECT_TRUE(window->running());
  EXPECT_EQ(window->searcher()->search_state, vz::kPassRunning);
  window->freeze_clicked();
  // The first tick after unfreezing finishes the held pass. The clock counts only from the last
  // frozen tick: 505 - 500 = 5 s.
  window->timer_tick(at_seconds(505));
  EXPECT_EQ(window->searcher()->search_state, vz::kPassFinished);
  EXPECT_EQ(window->passed_time_label()->text(), "5 / 10");
}

// An edit made while stopped queues one pass: the first tick starts it, the second finishes it and
// clears the request, and the third starts nothing.
TEST_F(player_multi_form_test, a_change_while_stopped_runs_one_pass_with_the_shown_values) {
  vz::tfloatedit_wrap* kerr = window->value_edit(vz::kParamKerr);
  // 2.5 lies above the 1.99 that a draw can reach, so finding it in the parameter vector proves
  // that the shown value was used.
  kerr->edit()->setText("2.5");
  kerr->apply();
  ASSERT_TRUE(window->pending_user_pass());
  window->timer_tick(at_seconds(0));
  EXPECT_EQ(window->searcher()->parameter_vector[vz::kParamKerr], 2.5);  // not drawn
  window->timer_tick(at_seconds(0.05));
  EXPECT_FALSE(window->pending_user_pass());
  window->timer_tick(at_seconds(0.1));
  EXPECT_EQ(window->searcher()->search_state, vz::kSearchIdle);

  window->startstop_clicked();
  kerr->edit()->setText("3");
  kerr->apply();
  EXPECT_FALSE(window->pending_user_pass());  // the running search draws its own
}

TEST_F(player_multi_form_test, a_missing_folder_is_refused_and_the_old_one_stays) {
  std::string told;
  // Stands in for the message box: it keeps the text and answers OK at once, so nothing waits for
  // a click.
  vz::message_box_hook() = [&](const std::string& text, int, int) {
    told = text;
    return vz::res_ok;
  };
  vz::dialogs_enabled_source() = [] { return true; };
  window->select_folder(folder + "/missing");
  EXPECT_EQ(told, "Folder not found: " + folder + "/missing");
  // The window and its searcher each report a folder; a refusal must leave both unchanged, or the
  // next pass would read a different folder from the one shown.
  EXPECT_EQ(window->folder(), folder);
  EXPECT_EQ(window->searcher()->search_folder, folder);
}

}  // namespace
}  // namespace playtest
