// The map loading window offscreen, driven by clicks and keys: the file's submaps and
// beacons listed and chosen, the load started with the choice, the progress followed to its
// end, and the rows of beacons waited for: retried by themselves, then by the operator, then
// counted down and skipped.
#include "map/tools/load_map_form.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <fstream>

#include "base/strings/string_table.h"
#include "base/util/message_dlg.h"
#include "map/data/submap_model.h"
#include "map/files/load_map_items.h"
#include "support/fake_clock.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"
#include "tests/map/files/fake_map_load.h"

namespace vz {
namespace {

// Runs a real load window against fake devices and links, with time and timer ticks advanced by
// hand. SetUp writes a small map file, the window reads it, and "Next" carries the ticked choice
// into load_map_items(), main_submaps() and the devices' log, where the tests look for it. The
// waking test leaves the load aside and feeds addresses straight to the window. The load, its
// items and the submaps are shared by the whole program, so TearDown must reset them or one test's
// choice would show up in the next.
struct form_links : load_map_form_links_stand_in {
  std::string file;
  std::vector<uint8_t> woken;
  int centred = 0;
  // Stands in for the file dialog. The path is read at the moment of the call, so a test can swap
  // it after SetUp and before it opens the window.
  std::optional<std::string> choose_file(const std::string&) override { return file; }
  // True for any address, so the waking test does not depend on the state of the fake units.
  bool needs_waking(uint8_t) override { return true; }
  // Keeps order and repeats: a second automatic retry would show as a longer list.
  void use_and_wake(uint8_t a) override { woken.push_back(a); }
  void center_map_view() override { ++centred; }
};

class load_map_form_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The string table outlives a single test, so it is built just when still empty.
    if (string_entry_count() == 0) build_string_table();
    main_submaps().clear(true);
    map_load().set_devices(&devices);
    // Two sets of links with similar names: links serves the load and collects its errors, links_
    // serves the window.
    map_load().set_links(&links);
    // The 48 matches FW_Device_type of modem 1 in the file below. The refusal test breaks this
    // match by setting the type to 30.
    devices.units[0] = {true, false, false, 48};
    for (uint8_t a : {7, 9}) devices.units[a] = {};
    // Submaps 2 and 5, beacons 7 and 9.
    links_.file = folder.path() + "/site.ini";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before a window reads it. Binary mode keeps the \r\n as written on every platform.
    std::ofstream(links_.file, std::ios::binary)
        << "[devices]\r\nmodem1= 1\r\nbeacon7= 1\r\nbeacon9= 1\r\n[modem 1]\r\nFW_Device_type= 48\r\n"
           "[beacon 7]\r\nFW_Device_type= 30\r\n[beacon 9]\r\nFW_Device_type= 30\r\n"
           "[submaps]\r\nsubmap2= 1\r\nsubmap5= 1\r\n[submap 2]\r\nbeacon7= 1\r\n[submap 5]\r\nbeacon9= 1\r\n";
    form.set_links(&links_);
  }
  // The window closes first, while its links and devices are still in place. The shared load then
  // lets go of the fixture's members, which are destroyed right after this and would leave it with
  // dangling pointers.
  void TearDown() override {
    form.close();
    map_load().set_devices(nullptr);
    map_load().set_links(nullptr);
    map_load().set_wizard(nullptr);
    // The loading test sets these counters by hand, so they go back to zero here.
    map_load().expected_total = map_load().finished_count = 0;
    load_map_items() = tload_map_items();
    main_submaps().clear(true);
  }
  // Looks up by Qt object name, which must match the name the window gave the widget; findChild
  // returns null otherwise.
  QListWidget* list(const char* name) { return form.findChild<QListWidget*>(name); }
  QPushButton* push(const char* name) { return form.findChild<QPushButton*>(name); }
  std::vector<std::string> items(const char* name) {
    std::vector<std::string> out;
    for (int i = 0; i < list(name)->count(); ++i) {
      QListWidgetItem* it = list(name)->item(i);
      out.push_back(it->text().toStdString() + (it->checkState() == Qt::Checked ? " [x]" : " [ ]"));
    }
    return out;
  }
  // Space on an item toggles its check box, as the operator's key does.
  void toggle(const char* name, int row) {
    QListWidget* l = list(name);
    l->setFocus();
    // Space acts on the current row, so the row is set before the key. The viewport passes the key
    // on to the list, its parent.
    l->setCurrentRow(row);
    QTest::keyClick(l->viewport(), Qt::Key_Space);
  }
  std::vector<std::string> wake_rows() {
    std::vector<std::string> out;
    auto* grid = form.findChild<QTableWidget*>("wake_beacons_grid");
    for (const auto& e : form.wake_entries()) out.push_back(std::to_string(e.address));
    // Reads column 0 from top to bottom and passes over rows without text, so a grid left with a
    // blank row still counts as empty.
    std::vector<std::string> shown;
    for (int r = 0; r < grid->rowCount(); ++r)
      if (grid->item(r, 0) && !grid->item(r, 0)->text().isEmpty()) shown.push_back(grid->item(r, 0)->text().toStdString());
    (void)out;
    return shown;
  }

