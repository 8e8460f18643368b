// The accelerometer calibration window off screen: the pause that only auto fill keeps,
// Calibrate to the device or to an installed handler, Reset, the averaging count, and the
// .acc files through the dialogs with their refusals.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/widgets/edit_wrappers.h"
#include "base/util/message_dlg.h"
#include "devices/link_fakes.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "diagnostics/accelcal/window/accel_cal_form.h"
#include "diagnostics/accelcal/window/accel_calibration_follows_devices.h"
#include "support/doc_picture.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;

namespace {

// Stands in for the device side of the form. Tests steer it through list and selected, and read
// back what the form asked for from the counters and writes. Every request reports success.
class fake_devices : public accel_cal_devices {
 public:
  bool list_exists() override { return list; }
  int32_t selected_address() override { return selected; }
  bool reset_calibration() override {
    ++resets;
    return true;
  }
  // Each call appends one pair, zero first and K second, so the size of writes tells how often the
  // form reached the device.
  bool write_calibration(const accel_triple& zero, const accel_triple& k) override {
    writes.emplace_back(zero, k);
    return true;
  }
  bool write_averaging() override {
    ++averaging_writes;
    return true;
  }
  // The trailing slash is needed because the form's folder and file name are joined by plain
  // concatenation in choose_save_file below.
  std::string imu_folder() override { return folder.path() + "/"; }
  // A fixed stamp lets the save test compare the whole offered file name.
  std::string file_stamp() override { return "2026_12_15__0712"; }

  bool list = true;
  int32_t selected = 5;
  int resets = 0, averaging_writes = 0;
  std::vector<std::pair<accel_triple, accel_triple>> writes;
  testsupport::temp_folder folder;
};

// Replaces the two file dialogs with preset answers, so a click on Save or Load runs through
// without anyone at the screen. An empty answer stands for a cancelled dialog.
class answering_form : public Taccel_cal_form {
 public:
  using Taccel_cal_form::Taccel_cal_form;
  std::string save_answer, load_answer;
  // Save and load dialogs both append here, a load with the folder alone, so its size counts
  // dialogs opened and not files written.
  std::vector<std::string> offered;

 protected:
  std::string choose_save_file(const std::string& folder, const std::string& name) override {
    offered.push_back(folder + name);
    return save_answer;
  }
  std::string choose_load_file(const std::string& folder) override {
    offered.push_back(folder);
    return load_answer;
  }
};

struct handler_capture : accel_calibrate_handler {
  void accel_calibration_result(const taccel_cal_class& c) override { zeros.push_back(c.zero()); }
  std::vector<accel_triple> zeros;
};

// Sets up the application, the string table and the message box hooks before the form exists. The
// hooks are global, so they must be put back after each test. The form is declared after devices
// and is therefore destroyed first, while the object it was built on still lives.
class accel_form : public ::testing::Test {
 protected:
  accel_form() {
    testsupport::qt_app();
    testsupport::ensure_string_table();
    dialogs_enabled_source() = [] { return true; };
    // The hook reads answer at the moment a box appears, so a test can change the reply between
    // two clicks.
    message_box_hook() = [this](const std::string& text, int, int) {
      boxes.push_back(text);
      return answer;
    };
    // Built here and not in an initializer, because Qt needs the application object before any
    // widget is constructed.
    form = std::make_unique<answering_form>(devices);
  }
  // The hook set by the constructor captures this. Replacing it here, before the members go, keeps
  // a later message box from writing into a destroyed boxes.
  ~accel_form() override {
    dialogs_enabled_source() = [] { return false; };
    message_box_hook() = [](const std::string&, int, int) { return res_none; };
  }
  // Two settled rows: +-1000 on X.
  void fill() {
    // The first 1000 is a jump of more than 10 from the zero start and opens a row; the same value
    // with the other marker counts as steady and settles it. The step to -1000 does the same for
    // the second row. Without the marker change an identical reading would change nothing and the
    // row would stay unsettled.
    for (const auto& [x, marker] : {std::pair{1000.0f, 0}, std::pair{1000.0f, 1}, std::pair{-1000.0f, 1},
                                    std::pair{-1000.0f, 0}})
      form->add_sample(x, 0, 0, uint8_t(marker));
  }

  fake_devices devices;
  std::unique_ptr<answering_form> form;
  std::vector<std::string> boxes;
  int answer = res_yes;
};

}  // namespace

TEST_F(accel_form, the_pause_holds_only_in_auto_fill_and_drops_readings_meanwhile) {
  form->open();
  ASSERT_TRUE(form->auto_fill_radio->isChecked());
  EXPECT_FALSE(form->manual_save_line_button->isEnabled());
  form->toggle_pause_key();
  EXPECT_TRUE(form->paused());
  EXPECT_EQ(form->pause_button->text(), "PAUSE ON");
  // In auto fill a jump of 500 would start a row, so the empty table shows that the pause dropped
  // the reading.
  form->add_sample(0, 0, 500, 0);
  EXPECT_TRUE(form->calibration().rows().empty());
  form->manual_fill_radio->setChecked(true);
  EXPECT_FALSE(form->paused()) << "manual fill ends the pause";
  EXPECT_FALSE(form->pause_button->isEnabled());
  EXPECT_TRUE(form->manual_save_line_button->isEnabled());
  form->set_pause(true);
  EXPECT_FALSE(form->paused());
  EXPECT_EQ(form->pause_button->text(), "pause");
  // Auto fill is switched back on so that a pause would be allowed again; only the hidden window
  // is left to explain why the key has no effect.
  form->auto_fill_radio->setChecked(true);
  form->hide();
  form->toggle_pause_key();
  EXPECT_FALSE(form->paused()) << "the key does nothing while the window is hidden";
}

