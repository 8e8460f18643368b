// The radio registers, beacons list and parameter mismatch windows off screen over the
// program's device list, queue and library against devsim on a pseudo-terminal: the
// register block reads and identity reads come from the simulated devices, the windows
// hear the device code through the same pass-on links the program plugs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTableWidget>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/util/data_folders.h"
#include "base/util/file_stamps.h"
#include "devices/blocks/network_fixture.h"
#include "devices/link_fakes.h"
#include "devices/records/robots_list.h"
#include "devices/requests/block_requests.h"
#include "devices/requests/radio_requests.h"
#include "diagnostics/radioregs/beacons_list.h"
#include "diagnostics/radioregs/radio_regs_table.h"
#include "diagnostics/radioregs/window/beacons_list_form.h"
#include "diagnostics/radioregs/window/dev_err_form.h"
#include "diagnostics/radioregs/window/radio_regs_form.h"
#include "diagnostics/radioregs/window/radioregs_for_program.h"
#include "support/qt_app.h"

namespace testsupport {
namespace {

// The page under which the simulated devices keep the register block that the radio block request
// reads.
constexpr uint16_t kRegRadioBlock = 0x0102;

// Consecutive byte values make a misplaced register visible. The cast wraps past 0xFF;
// counting(0xA0, 48) runs from A0 to CF and stays below that.
std::vector<uint8_t> counting(uint8_t first, size_t n) {
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = uint8_t(first + i);
  return out;
}

// An empty text is handled first, because splitting it would give one empty line and a blank memo
// could not be told from one holding a line.
std::vector<std::string> memo_lines(const QPlainTextEdit& memo) {
  std::vector<std::string> out;
  const QString text = memo.toPlainText();
  if (text.isEmpty()) return out;
  for (const QString& line : text.split('\n')) out.push_back(line.toStdString());
  return out;
}

// Hands the window the fixture's list. The pointer is borrowed, so the list must outlive this
// object.
class test_devices : public vz::beacons_list_devices {
 public:
  explicit test_devices(vz::trobots_list* l) : list(l) {}
  vz::trobots_list* device_list() override { return list; }
  vz::trobots_list* list;
};

class radioregs_devsim : public network_test {
 protected:
  void SetUp() override {
    qt_app();
    network_test::SetUp();
  }
  // A device of the simulated network whose identity the list reads from it.
  vz::trobot_vodudoduz_parameters* identified(uint8_t address, uint8_t type, uint8_t cpu_tag) {
    // The identity is planted in the simulator, not in the list's record, so the type checked at
    // the end can only match if the version request brought it back.
    devsim::identity id;
    id.type_code = type;
    id.fw_major = 8;
    id.fw_minor = 47;
    id.fw_build = 3;
    // The tag fills bytes 0, 2 and 4 with rising values, so each device gets its own id and the
    // printed byte order can be checked: tag 0A is listed as 0C0B0A.
    id.cpu_id = {cpu_tag, 0, uint8_t(cpu_tag + 1), 0, uint8_t(cpu_tag + 2), 0, 0, 0, 0, 0, 0, 0};
    sim.net.add_device(address, id);
    vz::trobot_vodudoduz_parameters* d = list.device(address);
    d->active = true;
    EXPECT_TRUE(d->request<vz::trobot_async_getversion>().start());
    drain();
    EXPECT_EQ(d->type_code, type);
    return d;
  }
  // False means the request could not be started. True means it was started and the queue was run,
  // not that the device answered, so callers check the grid for the result.
  bool read_radio_block(vz::trobot_vodudoduz_parameters* d) {
    if (!d->request_in_slot<vz::trobot_async_cc1101_parameters_regs>(0).start(&d->radio_block)) return false;
    drain();
    return true;
  }
};

TEST_F(radioregs_devsim, every_successful_register_block_read_refills_the_grid) {
  vz::Tradio_regs_form form;
  testsupport::device_events_cleared cleared;
  vz::register_view_follows_reads registers;
  // The view has to be set before a read finishes, as the link passes the blocks on to it.
  registers.view = &form;
  registers.listen(vz::device_events());
  auto* first = add(7, 30);
  auto* second = add(9, 47);
  // The two devices start at different values, so the first cell alone tells whose block is in the
  // grid: A0 for device 7, 10 for device 9.
  sim.net.device(7)->set_page(kRegRadioBlock, 0, counting(0xA0, 48));
  sim.net.device(9)->set_page(kRegRadioBlock, 0, counting(0x10, 48));

  const vz::grid_rows before = form.grid();
  EXPECT_EQ(before[0], (std::vector<std::string>{"Address", "Value"}));
  EXPECT_EQ(before[1], (std::vector<std::string>{"", ""})) << "no block read yet";

  ASSERT_TRUE(read_radio_block(first));
  vz::grid_rows g = form.grid();
  ASSERT_EQ(g.size(), 65u);
  EXPECT_EQ(g[1], (std::vector<std::string>{"00", "A0"}));
  // Row 0 is the heading, so row 48 is register 47, address 2F, and its value is A0 + 2F = CF.
  EXPECT_EQ(g[48], (std::vector<std::string>{"2F", "CF"}));
  EXPECT_EQ(g[49], (std::vector<std::string>{"30", "00"})) << "the chip's block is 48 bytes, the rest reads 0";
  EXPECT_EQ(g[64], (std::vector<std::string>{"3F", "00"}));

  // A read that fails leaves the grid as the last good one.
  ASSERT_TRUE(second->request_in_slot<vz::trobot_async_cc1101_parameters_regs>(0).start(&second->radio_block));
  // The device is put to sleep after the request was accepted but before the queue runs, so the
  // failure comes during the read and not at the start.
  second->sleeping = true;
  drain();
  second->sleeping = false;
  EXPECT_EQ(form.grid()[1][1], "A0");

  ASSERT_TRUE(read_radio_block(second));
  EXPECT_EQ(form.grid()[1][1], "10") << "the device read last";
  EXPECT_FALSE(form.isVisible()) << "filled while hidden";

  // The text returned must be the very text placed on the clipboard; it is then split into lines
  // to count the rows.
  const std::string copied = form.copy_buttonClick();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), copied);
  std::istringstream lines(copied);
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  ASSERT_EQ(all.size(), 65u) << "the header row and all 64 registers";
  EXPECT_EQ(all[0], "Address\tValue");
  EXPECT_EQ(all[2], "01\t11");
}

