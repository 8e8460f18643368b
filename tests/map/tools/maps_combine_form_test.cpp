// The map files editor offscreen, driven by clicks and keys: files added through the open
// dialog, the lists of maps and submaps with their ticks, the files list's popup that
// renumbers and assigns, the radio channel of the map under the cursor, and the save with
// its overwrite question.
#include "map/tools/maps_combine_form.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <fstream>

#include "base/strings/string_table.h"
#include "base/util/message_dlg.h"
#include "map/files/maps_combine.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"

namespace vz {
namespace {

// Edits two generated map files in a real editor window, with the file dialogs, number questions
// and message boxes answered by the fixture. A file goes in through the "add" button, its maps and
// submaps appear as ticked rows, and the changes made there are checked first in the rows and then
// in the text of the saved file. Answers are read at the moment the window asks, so a test must
// set them before the click that leads to the question.
struct form_links : maps_combine_form_links_stand_in {
  std::optional<std::string> open, save;
  // Without a value the question is recorded but on_accept is not called.
  std::optional<int32_t> answer;
  // One log for number questions and save dialogs, in the order asked; the first test finds its
  // save dialog at index 3, after three questions.
  std::vector<std::string> asked;
  std::optional<std::string> choose_open_file(const std::string&) override { return open; }
  std::optional<std::string> choose_save_file(const std::string& preset) override {
    asked.push_back("save " + preset);
    return save;
  }
  void ask_int(const std::string& caption, int32_t value, int32_t min, int32_t max,
               std::function<void(int32_t)> on_accept) override {
    asked.push_back(caption + " " + std::to_string(value) + " " + std::to_string(min) + ".." + std::to_string(max));
    // Runs inside the call, so the change is already made when the popup's action returns.
    if (answer) on_accept(*answer);
  }
};

// For 5 this gives submap 1 with beacon 5 and submap 2 with beacon 6. The submap numbers are the
// same whatever the argument, so two such files clash until one is renumbered.
std::string map_file(uint8_t first_beacon) {
  const std::string a = std::to_string(first_beacon), b = std::to_string(first_beacon + 1);
  return "[devices]\r\nmodem1= 1\r\nbeacon" + a + "= 1\r\nbeacon" + b + "= 1\r\n[modem 1]\r\nFW_Device_type= 48\r\n" +
         "[submaps]\r\nsubmap1= 1\r\nsubmap2= 1\r\n[submap 1]\r\nbeacon" + a + "= 1\r\n[submap 2]\r\nbeacon" + b +
         "= 1\r\n[beacon " + a + "]\r\nFW_Device_type= 30\r\n[beacon " + b + "]\r\nFW_Device_type= 30\r\n";
}

class maps_combine_form_test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (string_entry_count() == 0) build_string_table();
    form.set_links(&links);
    for (int k = 0; k < 2; ++k) {
      paths[k] = folder.file(k ? "east.ini" : "west.ini");
      // west.ini gets beacons 5 and 6, east.ini 15 and 16 (5 + 10 * 1).
      std::ofstream(paths[k], std::ios::binary) << map_file(uint8_t(5 + 10 * k));
    }
    // The hook holds a pointer to this fixture, so TearDown has to replace it. It reads box_answer
    // on each call, which lets a test change the answer between two clicks.
    message_box_hook() = [this](const std::string& text, int, int) {
      boxes.push_back(text);
      return box_answer;
    };
    dialogs_enabled_source() = [] { return true; };
  }
  void TearDown() override {
    form.close();
    message_box_hook() = [](const std::string&, int, int) { return res_none; };
    dialogs_enabled_source() = [] { return false; };
  }
  QPushButton* push(const char* name) { return form.findChild<QPushButton*>(name); }
  std::vector<std::string> rows(QListWidget* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i)
      out.push_back(list->item(i)->text().toStdString() + (list->item(i)->checkState() == Qt::Checked ? " [x]" : " [ ]"));
    return out;
  }
  void add(int k) {
    // The window asks for the path during the click, so it is set first.
    links.open = paths[k];
    QTest::mouseClick(push("add_file_button"), Qt::LeftButton);
  }
  // A right click on a file selects it and opens the popup; the item is then chosen.
  void popup_item(int row, const char* item) {
    QListWidget* files = form.files_list();
    // The rectangle is in viewport coordinates, which is why the click goes to the viewport and
    // not to the list.
    const QRect r = files->visualItemRect(files->item(row));
    QTest::mouseClick(files->viewport(), Qt::RightButton, {}, r.center());
    // A failed ASSERT leaves this helper, not the test that called it.
    ASSERT_TRUE(form.file_popup()->isVisible());
    form.file_popup()->findChild<QAction*>(item)->trigger();
    // Triggering the action from code does not close the menu as a click would, so it is hidden by
    // hand.
    form.file_popup()->hide();
  }

  QApplication& app = testsupport::qt_app();
  testsupport::temp_folder folder;
  std::string paths[2];
  // The window takes this in its constructor, so it must be declared before it.
  tmap_edit_file_items items;
  Tmaps_combine_form form{items};
  form_links links;
  std::vector<std::string> boxes;
  int box_answer = res_yes;
};

