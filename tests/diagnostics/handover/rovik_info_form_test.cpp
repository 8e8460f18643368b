// The handover telemetry window off screen: only the entered beacon's records show, the
// hard handover table follows the check box and the episodes, and records from the payload
// area reach the window through the handler's link.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <memory>

#include "app/widgets/edit_wrappers.h"
#include "base/strings/string_table.h"
#include "support/qt_app.h"
#include "devices/links/device_links.h"
#include "devices/records/robots_list.h"
#include "diagnostics/handover/handover_links.h"
#include "diagnostics/handover/window/rovik_info_form.h"
#include "handover_bytes.h"
#include "robots/payload/payload_area.h"
#include "robots/payload/record_payloads.h"
#include "robots/payload/robot_payload_links.h"
#include "robots/robot_links.h"

using namespace vz;
namespace col = vz::handover_col;

namespace {

// Drives the handover window without a display of real data: records go in through rovik_info or
// through the payload area, and the tests read the cells, captions and table state that result.
// The window gets its submap names and its hard handover table from the two fakes here, and the
// second remembers the last rows and visibility it was given. The last test goes the longer way,
// through global links that it must set first and put back at the end.
struct fake_submaps : handover_submaps {
  std::optional<std::string> frequencies_text(int32_t n) override {
    return n == 7 ? std::optional<std::string>("19-25") : std::nullopt;
  }
};

struct fake_hard_handover : hard_handover_table {
  std::vector<handover_row> rows;
  bool shown = false;
  void set_rows(const std::vector<handover_row>& r) override { rows = r; }
  void set_shown(bool s) override { shown = s; }
};

// Codes 0 and 1 show as 19 and 25 kHz, with levels 10 and 20 on the row below; the other channels
// stay empty. The result can be dereferenced unchecked because handover_bytes gives the full 46
// bytes.
rovik_info_record record(uint8_t cur, uint32_t time) {
  const auto bytes = handover_bytes(cur, time, {0, 1, 9, 9, 9}, {10, 20});
  return *decode_rovik_info(bytes.data(), int32_t(bytes.size()));
}

// A cell that was never filled has no item, so it is read as empty text instead of through a null
// pointer.
QString cell(QTableWidget* grid, int r, int c) {
  QTableWidgetItem* item = grid->item(r, c);
  return item ? item->text() : QString();
}

struct devices_by_list : robot_device_list {
  trobots_list* list = nullptr;
  trobot_vodudoduz_parameters* find_device_by_address(uint8_t a) override { return list->find_device_by_address(a); }
  bool is_selected(const trobot_vodudoduz_parameters&) override { return false; }
  trobot_vodudoduz_parameters* robot_of_device(trobot_vodudoduz_parameters&) override { return nullptr; }
  void read_all(trobot_vodudoduz_parameters&) override {}
};

struct to_window : rovik_info_sink {
  Trovik_info_form* form = nullptr;
  void rovik_info(uint8_t a, const rovik_info_record& r) override { form->rovik_info(a, r); }
};

}  // namespace

class handover_window : public ::testing::Test {
 protected:
  handover_window() {
    // Qt needs its application object before any widget exists, and the string table is shared by
    // the whole process, so it is built just once.
    testsupport::qt_app();
    if (string_entry_count() == 0) build_string_table();
    form = std::make_unique<Trovik_info_form>(submaps, hh);
  }
  fake_submaps submaps;
  fake_hard_handover hh;
  // Declared after the two fakes so that it is destroyed before them, as it was constructed with
  // both.
  std::unique_ptr<Trovik_info_form> form;
  void enter_address(int a) {
    form->beacon_address_edit->setText(QString::number(a));
    form->beacon_address_wrap().apply();
  }
};

TEST_F(handover_window, only_the_entered_beacons_records_are_shown_newest_first) {
  EXPECT_EQ(form->windowTitle(), "Handover telemetry");
  ASSERT_EQ(form->rovik_stat_grid->columnCount(), 19);
  EXPECT_EQ(cell(form->rovik_stat_grid, 0, 0), "Time");
  EXPECT_EQ(cell(form->rovik_stat_grid, 0, 18), "Q");

  form->rovik_info(12, record(7, 1000));  // the default address is 0
  EXPECT_EQ(form->rovik_stat_grid->rowCount(), 1);
  form->rovik_info(0, record(7, 500));
  EXPECT_EQ(form->rovik_stat_grid->rowCount(), 3);

  // Changing the address keeps the rows already shown: the two of address 0 stay below the two of
  // address 12, and the later record of address 0 is ignored, which gives 1 + 2 + 2 = 5.
  enter_address(12);
  form->rovik_info(12, record(7, 2000));
  form->rovik_info(0, record(7, 2500));
  ASSERT_EQ(form->rovik_stat_grid->rowCount(), 5);
  EXPECT_EQ(cell(form->rovik_stat_grid, 1, col::time), "2.000");
  EXPECT_EQ(cell(form->rovik_stat_grid, 1, col::f1 + 1), "25");
  EXPECT_EQ(cell(form->rovik_stat_grid, 2, col::f1 + 1), "20");
  EXPECT_EQ(cell(form->rovik_stat_grid, 3, col::time), "0.500");
}

