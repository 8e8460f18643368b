// The copy dialog off screen: its text by the difference bits, OK runs the handler with
// the selected answer (the middle one at first, then the one chosen last), and the close
// box runs nothing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>

#include <vector>

#include "bench/results/window/setup_copy_dlg.h"
#include "support/qt_app.h"

using namespace vz;

TEST(setup_copy_dlg, the_text_names_what_differs) {
  testsupport::qt_app();
  Tdevices_db_setup_copy_dlg_form f;
  EXPECT_EQ(f.windowTitle(), "Copy data");
  EXPECT_EQ(f.size(), QSize(320, 189));
  const QString tail = " different in excel and in vodudoduz settings. Select one of following options.";
  const std::vector<std::pair<int, QString>> cases = {
      {1, "Radio band is"}, {2, "Factory is"}, {3, "Radio band and factory are"}};
  for (const auto& [bits, head] : cases) {
    f.show_choice(bits, [](int32_t) {});
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.info_label->text(), head + tail);
    f.close();
  }
  f.info_label->clear();
  f.show_choice(0, [](int32_t) {});
  EXPECT_FALSE(f.isVisible());
  EXPECT_TRUE(f.info_label->text().isEmpty());
}

TEST(setup_copy_dlg, ok_answers_with_the_selection_and_the_close_box_with_nothing) {
  testsupport::qt_app();
  Tdevices_db_setup_copy_dlg_form f;
  std::vector<int32_t> answers;
  auto record = [&answers](int32_t option) { answers.push_back(option); };
  const QStringList items = {"Copy from excel to vodudoduz", "Copy from vodudoduz to excel ",
                             "Copy from vodudoduz to excel (all lines)"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f.select_group->button(i)->text(), items[i]);

  f.show_choice(2, record);
  f.ok_button->click();
  EXPECT_FALSE(f.isVisible());
  f.show_choice(2, record);
  f.select_group->button(2)->click();
  f.ok_button->click();
  f.show_choice(1, record);
  f.ok_button->click();  // the last choice stays selected
  f.show_choice(1, record);
  f.close();  // the close box
  f.show_choice(3, record);
  f.select_group->button(0)->click();
  f.ok_button->click();
  EXPECT_EQ(answers, (std::vector<int32_t>{1, 2, 2, 0}));
}
