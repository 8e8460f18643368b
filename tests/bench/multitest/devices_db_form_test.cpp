// The bench window off screen with a beacon of the simulated network selected: what the
// buttons offer for the device's kind and the test mode, the grid's titles and colours, a
// run started with the button and carried on by the next-stage timer, the frequency row's
// selector under the mouse, the skip box, and the saved picture.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QDialog>
#include <QPrinter>

#include <filesystem>

#include <string>
#include <vector>

#include "bench/multitest/window/devices_db_form.h"
#include "devices/blocks/network_fixture.h"
#include "devices/records/device_record.h"
#include "bench/labels/device_label.h"
#include "support/doc_picture.h"
#include "support/label_reader.h"
#include "support/temp_folder.h"
#include "support/qt_app.h"

using namespace vz;

namespace {

class opened_windows : public devices_bench_windows_stand_in {
 public:
  void open_self_calibration() override { opened.push_back("selfcal"); }
  void open_self_test() override { opened.push_back("selftest"); }
  selftest_reading self_test() override { return {"selftest.png", 25000, 5.0}; }
  void open_oscilloscope(int32_t, int32_t stage, int32_t, bool) override {
    opened.push_back("oscilloscope " + std::to_string(stage));
  }
  std::vector<std::string> opened;
};

}  // namespace

class devices_db_form_test : public testsupport::network_test {
 protected:
  void SetUp() override {
    testsupport::qt_app();
    network_test::SetUp();
    gparams().usound_freq_index = 1;  // 25000 Hz
    gparams().test_factory = "U";
    reset_devices_bench_links();
    devices_bench_links().windows = &windows;
    dut = confirmed(3, 30);
    for (size_t i = 0; i < dut->cpu_id.size(); ++i) dut->cpu_id[i] = uint8_t(0xA0 + i);
    list.set_selected_device(dut);
    form = std::make_unique<Tdevices_db_form>(devices);
  }
  void TearDown() override {
    form.reset();
    reset_devices_bench_links();
    network_test::TearDown();
  }
  QString title(int row) const { return form->test_grid->item(row, 0)->text(); }
  const bench_row_value& row(int r) { return form->bench().rows[size_t(r)]; }
  // A press in the value cell of a row, at a share of the cell's width.
  void press(int r, double at, Qt::MouseButton button, QEvent::Type type = QEvent::MouseButtonPress) {
    QTableWidget* g = form->test_grid;
    const QPoint p(g->columnViewportPosition(1) + int(at * g->columnWidth(1)), g->rowViewportPosition(r) + 3);
    QMouseEvent e(type, p, g->viewport()->mapToGlobal(p), button, button, Qt::NoModifier);
    QApplication::sendEvent(g->viewport(), &e);
  }

  bench_list_devices devices{&list};
  opened_windows windows;
  bench_label_printer labels;
  trobot_vodudoduz_parameters* dut = nullptr;
  std::unique_ptr<Tdevices_db_form> form;
};