TEST_F(accel_form, calibrate_goes_to_an_installed_handler_instead_of_the_device) {
  fill();
  handler_capture handler;
  form->set_calibrate_hook(&handler);
  form->calibrate_button->click();
  EXPECT_EQ(handler.zeros.size(), 1u);
  EXPECT_TRUE(devices.writes.empty());
  form->clear_calibrate_hook();
  form->calibrate_button->click();
  ASSERT_EQ(devices.writes.size(), 1u);
  // With a maximum of 1000 and a minimum of -1000 on X, zero is their midpoint, 0, and K is 1000 /
  // (1000 - 0) = 1.
  EXPECT_FLOAT_EQ(devices.writes[0].first[0], 0);
  EXPECT_FLOAT_EQ(devices.writes[0].second[0], 1);
  // An address of -1 means that no device is selected.
  devices.selected = -1;
  form->calibrate_button->click();
  EXPECT_EQ(devices.writes.size(), 1u) << "no selected device";
}

TEST_F(accel_form, reset_needs_a_selected_device_and_then_clears_the_table) {
  fill();
  devices.selected = -1;
  form->reset_button->click();
  EXPECT_EQ(devices.resets, 0);
  EXPECT_EQ(form->calibration().rows().size(), 2u);
  devices.selected = 5;
  form->reset_button->click();
  EXPECT_EQ(devices.resets, 1);
  EXPECT_TRUE(form->calibration().rows().empty());
  // An empty table still has seven grid rows: the header, five summary rows and one blank row.
  EXPECT_EQ(form->calibrat_grid->rowCount(), 7);
}

TEST_F(accel_form, a_new_averaging_count_is_written_to_the_selected_device) {
  EXPECT_EQ(form->averaging(), 20);
  form->taverage_edit->setText("40");
  // Setting the text alone is not the whole edit; apply() is the step that takes the value over
  // and leads to the write.
  form->averaging_wrap().apply();
  EXPECT_EQ(form->averaging(), 40);
  EXPECT_EQ(devices.averaging_writes, 1);
}

TEST_F(accel_form, save_names_the_file_after_the_device_and_asks_before_overwriting) {
  fill();
  const std::string chosen = devices.folder.file("mine");
  // The chosen name has no extension; the form adds .acc, as the checks below expect.
  form->save_answer = chosen;
  form->save_button->click();
  ASSERT_EQ(form->offered.size(), 1u);
  EXPECT_EQ(form->offered[0], devices.folder.path() + "/imu_accelerometer_n05_2026_12_15__0712.acc");
  ASSERT_TRUE(std::filesystem::exists(chosen + ".acc"));
  // The file has 68 fixed bytes, then 12 for each row, three floats of four bytes: 68 + 2 * 12 =
  // 92.
  EXPECT_EQ(std::filesystem::file_size(chosen + ".acc"), 68u + 2 * 12);
  // An existing file is kept when the question is refused, replaced when accepted.
  form->clear_tab_buttonClick();
  // The table is empty by now, so an overwrite would shrink the file to 68 bytes; the unchanged 92
  // proves the refusal was kept. The single box also shows that the first save, to a new name,
  // asked nothing.
  answer = res_no;
  form->save_button->click();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "File already exists. Overwrite ?");
  EXPECT_EQ(std::filesystem::file_size(chosen + ".acc"), 68u + 2 * 12);
  answer = res_yes;
  form->save_button->click();
  EXPECT_EQ(std::filesystem::file_size(chosen + ".acc"), 68u);
  // No selected device: address 00; a cancelled dialog writes nothing.
  devices.selected = -1;
  form->save_answer.clear();
  form->save_button->click();
  EXPECT_EQ(form->offered.back(), devices.folder.path() + "/imu_accelerometer_n00_2026_12_15__0712.acc");
  devices.list = false;
  form->save_button->click();
  // The four dialogs are the first save, the refused one, the accepted one and the cancelled one.
  EXPECT_EQ(form->offered.size(), 4u) << "without a device list there is no dialog";
}

