/*
 * Sends questions through message_dlg with its two global hooks replaced: the source that says
 * whether dialogs are enabled, and the box itself. The fake box records what it receives and
 * returns answer. SetUp saves both hooks and TearDown puts them back, so other tests in the
 * process keep theirs.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/util/message_dlg.h"

namespace {
// Replaces the gate and the box for one test.
class dialog_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_gate_ = vz::dialogs_enabled_source();
    saved_box_ = vz::message_box_hook();
    vz::message_box_hook() = [this](const std::string& text, int kind, int buttons) {
      ++shown;
      last_text = text;
      last_kind = kind;
      last_buttons = buttons;
      return answer;
    };
  }
  void TearDown() override {
    vz::dialogs_enabled_source() = saved_gate_;
    vz::message_box_hook() = saved_box_;
  }
  int shown = 0, last_kind = -1, last_buttons = -1, answer = vz::res_yes;
  std::string last_text;

 private:
  std::function<bool()> saved_gate_;
  vz::message_box_fn saved_box_;
};
}  // namespace

TEST_F(dialog_fixture, a_question_before_dialogs_are_enabled_counts_as_refused) {
  vz::dialogs_enabled_source() = [] { return false; };
  EXPECT_EQ(vz::message_dlg("Delete?", vz::dlg_confirmation, vz::btn_yes | vz::btn_no), 0);
  // The fake box would have answered res_yes; a count of 0 shows that it was not asked.
  EXPECT_EQ(shown, 0);
  vz::dialogs_enabled_source() = nullptr;  // no source installed at all
  EXPECT_EQ(vz::message_dlg("Delete?", vz::dlg_confirmation, vz::btn_yes | vz::btn_no), 0);
  EXPECT_EQ(shown, 0);
}

TEST_F(dialog_fixture, once_enabled_the_box_answers_and_long_texts_are_cut) {
  vz::dialogs_enabled_source() = [] { return true; };
  EXPECT_EQ(vz::message_dlg("Delete?", vz::dlg_confirmation, vz::btn_yes | vz::btn_no), vz::res_yes);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(last_kind, 3);
  // The two button flags arrive joined in one number.
  EXPECT_EQ(last_buttons, 3);
  answer = vz::res_ok;
  EXPECT_EQ(vz::message_dlg(std::string(400, 'x'), vz::dlg_error, vz::btn_ok), vz::res_ok);
  // Of 400 characters 255 reach the box, while its answer comes back unchanged.
  EXPECT_EQ(last_text.size(), 255u);
}