TEST_F(devices_db_form_test, showing_fills_the_rows_and_offers_what_the_kind_tests) {
  form->show_bench();
  EXPECT_EQ(form->windowTitle(), "Devices multitest");
  EXPECT_EQ(title(0), "Date");
  EXPECT_EQ(title(18), "ID of modem");
  EXPECT_EQ(row(row_type).text, "Beacon HW v2.7");
  EXPECT_EQ(row(row_factory).text, "U");
  EXPECT_EQ(row(row_band).text, "915 MHz");
  EXPECT_TRUE(form->start_all_button->isEnabled());
  EXPECT_TRUE(form->start_remained_button->isEnabled());
  EXPECT_FALSE(form->stop_test_button->isEnabled());
  EXPECT_EQ(form->start_remained_button->text(), "Start incomplete tests");
  // A stationary beacon of this kind has no interfaces or Wi-Fi test, and no RSSI stage of
  // its own (the oscilloscope gives its RSSI).
  EXPECT_FALSE(form->uart_test_button->isEnabled());
  EXPECT_FALSE(form->rs485_test_button1->isEnabled());
  EXPECT_FALSE(form->wifi_test_button2->isEnabled());
  EXPECT_FALSE(form->rssi_test_button->isEnabled());
  EXPECT_TRUE(form->oscilloscope_button->isEnabled());
  EXPECT_TRUE(form->radio_band_combo->isEnabled());
  EXPECT_FALSE(form->manual_beacon_name->isVisible());  // interface mode 0
  EXPECT_TRUE(form->test_not_finished_label->isVisible());
  EXPECT_FALSE(form->print_label_button->isEnabled());

  form->omni_checkbox->setChecked(true);
  EXPECT_EQ(title(row_oscilloscope), "Omni test");
  EXPECT_EQ(form->oscilloscope_button->text(), "Omni test");
  form->omni_checkbox->setChecked(false);
  // The picture: the first two stages passed, the oscilloscope's window opened.
  form->start_all_button->click();
  form->bench().stage_result(0, true, true);
  form->timer_next_stageTimer();
  form->bench().stage_result(1, true, true);
  testsupport::save_doc_picture(*form, "devices_multitest.png");
}

TEST_F(devices_db_form_test, a_run_goes_on_with_the_next_stage_timer_and_stop_ends_it) {
  form->show_bench();
  form->start_all_button->click();
  EXPECT_EQ(windows.opened, (std::vector<std::string>{"selfcal"}));
  EXPECT_FALSE(form->start_all_button->isEnabled());
  EXPECT_TRUE(form->stop_test_button->isEnabled());
  EXPECT_FALSE(form->factory_edit->isEnabled());

  form->bench().stage_result(0, true, true);
  EXPECT_TRUE(form->timer_next_stage->isActive());
  form->timer_next_stageTimer();
  EXPECT_EQ(windows.opened.back(), "selftest");
  EXPECT_FALSE(form->timer_next_stage->isActive());

  // Hidden, the window takes no report.
  form->hide();
  form->bench().stage_result(1, true, true);
  EXPECT_EQ(row(row_selftest).text, "not tested");
  form->show();

  form->stop_test_button->click();
  EXPECT_EQ(form->bench().test_mode, kBenchIdle);
  EXPECT_TRUE(form->start_all_button->isEnabled());
  form->bench().stage_result(1, true, true);
  EXPECT_EQ(row(row_selftest).text, "not tested");
}

TEST_F(devices_db_form_test, the_frequency_row_steps_its_choice_and_the_skip_box_applies_it) {
  form->show_bench();
  EXPECT_TRUE(form->bench().frequency_row_split());
  press(row_frequency, 0.25, Qt::LeftButton);
  EXPECT_EQ(form->bench().selector.current_text(), "31000 Hz");
  EXPECT_EQ(gparams().usound_freq_index, 2);
  EXPECT_EQ(row(row_frequency).text, "not tested");  // only chosen, not applied

  form->skip_self_test_check->setChecked(true);
  EXPECT_EQ(row(row_selftest).text, "not applicable");
  EXPECT_EQ(row(row_frequency).text, "31000 Hz");
  EXPECT_EQ(row(row_frequency).colour, kBenchGreen);
  EXPECT_EQ(dut->rows.ultrasound_frequency->value(), 31000);
  EXPECT_FALSE(form->self_oscilloscope_button->isEnabled());
  form->skip_self_test_check->setChecked(false);
  EXPECT_EQ(row(row_selftest).text, "not tested");
  EXPECT_EQ(row(row_selftest).state, kRowNotPassed);

  // A double click in the right half runs the row's stage; a right click on a row without
  // a stage offers nothing.
  press(row_frequency, 0.75, Qt::LeftButton, QEvent::MouseButtonDblClick);
  EXPECT_EQ(windows.opened, (std::vector<std::string>{"selftest"}));
  press(row_date, 0.25, Qt::RightButton);
  EXPECT_EQ(form->popup_row, -1);
  press(row_selfcal, 0.25, Qt::RightButton);
  EXPECT_EQ(form->popup_row, int(row_selfcal));
  form->PopupMenu_grid->close();
  form->test_exec_itemClick();
  EXPECT_EQ(windows.opened.back(), "selfcal");
}