TEST_F(accel_form, load_reports_a_missing_file_and_shows_the_rows_of_a_good_one) {
  form->load_answer = devices.folder.file("gone.acc");
  form->load_button->click();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "File not found: " + devices.folder.file("gone.acc"));
  fill();
  form->save_answer = devices.folder.file("kept.acc");
  form->save_button->click();
  form->clear_tab_buttonClick();
  form->load_answer = devices.folder.file("kept.acc");
  form->load_button->click();
  EXPECT_EQ(form->calibration().rows().size(), 2u);
  ASSERT_EQ(form->calibrat_grid->rowCount(), 8);
  // Rows are listed newest first below the six heading and summary rows, so grid row 6 holds the
  // second reading, -1000, and row 5 is K.
  EXPECT_EQ(form->calibrat_grid->item(6, 1)->text(), "-1000");
  EXPECT_EQ(form->calibrat_grid->item(5, 1)->text(), "1.000");
}

TEST_F(accel_form, picture) {
  form->open();
  // Five device positions, each given twice with the marker flipped: the first reading opens a row
  // and the second settles it, which makes the five rows checked below.
  for (const auto& [x, y, z, marker] : {std::tuple{1003.f, 12.f, -8.f, 0}, std::tuple{1003.f, 12.f, -8.f, 1},
                                        std::tuple{-995.f, 9.f, -5.f, 1}, std::tuple{-995.f, 9.f, -5.f, 0},
                                        std::tuple{4.f, 1010.f, 2.f, 0}, std::tuple{4.f, 1010.f, 2.f, 1},
                                        std::tuple{6.f, -990.f, 3.f, 1}, std::tuple{6.f, -990.f, 3.f, 0},
                                        std::tuple{2.f, 5.f, 1001.f, 0}, std::tuple{2.f, 5.f, 1001.f, 1}})
    form->add_sample(x, y, z, uint8_t(marker));
  EXPECT_EQ(form->calibration().rows().size(), 5u);
  testsupport::save_doc_picture(*form, "accel_calibration.png");
}

namespace {

// Does not own the form. The link gets the function and not the pointer, so a window that appears
// after listening began is still found.
Taccel_cal_form* g_accel_form = nullptr;
Taccel_cal_form* accel_window() { return g_accel_form; }

// Another window that listens to the same events: it may want the readings too.
class other_windows {
 public:
  // The listeners capture this, so no event may be raised once this object is gone.
  void listen(device_event_lists& events) {
    events.accel_calibration_shown.add("other", [this] { return other_shown; });
    events.accel_calibration_sample.add("other",
                                        [this](float x, float, float, uint8_t) { samples.push_back(x); });
    events.accel_calibration_value.add("other", [this](const trobot_vodudoduz_parameters&,
                                                       uint8_t averaging) { values.push_back(averaging); });
  }
  bool other_shown = false;
  std::vector<float> samples;
  std::vector<int32_t> values;
};

}  // namespace

// The device code reaches the window through the events it listens to: readings only
// while it shows, its averaging count for the IMU block writes, and the count a device holds
// shown only when that device is the selected one.
TEST_F(accel_form, the_device_code_reaches_the_window_while_it_shows_and_for_the_selected_device) {
  testsupport::device_events_cleared cleared;
  other_windows before;
  accel_calibration_follows_devices link(&accel_window);
  // Registered ahead of the window's link on purpose for the checks below: a false from this first
  // listener must not hide a true from the second.
  before.listen(device_events());
  link.listen(device_events());
  device_event_lists& events = device_events();
  // Gives -1 when no listener has an answer.
  const auto averaging = [&] { return events.accel_calibration_averaging.first_answer().value_or(-1); };
  trobots_list list;
  trobot_vodudoduz_parameters* selected = list.device(5);
  trobot_vodudoduz_parameters* other = list.device(6);
  list.set_selected_device(selected);

  EXPECT_FALSE(events.accel_calibration_shown.any_of());
  EXPECT_EQ(averaging(), -1) << "no window yet";
  // Sent while there is no window: the other listener records the 7, and the window later still
  // shows its default.
  events.accel_calibration_value.notify(*selected, 7);
  g_accel_form = form.get();
  EXPECT_EQ(averaging(), Taccel_cal_form::kAveragingDefault);

  events.accel_calibration_sample.notify(0, 0, 500, 0);  // hidden: no reading
  EXPECT_TRUE(form->calibration().rows().empty());
  EXPECT_FALSE(events.accel_calibration_shown.any_of());
  before.other_shown = true;
  EXPECT_TRUE(events.accel_calibration_shown.any_of()) << "another window asks for the readings";
  before.other_shown = false;
  form->open();
  EXPECT_TRUE(events.accel_calibration_shown.any_of());
  events.accel_calibration_sample.notify(0, 0, 500, 0);
  EXPECT_FALSE(form->calibration().rows().empty());

  events.accel_calibration_value.notify(*other, 33);
  EXPECT_EQ(form->averaging(), Taccel_cal_form::kAveragingDefault) << "not the selected device";
  events.accel_calibration_value.notify(*selected, 40);
  EXPECT_EQ(form->averaging(), 40);
  // Both samples arrived here, also the one sent while the form was hidden, so the form's link
  // does the filtering and not the event.
  EXPECT_EQ(before.samples, (std::vector<float>{0, 0}));
  EXPECT_EQ(before.values, (std::vector<int32_t>{7, 33, 40}));
  // The fixture destroys the form after this test, so the global must not keep pointing at it.
  g_accel_form = nullptr;
}