TEST_F(maps_combine_form_test, two_files_renumbered_assigned_and_saved) {
  form.open_window({100, 100}, "screen");
  // The window lands 64 pixels right of and 110 below the point it was given.
  EXPECT_EQ(form.pos(), QPoint(164, 210));
  add(0);
  add(1);
  EXPECT_EQ(rows(form.files_list()), (std::vector<std::string>{"west.ini [x]", "east.ini [x]"}));
  EXPECT_EQ(rows(form.submaps_list()),
            (std::vector<std::string>{"Submap 01  , n5 [x]", "Submap 02  , n6 [x]", "Submap 01  , n15 [x]",
                                      "Submap 02  , n16 [x]"}));

  // East's submaps 1 and 2 become 3 and 4, clear of west's 1 and 2. West then goes to map 0 and
  // east to map 1.
  links.answer = 3;
  popup_item(1, "start_submaps_from_item");
  links.answer = 0;
  popup_item(0, "assign_to_map_item");
  links.answer = 1;
  popup_item(1, "assign_to_map_item");
  // Each entry holds the value offered and the range: 1 for the numbering, 0 for a map not yet
  // assigned.
  EXPECT_EQ(links.asked, (std::vector<std::string>{"Start file submaps numbering from 1 0..254",
                                                   "Assign file data to the map 0 0..254",
                                                   "Assign file data to the map 0 0..254"}));
  EXPECT_EQ(rows(form.maps_list()), (std::vector<std::string>{"Map 00, radio 0 [x]", "Map 01, radio 0 [x]"}));
  EXPECT_EQ(rows(form.submaps_list())[3], "Submap 04, map 01  , n16 [x]");

  // The radio channel of the map under the cursor, typed and applied with Enter.
  form.timer_tick();
  // No map is under the cursor yet. The field appears or hides on a timer tick, hence the tick
  // after each change.
  EXPECT_FALSE(form.radio_edit()->isVisibleTo(&form));
  form.maps_list()->setCurrentRow(1);
  form.timer_tick();
  ASSERT_TRUE(form.radio_edit()->isVisibleTo(&form));
  form.radio_edit()->setFocus();
  // The selected text is replaced by what is typed, so 9 does not join the old 0.
  form.radio_edit()->selectAll();
  QTest::keyClicks(form.radio_edit(), "9");
  QTest::keyClick(form.radio_edit(), Qt::Key_Return);
  EXPECT_EQ(rows(form.maps_list())[1], "Map 01, radio 9 [x]");
  // The row's text has changed, and the cursor must still be on the same map.
  EXPECT_EQ(form.maps_list()->currentRow(), 1);

  // Submap 2 of the first file left out: its beacon goes with it.
  QListWidget* submaps = form.submaps_list();
  submaps->item(1)->setCheckState(Qt::Unchecked);
  // Given without an extension; the file is read back with ".ini", which the window adds.
  const std::string target = folder.file("both");
  links.save = target;
  QTest::mouseClick(push("save_button"), Qt::LeftButton);
  ASSERT_EQ(links.asked.size(), 4u);
  EXPECT_TRUE(links.asked[3].ends_with(".ini")) << links.asked[3];
  // The middle of the offered name is left unchecked, just its folder separator, prefix and
  // ending.
  EXPECT_NE(links.asked[3].find("/map_"), std::string::npos) << links.asked[3];
  const std::string text = testsupport::read_file(target + ".ini");
  // Number 2 is missing between submaps 1 and 3, and beacon 16 sits in the renumbered submap 4
  // with its map. Whole runs of lines are compared, so their order counts too.
  for (const char* line : {"[map 1]\r\nRadio_channr= 9\r\n", "submap1= 1\r\nsubmap3= 1\r\nsubmap4= 1\r\n",
                           "[submap 4]\r\nMap_ID= 1\r\nbeacon16= 1\r\n", "beacon5= 1\r\nbeacon15= 1\r\nbeacon16= 1\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_EQ(text.find("[beacon 6]"), std::string::npos);
  // The target did not exist, so nothing had to be asked.
  EXPECT_TRUE(boxes.empty());

  // Saving again over it asks first; "No" leaves the file.
  std::ofstream(target + ".ini", std::ios::binary) << "kept";
  box_answer = res_no;
  QTest::mouseClick(push("save_and_close_button"), Qt::LeftButton);
  EXPECT_EQ(boxes, std::vector<std::string>{"File already exists. Overwrite ?"});
  EXPECT_EQ(testsupport::read_file(target + ".ini"), "kept");
  // "No" cancels the closing as well as the save.
  EXPECT_TRUE(form.isVisible());
  box_answer = res_yes;
  QTest::mouseClick(push("save_and_close_button"), Qt::LeftButton);
  EXPECT_NE(testsupport::read_file(target + ".ini"), "kept");
  EXPECT_FALSE(form.isVisible());
}

// Unticking a file takes its maps and submaps out of the lists; a file that is gone is
// reported and not added; "Remove file" drops the file under the cursor.
TEST_F(maps_combine_form_test, file_ticks_missing_files_and_removal) {
  form.open_window({0, 0}, "screen");
  add(0);
  add(1);
  form.files_list()->item(0)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(rows(form.submaps_list()), (std::vector<std::string>{"Submap 01  , n15 [x]", "Submap 02  , n16 [x]"}));
  QTest::mouseClick(push("select_all_files_button"), Qt::LeftButton);
  // Ticking west again brings its two submaps back beside east's.
  EXPECT_EQ(form.submaps_list()->count(), 4);
  QTest::mouseClick(push("unselect_all_submaps_button"), Qt::LeftButton);
  // Unticked submaps stay listed, unlike those of an unticked file.
  EXPECT_EQ(rows(form.submaps_list())[0], "Submap 01  , n5 [ ]");

  links.open = folder.file("gone.ini");
  QTest::mouseClick(push("add_file_button"), Qt::LeftButton);
  EXPECT_EQ(boxes, std::vector<std::string>{"File not found: gone.ini"});
  EXPECT_EQ(form.files_list()->count(), 2);

  // Removal goes by the cursor, not by the ticks: both files are ticked and just west, in row 0,
  // goes.
  form.files_list()->setCurrentRow(0);
  QTest::mouseClick(push("remove_file_button"), Qt::LeftButton);
  EXPECT_EQ(rows(form.files_list()), std::vector<std::string>{"east.ini [x]"});
  EXPECT_EQ(form.submaps_list()->count(), 2);
}

}  // namespace
}  // namespace vz