TEST_F(radioregs_devsim, the_list_holds_the_present_beacons_and_mobile_beacons_and_saves_numbered_files) {
  // Address 12 is added before 7, yet 7 is expected first: the lines follow the address, not the
  // order of adding.
  identified(12, 30, 0x0A);
  identified(7, 47, 0x1A);
  identified(20, 48, 0x2A);  // a modem: not listed
  auto* gone = identified(25, 30, 0x3A);
  // This device has a beacon's type and a known identity, so being inactive is the only reason for
  // leaving it out.
  gone->active = false;
  test_devices devices(&list);
  vz::Tbeacons_list_form form(devices);
  form.open_window();
  const std::vector<std::string> expected = {
      // "rovik N7, " padded to 12 characters, then firmware and type to 22.
      "rovik N7,   v8.47.3.47, CPU ID= 1C1B1A",
      "beacon N12, v8.47.3.30, CPU ID= 0C0B0A",
  };
  EXPECT_EQ(memo_lines(*form.devices_memo), expected);
  EXPECT_EQ(memo_lines(*form.devices_memo)[0].substr(0, 12), "rovik N7,   ");

  // Device 0 is listed once it is a beacon itself.
  d0->type_code = 30;
  // A changed record does not reach an open window by itself; the refresh builds the lines anew,
  // now with three devices and address 0 at the top.
  form.refresh_buttonClick();
  ASSERT_EQ(memo_lines(*form.devices_memo).size(), 3u);
  EXPECT_EQ(memo_lines(*form.devices_memo)[0].substr(0, 12), "beacon N0,  ");

  const std::string date = vz::file_stamp_date();
  // Declarators are evaluated from left to right, so a is the first save with number 000 and b the
  // second with 001.
  const std::string a = form.save_buttonClick(), b = form.save_buttonClick();
  EXPECT_EQ(std::filesystem::path(a).filename().string(), "beacons_list_" + date + "_000.txt");
  EXPECT_EQ(std::filesystem::path(b).filename().string(), "beacons_list_" + date + "_001.txt");
  // parent_path() drops the closing slash that the logs folder's name ends with, so it is put back
  // for the comparison.
  EXPECT_EQ(std::filesystem::path(a).parent_path().string() + "/", vz::logs_folder());
  std::ifstream in(a);
  std::vector<std::string> saved;
  for (std::string line; std::getline(in, line);) saved.push_back(line);
  EXPECT_EQ(saved, memo_lines(*form.devices_memo));
  EXPECT_EQ(form.save_counter(), 2);
}