  QApplication& app = testsupport::qt_app();  // before the window
  testsupport::temp_folder folder;
  testsupport::fake_load_devices devices;
  testsupport::fake_links links;
  form_links links_;
  // Declared last: it is built after the application object and destroyed before the links and the
  // folder it uses.
  Tload_map_form form;
};

TEST_F(load_map_form_test, the_file_is_listed_chosen_loaded_and_followed_to_its_end) {
  testsupport::fake_clock clock;
  form.open_for_map_loading(0, 1);
  EXPECT_EQ(form.stage(), Tload_map_form::select);
  EXPECT_EQ(items("submaps_listbox"), (std::vector<std::string>{"Submap2 [x]", "Submap5 [x]"}));
  EXPECT_EQ(items("beacons_listbox"), (std::vector<std::string>{"Beacon 7 [x]", "Beacon 9 [x]"}));

  // Row 1 is beacon 9. With the next two steps the choice comes down to submap 2 and beacon 7.
  toggle("beacons_listbox", 1);
  QTest::mouseClick(push("unselect_all_submaps_button"), Qt::LeftButton);
  toggle("submaps_listbox", 0);
  EXPECT_EQ(items("submaps_listbox"), (std::vector<std::string>{"Submap2 [x]", "Submap5 [ ]"}));
  // The tick reaches the shared items at once, before "Next" is pressed.
  EXPECT_FALSE(load_map_items().beacons[1].selected);

  QTest::mouseClick(push("next_button"), Qt::LeftButton);
  EXPECT_EQ(form.stage(), Tload_map_form::loading);
  EXPECT_TRUE(load_map_items().beacon_selected(7));
  EXPECT_FALSE(load_map_items().beacon_selected(9));
  ASSERT_EQ(main_submaps().count(), 1);
  EXPECT_EQ(main_submaps().at(0)->id(), 2);
  const auto& log = devices.log;
  EXPECT_NE(std::find(log.begin(), log.end(), "write 7 15"), log.end());
  // The log must name the chosen beacon 7 and must not name beacon 9, which the file holds but the
  // operator left out.
  EXPECT_EQ(std::find(log.begin(), log.end(), "write 9 15"), log.end());

  // Selection is over: a click on a check box ticks it again; the select buttons are off.
  toggle("beacons_listbox", 1);
  EXPECT_EQ(items("beacons_listbox"), (std::vector<std::string>{"Beacon 7 [x]", "Beacon 9 [x]"}));
  EXPECT_FALSE(push("select_all_beacons_button")->isEnabled());
  EXPECT_FALSE(push("next_button")->isEnabled());

  // 30 writes planned, 10 done: 30 %.
  devices.marks_left = true;
  map_load().expected_total = 30;
  map_load().finished_count = 10;
  form.timer_tick();
  EXPECT_EQ(form.progress(), 30);
  EXPECT_EQ(form.progress_text(), "30 %");
  // rfind from position 0 tests the beginning of the text and leaves its tail open.
  EXPECT_EQ(form.status_text().rfind("Loading map: 30 %", 0), 0u) << form.status_text();
  EXPECT_FALSE(push("ok_button")->isVisible());

  devices.marks_left = false;
  form.timer_tick();
  // The end does not wait for the counters: with 10 of 30 confirmed the stage is still loaded and
  // the bar shows 100, and the status text carries the shortfall.
  EXPECT_EQ(form.stage(), Tload_map_form::loaded);
  EXPECT_EQ(form.status_text(),
            "Map was loaded: 10 of 30 writes to the devices confirmed; the others may not have reached the devices");
  EXPECT_EQ(form.progress(), 100);
  EXPECT_FALSE(push("cancel_button")->isEnabled());
  ASSERT_TRUE(push("ok_button")->isVisible());
  QTest::mouseClick(push("ok_button"), Qt::LeftButton);
  EXPECT_EQ(links_.centred, 1);
  EXPECT_FALSE(form.isVisible());
}