// The label button once the unit passed: with the print dialog asked first, a confirmed
// dialog prints its two preset copies, a cancelled one nothing; without the dialog the
// printer's own copy count holds. The job goes to a PDF file through the program's label
// printer and is read back by an independent decoder.
TEST_F(devices_db_form_test, the_label_button_prints_through_the_dialog_to_the_printer) {
  testsupport::temp_folder folder;
  devices_bench_links().labels = &labels;
  form->show_bench();
  for (int32_t r : {row_selftest, row_oscilloscope, row_nchannel}) form->bench().rows[size_t(r)].state = kRowPassed;
  form->bench().set_row(row_frequency, "25000 Hz", kBenchGreen);
  form->refresh_print_permission();
  ASSERT_TRUE(form->print_label_button->isEnabled());
  EXPECT_FALSE(form->test_not_finished_label->isVisible());

  QPrinter& printer = label_printer();
  const auto print_with_dialog = [&](const std::string& file, bool accept) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file));
    printer.setCopyCount(1);
    QTimer::singleShot(0, [accept] {
      QWidget* dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->objectName(), "PrintDialog1");
      if (accept) static_cast<QDialog*>(dialog)->accept();
      else static_cast<QDialog*>(dialog)->reject();
    });
    form->print_label_button->click();
  };
  print_with_dialog(folder.file("cancelled.pdf"), false);
  EXPECT_FALSE(std::filesystem::exists(folder.file("cancelled.pdf")));

  print_with_dialog(folder.file("label.pdf"), true);
  ASSERT_EQ(testsupport::pdf_page_count(folder.file("label.pdf")), 2);
  const std::string id = uid_short_hex(dut->cpu_id.data());
  for (int page = 1; page <= 2; ++page)
    EXPECT_EQ(testsupport::decode_qr_codes(testsupport::render_pdf_page(folder.file("label.pdf"), page, 300,
                                                                         folder.file("p" + std::to_string(page)))),
              std::vector<std::string>{id});

  form->setup_printer_check->setChecked(false);
  printer.setOutputFileName(QString::fromStdString(folder.file("direct.pdf")));
  printer.setCopyCount(1);
  form->print_label_button->click();
  EXPECT_EQ(testsupport::pdf_page_count(folder.file("direct.pdf")), 1);
  printer.setOutputFileName({});
}

// A start that cannot run a stage tells the operator why instead of doing nothing: with
// every stage row passed the incomplete tests find no stage (the rows left at "not
// passed" are the unit's own answers, IMU and quartz), and the oscilloscope of a unit
// whose self tests are not done names the one to run first.
TEST_F(devices_db_form_test, a_start_without_a_stage_to_run_says_why) {
  form->show_bench();
  for (int r : {row_frequency, row_selfcal, row_selftest, row_oscilloscope, row_nchannel, row_rssi, row_wifi, row_rs485,
                row_uart, row_reference})
    form->bench().rows[size_t(r)].state = kRowPassed;
  form->start_remained_button->click();
  EXPECT_TRUE(windows.opened.empty());
  EXPECT_EQ(form->bench().test_mode, kBenchIdle);
  EXPECT_EQ(form->notify_label->text().toStdString(), tdevices_bench::kNothingToStart);

  form->bench().rows[size_t(row_selftest)].state = kRowNotPassed;
  form->oscilloscope_button->click();
  EXPECT_TRUE(windows.opened.empty());
  EXPECT_EQ(form->notify_label->text(), "Self oscilloscope must be executed before oscilloscope");
  EXPECT_TRUE(form->start_remained_button->isEnabled());
}