TEST_F(radioregs_devsim, a_save_that_cannot_be_written_says_so_and_keeps_the_counter) {
  test_devices devices(&list);
  vz::Tbeacons_list_form form(devices);
  form.open_window();
  // A folder where the file should be: the write fails.
  std::filesystem::create_directories(vz::logs_folder() + vz::beacons_list_file_name(vz::file_stamp_date(), 0));
  // A failed save returns an empty path and uses up no number, so the next attempt would try 000
  // again.
  EXPECT_EQ(form.save_buttonClick(), "");
  EXPECT_EQ(form.save_counter(), 0);
  ASSERT_EQ(boxes.size(), 1u);
  // The message has to name the file, so the user can tell what was not written.
  EXPECT_NE(boxes[0].find("beacons_list_"), std::string::npos);
}

// With no device list to walk, the result is an empty set of lines and the null pointer is not
// followed.
TEST(beacons_list, no_device_list_gives_an_empty_list) { EXPECT_TRUE(vz::beacons_list_lines(nullptr).empty()); }

TEST_F(radioregs_devsim, the_mismatch_window_lists_the_marked_settings_of_the_reported_device) {
  auto* beacon = identified(12, 30, 0x0A);
  auto* other = identified(14, 30, 0x4A);
  // The marks are set straight on the rows, so this test covers how they are listed and not how
  // they are found.
  beacon->rows.duty->mismatch = true;
  beacon->rows.mode_of_work->mismatch = true;
  beacon->rows.firmware_version->mismatch = true;
  vz::Tdev_err_form form;
  testsupport::device_events_cleared cleared;
  vz::mismatch_follows_selection diagnostics;
  diagnostics.view = &form;
  diagnostics.listen(vz::device_events());

  form.report_parameter_mismatch(*beacon);
  EXPECT_TRUE(memo_lines(*form.errs_memo).empty()) << "hidden: nothing is written";

  form.show();
  // Selecting the device is enough: the change travels through the device events to the linked
  // view, and the window, now showing, fills itself.
  list.set_selected_device(beacon);
  // The title takes the caption of the device's button where there is one, and its display name
  // otherwise.
  const std::string name = beacon->button ? beacon->button->caption : beacon->display_name;
  EXPECT_EQ(form.windowTitle().toStdString(), name + " parameters differs from others:");
  // Duty was marked first but is listed second, so the lines follow a fixed order of settings and
  // not the order of marking.
  EXPECT_EQ(memo_lines(*form.errs_memo), (std::vector<std::string>{"Mode of ultrasound (RX,TX,RX+TX)",
                                                                    "Ultrasound duty", "Firmware version"}));
  list.set_selected_device(other);
  EXPECT_TRUE(memo_lines(*form.errs_memo).empty()) << "a device without marks lists nothing";
}

// The view asks for the window through a function each time, so it can exist before the window
// does; null makes its calls do nothing.
vz::Tdev_err_form* g_mismatch_form = nullptr;
vz::Tdev_err_form* mismatch_form() { return g_mismatch_form; }

// The device popup shows the window for the device it was opened on; the device check
// refills it for the selected device.
TEST_F(radioregs_devsim, the_popup_shows_the_mismatch_of_its_device_and_the_check_that_of_the_selected_one) {
  auto* beacon = identified(12, 30, 0x0A);
  auto* other = identified(14, 30, 0x4A);
  beacon->rows.duty->mismatch = true;
  other->rows.firmware_version->mismatch = true;
  vz::mismatch_window_view view(&mismatch_form);
  view.show_for_device(12);  // no window yet: nothing
  view.report_parameter_mismatch();
  vz::Tdev_err_form form;
  g_mismatch_form = &form;

  // An address without a device must not even show the window, let alone list anything.
  view.show_for_device(300);
  EXPECT_FALSE(form.isVisible()) << "no device at that address";
  view.show_for_device(12);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(memo_lines(*form.errs_memo), (std::vector<std::string>{"Ultrasound duty"}));

  // The popup opened the window for device 12, but the check reports on the selection, so the text
  // changes to the mark of device 14.
  list.set_selected_device(other);
  view.report_parameter_mismatch();
  EXPECT_EQ(memo_lines(*form.errs_memo), (std::vector<std::string>{"Firmware version"}));
  // Without a selection the check has no device to report on and leaves the last text standing
  // instead of clearing it.
  list.set_selected_device(nullptr);
  view.report_parameter_mismatch();
  EXPECT_EQ(memo_lines(*form.errs_memo), (std::vector<std::string>{"Firmware version"})) << "no selection: kept";
  // Cleared while the form still exists, since the form is destroyed at the end of this test and
  // the pointer is not.
  g_mismatch_form = nullptr;
}

}  // namespace
}  // namespace testsupport