// A load the program refuses before it writes anything ends the window with the refusal,
// never with "Map was loaded".
TEST_F(load_map_form_test, a_load_refused_for_the_unit_on_the_port_ends_as_not_loaded) {
  testsupport::fake_clock clock;
  devices.units[0].type = 30;  // a beacon on the port, a modem in the file
  form.open_for_map_loading(0, 1);
  ASSERT_EQ(form.stage(), Tload_map_form::select);
  QTest::mouseClick(push("next_button"), Qt::LeftButton);
  form.timer_tick();
  // A refused load ends in the same stage as a finished one, so the status text is what tells them
  // apart.
  EXPECT_EQ(form.stage(), Tload_map_form::loaded);
  EXPECT_EQ(form.status_text(), "Map was not loaded: Modem must be connected to USB");
  EXPECT_EQ(links.errors, std::vector<std::string>{"Modem must be connected to USB"});
  // Other entries may be in the log; none may begin with "write".
  for (const std::string& entry : devices.log) EXPECT_NE(entry.rfind("write", 0), 0u) << entry;
}

TEST_F(load_map_form_test, a_missing_file_keeps_the_stage) {
  std::vector<std::string> boxes;
  message_box_hook() = [&](const std::string& text, int, int) {
    boxes.push_back(text);
    return res_ok;
  };
  // With dialogs enabled the message reaches the hook above, which records it in place of showing
  // a box.
  dialogs_enabled_source() = [] { return true; };
  links_.file = folder.path() + "/gone.ini";
  form.open_for_map_loading(0, 1);
  EXPECT_EQ(form.stage(), Tload_map_form::choose_file);
  EXPECT_EQ(boxes, std::vector<std::string>{"File not found: gone.ini"});
  EXPECT_FALSE(push("next_button")->isEnabled());
  // The first hook refers to the local list of boxes, so it is replaced before that list goes out
  // of scope.
  message_box_hook() = [](const std::string&, int, int) { return res_none; };
  dialogs_enabled_source() = [] { return false; };
}

TEST_F(load_map_form_test, beacons_waited_for_are_retried_then_counted_down_and_skipped) {
  testsupport::fake_clock clock;
  form.open_for_map_loading(0, 1);
  // Given out of order and shown sorted with three digits, so entry 0 is beacon 7, entry 1 is 12
  // and entry 2 is 123.
  form.restart_waking({123, 7, 12});
  EXPECT_EQ(wake_rows(), (std::vector<std::string>{"007", "012", "123"}));

  // Ten seconds on, each row is retried once by itself.
  clock.advance(10.5);
  form.update_waking({7, 12, 123});
  EXPECT_EQ(links_.woken, (std::vector<uint8_t>{7, 12, 123}));
  form.timer_tick();
  // Reads the entries afresh on each call, after a tick has updated the buttons.
  auto retry_enabled = [&] {
    std::vector<bool> out;
    for (const auto& e : form.wake_entries()) out.push_back(e.retry->isEnabled());
    return out;
  };
  EXPECT_EQ(retry_enabled(), (std::vector<bool>{false, false, false}));

  // Ten seconds after that the operator may retry; the skip comes 120 s later.
  clock.advance(10.5);
  form.update_waking({7, 12, 123});
  EXPECT_EQ(links_.woken.size(), 3u) << "no second retry by itself";
  form.timer_tick();
  EXPECT_EQ(retry_enabled(), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(form.wake_entries()[0].skip->text().toStdString(), "Skip");

  // The operator retries 12: its countdown starts over.
  QTest::mouseClick(form.wake_entries()[1].retry, Qt::LeftButton);
  EXPECT_EQ(links_.woken.back(), 12);

  clock.advance(61);
  form.timer_tick();
  // The countdown began at 21 s and the clock now stands at 82 s: 120 - 61 leaves 59. Beacon 12
  // was retried at 21 s and shows no number.
  EXPECT_EQ(form.wake_entries()[0].skip->text().toStdString(), "Skip:59");
  EXPECT_EQ(form.wake_entries()[1].skip->text().toStdString(), "Skip");

  clock.advance(59);
  form.timer_tick();  // 7 and 123 reach their deadline: skipped
  form.timer_tick();  // and their rows go
  EXPECT_TRUE(form.is_skipped(7));
  EXPECT_TRUE(form.is_skipped(123));
  EXPECT_FALSE(form.is_skipped(12));
  EXPECT_EQ(wake_rows(), std::vector<std::string>{"012"});

  // A click on "Skip" skips at once.
  QTest::mouseClick(form.wake_entries()[0].skip, Qt::LeftButton);
  // The rows of 7 and 123 are gone, so entry 0 was beacon 12. The tick after the click removes its
  // row.
  form.timer_tick();
  EXPECT_TRUE(form.is_skipped(12));
  EXPECT_TRUE(wake_rows().empty());
}

}  // namespace
}  // namespace vz
