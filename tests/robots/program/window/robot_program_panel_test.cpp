// The program panel on offscreen Qt: the language switch, the waypoint text read from the
// editor and rebuilt into it line by line, and the caret put on a line that does not read.
#include "robots/program/window/robot_program_panel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>

#include "base/strings/string_table.h"
#include "devices/records/robots_list.h"
#include "support/qt_app.h"
#include "tests/robots/program/program_fakes.h"

using namespace vz;

namespace {

// Members are built in the order they are declared and destroyed in reverse. The application
// therefore comes first, the fakes are plugged into the program links before the panel is
// constructed, and the panel is gone before they are unplugged. Keep the panel last when adding
// members.
class program_panel : public ::testing::Test {
 protected:
  void SetUp() override {
    // The string table outlives a single test, so it is built only when it is still empty. The
    // panel member already exists by the time SetUp runs.
    if (string_entry_count() == 0) build_string_table();
    window.frame = &frame;
  }
  bool app_ = (testsupport::qt_app(), true);  // before any widget
  programtest::frame_fake frame;
  programtest::window_fake window;
  programtest::map_fake map;
  programtest::dialogs_fake dialogs;
  testsupport::plugged<robot_program_window_link> p1{program_links().window, window};
  testsupport::plugged<robot_program_map_link> p2{program_links().map, map};
  testsupport::plugged<robot_program_dialogs> p4{program_links().dialogs, dialogs};
  trobots_list list;
  robot_program_panel panel{frame};
};

TEST_F(program_panel, the_language_switch_sets_captions_and_editors) {
  struct {
    bool advanced;
    const char *lang, *upload, *download, *save;
  } cases[] = {
      {true, "Advanced language", "Write script to robot", "Read script from robot", "Save script to file"},
      {false, "Waypoints language", "Write path to robot", "Read path from robot", "Save path to file"},
  };
  // Qt reports a child widget as visible only while its parents are shown, so without show() each
  // isVisible() check that expects true would fail.
  panel.show();
  // A checkable button signals only when its state changes. Going to true and then to false makes
  // sure the second case is a real switch.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.advanced);
    panel.lang_select_button->setChecked(c.advanced);
    EXPECT_EQ(panel.lang_select_button->text().toStdString(), c.lang);
    EXPECT_EQ(panel.upload_button->text().toStdString(), c.upload);
    EXPECT_EQ(panel.download_button->text().toStdString(), c.download);
    EXPECT_EQ(panel.save_button1->text().toStdString(), c.save);
    EXPECT_EQ(panel.program_memo_adv->isVisible(), c.advanced);
    EXPECT_EQ(panel.program_memo->isVisible(), !c.advanced);
    EXPECT_EQ(panel.load_script_combo->isVisible(), c.advanced);
    EXPECT_EQ(panel.load_button->isVisible(), !c.advanced);
    EXPECT_EQ(panel.reverse_path_button->isVisible(), !c.advanced);
    EXPECT_EQ(panel.area().advanced_language(), c.advanced);
  }
  // The first switch scanned the scripts: the placeholders are gone.
  EXPECT_EQ(panel.load_script_combo->itemText(0).toStdString(), " Load script from file");
}

TEST_F(program_panel, the_text_goes_to_the_map_and_a_moved_point_rewrites_its_line_only) {
  panel.program_memo->setPlainText("W(100,200,0)\nF(50)\nW(0,0,0)\n");
  ASSERT_TRUE(panel.area().parse_program(robot_program_area::kReportErrors));
  panel.area().apply_program_to_map();
  EXPECT_EQ(map.editor.points.size(), 3u);
  EXPECT_EQ(panel.program_memo->toPlainText().toStdString(), "W01(100,200,0)\nForward(50)\nW03(0,0,0)\n");
  map.editor.points[0].y = 250;
  panel.area().show_program(false);
  EXPECT_EQ(panel.program_memo->toPlainText().toStdString(), "W01(100,250,0)\nForward(50)\nW03(0,0,0)\n");
}

TEST_F(program_panel, the_caret_stays_where_the_operator_typed_when_the_text_is_rebuilt) {
  panel.program_memo->setPlainText("W(1,2,0)\nF(1");
  QTextCursor c = panel.program_memo->textCursor();
  // The first line takes positions 0 to 7 and its line break 8, so the second starts at 9 and
  // position 12 is right behind "F(1".
  c.setPosition(12);
  panel.program_memo->setTextCursor(c);
  panel.set_waypoint_lines({"W01(1,2,0)", "Forward(10)", "Forward(20)"});
  // The caret is kept as an offset into the whole text, not as line and column. The longer first
  // line now pushes the second one to start at 11, so 12 is behind its "F".
  EXPECT_EQ(panel.program_memo->textCursor().position(), 12);
  panel.set_waypoint_lines({"F"});
  // The new text is one character long, so the old offset of 12 is cut back to its end at 1.
  EXPECT_EQ(panel.program_memo->textCursor().position(), 1);
}

TEST_F(program_panel, the_script_editor_indents_with_spaces_and_trims_line_ends) {
  QPlainTextEdit& e = *panel.program_memo_adv;
  e.setPlainText("while x < 3   ");
  // setPlainText leaves the caret at the start, and the first Return would otherwise split the
  // text there.
  e.moveCursor(QTextCursor::End);
  // sendEvent delivers the key straight to the editor and returns when it has been handled, so no
  // focus is needed and the event can live on the stack.
  const auto press = [&](int key, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&e, &down);
  };
  press(Qt::Key_Return, "\r");
  press(Qt::Key_Tab, "\t");
  press(Qt::Key_X, "x");
  press(Qt::Key_Return, "\r");
  press(Qt::Key_Y, "y");
  // Tab puts no tab character into the text: x stands two spaces in. The second Return carries
  // that indent on to y without another Tab.
  EXPECT_EQ(e.toPlainText().toStdString(), "while x < 3   \n  x\n  y");
  // The three spaces after "x < 3" stay in the editor and are dropped only from the lines handed
  // out; leading spaces must survive.
  EXPECT_EQ(panel.script_lines(), (std::vector<std::string>{"while x < 3", "  x", "  y"}));
}

TEST_F(program_panel, a_line_that_does_not_read_gets_the_caret) {
  panel.program_memo->setPlainText("W(1,2,0)\nF(10)\nQ(1)\n");
  EXPECT_FALSE(panel.area().parse_program(robot_program_area::kReportErrors));
  // Blocks count from 0, so 2 is the third line, the one with Q(1).
  EXPECT_EQ(panel.program_memo->textCursor().blockNumber(), 2);
  EXPECT_EQ(panel.program_memo->textCursor().positionInBlock(), 0);
  EXPECT_EQ(dialogs.errors, (std::vector<std::string>{"Can not parse line: \r\nQ(1)"}));
}

TEST_F(program_panel, the_frozen_map_makes_the_text_read_only) {
  map.frozen = true;
  // The fake's frozen flag is a plain field that tells nobody of a change, so the panel follows it
  // only when refreshed, in both directions.
  panel.area().refresh_frozen_look();
  EXPECT_TRUE(panel.program_memo->isReadOnly());
  map.frozen = false;
  panel.area().refresh_frozen_look();
  EXPECT_FALSE(panel.program_memo->isReadOnly());
}

}  // namespace
