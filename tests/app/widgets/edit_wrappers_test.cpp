/*
 * Drives the wrappers that guard number entries and combo choices through real QLineEdit and
 * QComboBox objects, then reads back the value, the shown text and the number of call backs. The
 * fixture swaps two process-wide hooks, the dialog gate and the message box, so explanations land
 * in a vector instead of opening a modal box. Tests put text in directly and call apply() by hand,
 * except where key presses or Enter are the subject. Highlight timing runs on a fake clock.
 */
#include "app/widgets/edit_wrappers.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/state/global_state.h"
#include "base/strings/string_table.h"
#include "base/util/message_dlg.h"
#include "support/fake_clock.h"
#include "support/qt_app.h"

namespace {

// Records the boxes the wrappers show instead of opening them.
class edit_wrappers : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::qt_app();
    vz::strings_init();
    vz::set_app_closing(false);
    saved_gate_ = vz::dialogs_enabled_source();
    saved_box_ = vz::message_box_hook();
    vz::dialogs_enabled_source() = [] { return true; };
    // The lambda holds this fixture's address, so TearDown must put the saved hook back; otherwise
    // the next box shown would write into a destroyed object. Returning res_ok stands for the
    // user's answer.
    vz::message_box_hook() = [this](const std::string& text, int kind, int) {
      messages.push_back(text);
      kinds.push_back(kind);
      return vz::res_ok;
    };
  }
  void TearDown() override {
    vz::dialogs_enabled_source() = saved_gate_;
    vz::message_box_hook() = saved_box_;
  }
  std::vector<std::string> messages;
  std::vector<int> kinds;

 private:
  std::function<bool()> saved_gate_;
  vz::message_box_fn saved_box_;
};

// Sends the press straight to the edit, so no focus is needed. The key code is 0 and the character
// travels as the event's text alone, which is what the filter has to judge by.
void type_key(QLineEdit& edit, char c) {
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
  QCoreApplication::sendEvent(&edit, &press);
}

}  // namespace