TEST_F(handover_window, freeze_holds_the_grid_and_its_caption_says_so) {
  form->freeze_button->click();
  EXPECT_EQ(form->freeze_button->text(), "Unfreeze");
  // This record is lost, not held for later: after unfreezing, the next one brings the grid to
  // three rows, not five.
  form->rovik_info(0, record(7, 500));
  EXPECT_EQ(form->rovik_stat_grid->rowCount(), 1);
  form->freeze_button->click();
  EXPECT_EQ(form->freeze_button->text(), "Freeze");
  form->rovik_info(0, record(7, 600));
  EXPECT_EQ(form->rovik_stat_grid->rowCount(), 3);
  form->clear_button->click();
  EXPECT_EQ(form->rovik_stat_grid->rowCount(), 1);
}

TEST_F(handover_window, the_hard_handover_table_follows_the_check_box_and_the_episodes) {
  form->open_window();
  EXPECT_FALSE(hh.shown);
  form->hard_handover_form_check->setChecked(true);
  EXPECT_TRUE(hh.shown);
  // Closing the window hides the table but leaves the check box set, so reopening shows it again
  // without a click.
  form->close();
  EXPECT_FALSE(hh.shown);
  form->open_window();
  EXPECT_TRUE(hh.shown);
  form->hard_handover_form_check->setChecked(false);
  EXPECT_FALSE(hh.shown);

  // A record without a submap followed by one with submap 7 makes a complete episode: two rows for
  // each, three blank rows and the header.
  form->rovik_info(0, record(255, 100));
  form->rovik_info(0, record(7, 200));
  // No earlier record had a submap: the episode runs to the last row.
  ASSERT_EQ(hh.rows.size(), 1u + 4 + 3);
  EXPECT_EQ(hh.rows[0], trovik_handover_log::header());
  EXPECT_EQ(hh.rows[1][col::time], "0.200");
  EXPECT_EQ(hh.rows[3][col::cur_submap], "255");
}

TEST_F(handover_window, start_only_changes_its_caption) {
  form->start_button->click();
  EXPECT_EQ(form->start_button->text(), "Stop");
  form->start_button->click();
  EXPECT_EQ(form->start_button->text(), "Start");
}

TEST_F(handover_window, records_from_the_payload_area_reach_the_window_and_short_ones_do_not) {
  // Links are global, so the test starts from their reset state before it plugs in its own
  // objects.
  reset_device_links();
  record_payloads payloads;
  device_links().payloads = &payloads;
  trobots_list list;
  devices_by_list devices;
  devices.list = &list;
  robot_links().devices = &devices;
  to_window sink;
  sink.form = form.get();
  rovik_info_link() = &sink;
  enter_address(5);

  auto arrive = [](uint8_t sender, std::vector<uint8_t> body) {
    // The area is larger than the record and filled with 0xCC, so a handler that read past the
    // record's end would pick up these bytes. The length byte counts the two type bytes and the
    // body, 48 for a full record, while the call is given 50, with the sender and the length byte
    // included.
    std::vector<uint8_t> area(kPayloadAreaCapacity, 0xCC);  // what an earlier record left
    area[0] = sender;
    area[1] = uint8_t(body.size() + 2);
    area[2] = 0x01;
    area[3] = 0x32;
    std::copy(body.begin(), body.end(), area.begin() + 4);
    handle_user_payload_area(area.data(), kPayloadAreaCapacity, int32_t(body.size() + 4));
  };
  for (int i = 0; i < 2; ++i) arrive(5, handover_bytes(7, 3000 + uint32_t(i) * 1000));
  std::vector<uint8_t> cut = handover_bytes(7, 9000);
  // One byte short of a full record. Had it been accepted, the top row would show 9.000 instead of
  // 4.000.
  cut.resize(45);
  arrive(5, cut);

  EXPECT_GE(form->rovik_stat_grid->rowCount(), 3);
  EXPECT_EQ(cell(form->rovik_stat_grid, 1, col::time), "4.000");

  // The sink, the list and the payloads are locals of this test, so the global links must let go
  // of them before it returns.
  rovik_info_link() = &shared_stand_in<rovik_info_sink_stand_in>();
  reset_robot_links();
  reset_device_links();
}