TEST_F(edit_wrappers, integer_entries_are_checked_clamped_and_explained) {
  enum kind { none, not_a_number, out_of_range };
  struct entry_case {
    int32_t min, max, before;
    const char* typed;
    int32_t after;
    kind message;
    bool notified;
  };
  // A call back depends on the value having changed, not on a message being shown. In 0..100 the
  // text 250 becomes 100 with a range message and one call back; an empty text in 5..100 is
  // reported as no number, yet calls back because 40 gives way to 5.
  const entry_case cases[] = {
      {0, 100, 40, "250", 100, out_of_range, true},
      {0, 100, 40, "-7", 0, out_of_range, true},
      {0, 100, 40, "73", 73, none, true},
      {0, 100, 40, " 40 ", 40, none, false},          // same value: no call back
      {0, 100, 40, "", 40, not_a_number, false},      // empty: the last good value comes back
      {5, 100, 40, "", 5, not_a_number, true},        // ... unless 0 lies below the range
      {0, 100, 40, "4x", 40, not_a_number, false},
      {0, 100, 40, "99999999999", 40, not_a_number, false},  // beyond 32 bits
      {-50, 50, 0, "-12", -12, none, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    messages.clear();
    QLineEdit box;
    int changes = 0;
    vz::tintedit_wrap w(&box, false, nullptr, vz::s_nil, c.min, c.max, c.before, [&] { ++changes; });
    box.setText(c.typed);
    w.apply();
    EXPECT_EQ(w.value(), c.after);
    // The text is rewritten from the value, so " 40 " comes back as 40 without its blanks even
    // though the value did not change.
    EXPECT_EQ(box.text().toStdString(), std::to_string(c.after));
    EXPECT_EQ(changes, c.notified ? 1 : 0);
    // A wrong count ends the test here, because the checks below read messages[0].
    ASSERT_EQ(messages.size(), c.message == none ? 0u : 1u);
    if (c.message == not_a_number) {
      EXPECT_NE(messages[0].find("Here must be integer number"), std::string::npos);
    }
    if (c.message == out_of_range) {
      EXPECT_NE(messages[0].find("Correct values: from " + std::to_string(c.min) + " to " + std::to_string(c.max)),
                std::string::npos);
    }
  }
}

TEST_F(edit_wrappers, quiet_wraps_correct_without_a_word_and_range_messages_wait_for_start_up) {
  QLineEdit box;
  vz::tintedit_wrap w(&box, false, nullptr, vz::s_nil, 0, 100, 40, nullptr);
  w.quiet = true;
  box.setText("250");
  w.apply();
  EXPECT_EQ(w.value(), 100);
  EXPECT_TRUE(messages.empty());

  // Before start-up enables dialogs the range message stays unseen; the value is still fixed.
  w.quiet = false;
  vz::dialogs_enabled_source() = [] { return false; };
  box.setText("300");
  w.apply();
  EXPECT_EQ(w.value(), 100);
  EXPECT_TRUE(messages.empty());
}

// An integer start value is pulled into the range at once, 25 becoming 10 in 0..10. A decimal one
// keeps its out-of-range 25.5 and is only formatted, here with two decimals.
TEST_F(edit_wrappers, construction_clamps_integers_but_shows_decimals_as_given) {
  QLineEdit a, b;
  vz::tintedit_wrap i(&a, false, nullptr, vz::s_nil, 0, 10, 25, nullptr);
  vz::tfloatedit_wrap f(&b, false, nullptr, vz::s_nil, 0, 10, 25.5f, 2, nullptr);
  EXPECT_EQ(i.value(), 10);
  EXPECT_EQ(a.text(), "10");
  EXPECT_FLOAT_EQ(float(f.value()), 25.5f);
  EXPECT_EQ(b.text(), "25.50");
}

TEST_F(edit_wrappers, decimal_text_reading) {
  struct text_case {
    const char* text;
    bool number;
    float value;
  };
  const text_case cases[] = {
      {"12,5", true, 12.5f},     {"12.5", true, 12.5f},     {"-0,25", true, -0.25f},
      {"1,234.5", false, 0},     // only the commas become points: 1.234.5
      {"1.234,5", false, 0},     {"", false, 0},            {"inf", false, 0},
      {"nan", false, 0},         {"1e3", true, 1000.0f},    {"1e99", false, 0},  // beyond single precision
      {"3,", true, 3.0f},        {",5", true, 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The output is compared for accepted texts alone; what it holds after a refusal is left open.
    float v = -1;
    EXPECT_EQ(vz::read_decimal_text(c.text, v), c.number);
    if (c.number) {
      EXPECT_FLOAT_EQ(v, c.value);
    }
  }
}

TEST_F(edit_wrappers, decimal_entries_and_open_ranges) {
  const float inf = std::numeric_limits<float>::infinity();
  QLineEdit box;
  int changes = 0;
  // Range 0..100, start value 1, one decimal. The same wrapper takes three entries in turn, so
  // each step starts from the value the one before left: 12.5, then 100, then still 100.
  vz::tfloatedit_wrap w(&box, false, nullptr, vz::s_nil, 0, 100, 1, 1, [&] { ++changes; });
  box.setText("12,5");
  w.apply();
  EXPECT_DOUBLE_EQ(w.value(), 12.5);
  EXPECT_EQ(box.text(), "12.5");
  EXPECT_EQ(changes, 1);

  box.setText("150");
  w.apply();
  EXPECT_DOUBLE_EQ(w.value(), 100);
  ASSERT_EQ(messages.size(), 1u);
  // The limits are written with the wrapper's own number of decimals, hence 0.0 and 100.0.
  EXPECT_NE(messages[0].find("from 0.0 to 100.0"), std::string::npos);

  messages.clear();
  box.setText("1,234.5");
  w.apply();
  EXPECT_DOUBLE_EQ(w.value(), 100);  // not a number: the last good value stays
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Here must be fractional number"), std::string::npos);

  // A range open on one side corrects silently.
  messages.clear();
  QLineEdit open_box;
  vz::tfloatedit_wrap open(&open_box, false, nullptr, vz::s_nil, 2, inf, 5, 2, nullptr);
  open_box.setText("-3");
  open.apply();
  EXPECT_DOUBLE_EQ(open.value(), 2);
  EXPECT_TRUE(messages.empty());
}

// The filter judges single characters, not the finished number. A range from 0 refuses the minus
// and an integer box the point, so "-1x2.5" leaves 125, although that exceeds 100; the signed
// decimal box drops only the x.
TEST_F(edit_wrappers, key_filter_refuses_what_the_range_cannot_hold) {
  QLineEdit a, b;
  vz::tintedit_wrap positive(&a, false, nullptr, vz::s_nil, 0, 100, 0, nullptr);
  vz::tfloatedit_wrap signed_decimal(&b, false, nullptr, vz::s_nil, -10, 10, 0, 1, nullptr);
  // The constructors wrote the start value into the boxes, so both are emptied before typing.
  a.clear();
  b.clear();
  for (char c : std::string("-1x2.5")) type_key(a, c);
  for (char c : std::string("-1x2,5")) type_key(b, c);
  EXPECT_EQ(a.text(), "125");
  EXPECT_EQ(b.text(), "-12,5");
}

TEST_F(edit_wrappers, enter_applies_even_when_the_next_control_cannot_take_the_focus) {
  QLineEdit box, next;
  next.hide();
  vz::tintedit_wrap w(&box, false, &next, vz::s_nil, 0, 100, 1, nullptr);
  box.setText("7");
  // A key other than Enter is reported as not handled and must not apply the pending text, so the
  // value is still 1.
  EXPECT_FALSE(w.enter_to_next('a'));
  EXPECT_EQ(w.value(), 1);
  EXPECT_TRUE(w.enter_to_next(13));
  EXPECT_EQ(w.value(), 7);
  EXPECT_FALSE(next.hasFocus());
}

TEST_F(edit_wrappers, highlights_end_one_per_tick_two_seconds_after_the_change) {
  testsupport::fake_clock clock;
  QLineEdit a, b;
  vz::tintedit_wrap wa(&a, false, nullptr, vz::s_nil, 0, 100, 0, nullptr);
  vz::tintedit_wrap wb(&b, false, nullptr, vz::s_nil, 0, 100, 0, nullptr);
  wa.highlight_colour = wb.highlight_colour = 0x00FF00;
  a.setText("1");
  b.setText("2");
  wa.apply();
  wb.apply();
  EXPECT_EQ(a.palette().color(QPalette::Base), QColor(0, 255, 0));
  EXPECT_EQ(vz::edit_highlight_pending(), 2);

  clock.advance(1.9);
  vz::edit_highlight_tick();
  EXPECT_EQ(vz::edit_highlight_pending(), 2);
  // Now 2.1 seconds after the change both highlights are due, yet one tick ends only the first.
  // The second needs another tick, with no further time passing.
  clock.advance(0.2);
  vz::edit_highlight_tick();
  EXPECT_EQ(vz::edit_highlight_pending(), 1);
  EXPECT_EQ(a.palette().color(QPalette::Base), QColor(Qt::white));
  EXPECT_EQ(b.palette().color(QPalette::Base), QColor(0, 255, 0));
  vz::edit_highlight_tick();
  EXPECT_EQ(vz::edit_highlight_pending(), 0);
  EXPECT_EQ(wb.highlight_time, 0);
}

TEST_F(edit_wrappers, combo_wrap_notifies_once_per_real_change) {
  vz::tenumsvals values({"slow", "medium", "fast"});
  QComboBox combo;
  int changes = 0;
  // Stays null until the constructor has returned, so a call back during construction would be
  // counted without touching a half-built wrapper.
  vz::tenumcombo_wrap* wrap = nullptr;
  vz::tenumcombo_wrap w(&combo, vz::combo_style::drop_down_list, nullptr, &values, 1, false, [&] {
    ++changes;
    if (wrap) wrap->set_index(0);  // a change from inside the call back is not reported again
  });
  wrap = &w;
  EXPECT_EQ(changes, 0);  // construction never calls back
  EXPECT_EQ(w.get_index(), 1);
  w.set_index(3);  // the number of items: ignored
  w.set_index(-1);
  w.set_index(1);  // unchanged
  EXPECT_EQ(changes, 0);
  // The call back moves the selection on to 0 while the change to 2 is being reported. That inner
  // change takes effect but is not reported, so the count stays 1 and the index ends at 0.
  w.set_index(2);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(w.get_index(), 0);
  EXPECT_EQ(values.caption(3), "unknown");
}

TEST_F(edit_wrappers, combo_refresh_follows_the_language_and_keeps_the_selection) {
  // The one text whose two languages differ.
  vz::tenumsvals_langed values({vz::s_dbparam_worker_imu_sensor, vz::s_mf_menu_exit});
  QComboBox combo;
  vz::tenumcombo_wrap w(&combo, vz::combo_style::drop_down_list, nullptr, &values, 1, true, nullptr);
  const QString before = combo.itemText(0);
  vz::set_language(0);
  w.refresh();
  EXPECT_EQ(combo.itemText(0).toStdString(), "IMU sensor");
  EXPECT_NE(combo.itemText(0), before);
  EXPECT_EQ(w.get_index(), 1);
  // The language is global, so the 0 set above could otherwise carry over into later tests.
  vz::set_language(1);
}
