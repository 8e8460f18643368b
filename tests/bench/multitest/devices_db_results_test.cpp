// The beacon bench's results through its window off screen, a beacon of the simulated
// network under test: a stage result reaches the workbook and the twin in the tests folder
// (read back by an independent reader), a stored row with another factory and band comes
// back and opens the copy dialog whose answers copy each way, the bench variant decides
// the rows stored and the devices taken, and the tests folder edit takes one folder name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QAbstractButton>
#include <QButtonGroup>


#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/settings/global_params.h"
#include "base/state/global_state.h"
#include "base/strings/string_table.h"
#include "base/util/program_folder.h"
#include "bench/multitest/devices_db.h"
#include "bench/multitest/window/devices_db_form.h"
#include "bench/results/openpyxl_reader.h"
#include "bench/results/results_csv.h"
#include "bench/results/window/setup_copy_dlg.h"
#include "bench/run_folder.h"
#include "devices/blocks/network_fixture.h"
#include "devices/records/device_record.h"
#include "support/doc_picture.h"
#include "support/qt_app.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"

using namespace vz;

namespace {

constexpr const char* kId = "A4A2A0";  // the short CPU-id text of the unit under test

class devices_db_results_test : public testsupport::network_test {
 protected:
  void SetUp() override {
    testsupport::qt_app();
    strings_init();
    dialog = std::make_unique<Tdevices_db_setup_copy_dlg_form>();
    network_test::SetUp();
    gparams().usound_freq_index = 1;
    gparams().test_factory = "U";
    gparams().test_band = 1;
    gparams().test_folder = "results_" + std::to_string(::getpid()) + "_" +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    reset_devices_bench_links();
    dut = confirmed(3, 30);
    for (size_t i = 0; i < dut->cpu_id.size(); ++i) dut->cpu_id[i] = uint8_t(0xA0 + i);
    list.set_selected_device(dut);
    plug(0);
    form = std::make_unique<Tdevices_db_form>(devices);
  }
  void TearDown() override {
    form.reset();
    reset_devices_bench_links();
    std::error_code ec;
    std::filesystem::remove_all(folder(), ec);
    network_test::TearDown();
  }
  void plug(int32_t variant) {
    results = std::make_unique<texcel_devices_db>(
        tdevices_tests_options::for_variant(variant),
        [this](int32_t bits, std::function<void(int32_t)> answer) { dialog->show_choice(bits, std::move(answer)); },
        [] { return tests_folder(); }, [] { return tests_run_folder(); },
        [this](const std::string& text) { form->bench().notify(text, kBenchRed); });
    devices_bench_links().results = results.get();
  }
  std::string folder() const { return tests_folder(); }
  std::string twin() const { return testsupport::read_file(folder() + "kv_devices_db.csv"); }
  const bench_row_value& row(int r) { return form->bench().rows[size_t(r)]; }
  void enter(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &press);
  }
  // A stored line for the unit: every row "s<row>" in green but the ones given.
  static std::string stored_line(const std::vector<std::pair<int, std::string>>& pairs) {
    std::vector<std::string> values(kBenchRows), colours(kBenchRows, "32768");
    for (int r = 0; r < kBenchRows; ++r) values[size_t(r)] = "s" + std::to_string(r);
    values[row_id] = kId;
    for (const auto& [r, text] : pairs) {
      const size_t comma = text.find(',');
      values[size_t(r)] = text.substr(0, comma);
      colours[size_t(r)] = text.substr(comma + 1);
    }
    std::string line;
    for (int r = 0; r < kBenchRows; ++r) line += values[size_t(r)] + "," + colours[size_t(r)] + ",";
    return line + "\r\n";
  }

  bench_list_devices devices{&list};
  trobot_vodudoduz_parameters* dut = nullptr;
  std::unique_ptr<Tdevices_db_setup_copy_dlg_form> dialog;
  std::unique_ptr<texcel_devices_db> results;
  std::unique_ptr<Tdevices_db_form> form;
};

}  // namespace

TEST_F(devices_db_results_test, a_stage_result_reaches_the_workbook_and_the_twin) {
  SKIP_WITHOUT_OPENPYXL();
  form->show_bench();
  ASSERT_TRUE(results->book().is_open());
  form->start_all_button->click();
  form->bench().stage_result(0, true, true);
  ASSERT_EQ(row(row_selfcal).colour, kBenchGreen);

  // The twin: one line of 19 value and colour pairs, the unit's id third.
  const twin_file f = parse_twin(twin());
  ASSERT_EQ(f.lines.size(), 1u);
  ASSERT_EQ(f.lines[0].fields.size(), size_t(2 * kBenchRows));
  EXPECT_EQ(f.lines[0].fields[2], kId);
  EXPECT_EQ(f.lines[0].fields[2 * row_selfcal], row(row_selfcal).text);
  EXPECT_EQ(f.lines[0].fields[2 * row_selfcal + 1], "32768");
  EXPECT_EQ(twin().substr(twin().size() - 2), "\r\n");

  const std::string out = testsupport::run_python(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(ws.max_row, ws.max_column, ws['B1'].value, ws['B1'].font.b)
print(ws['B2'].value, ws['I2'].fill.fgColor.rgb, ws['I2'].font.color.rgb)
print(ws['A2'].border.left.style, ws['A2'].border.left.color.rgb)
)",
                                                  folder() + "kv_devices_db.xlsx");
  EXPECT_EQ(out,
            "2 19 ID of tested device True\n"
            "A4A2A0 FF008000 FFFFFFFF\n"
            "thick FFFFFF00\n");
  // Closing the window leaves the marked row a hairline.
  form->close();
  tworkbook_sheet s;
  std::string error;
  ASSERT_TRUE(s.load(folder() + "kv_devices_db.xlsx", error)) << error;
  EXPECT_EQ(s.cell(2, 1)->border.weight, 1);
}

TEST_F(devices_db_results_test, a_stored_row_comes_back_without_its_gray_and_not_applicable_pairs) {
  std::filesystem::create_directories(folder());
  std::ofstream(folder() + "kv_devices_db.csv", std::ios::binary)
      << "other,32768,B0B0B0,32768,\r\n"
      << stored_line({{row_imu, "not applicable,32768"}, {row_selfcal, "gray one,8421504"},
                      {row_selftest, "yellow,65535"}, {row_factory, "U,32768"}, {row_band, "915 MHz,32768"}});
  form->show_bench();
  EXPECT_EQ(row(row_imu).text, "not tested");
  EXPECT_EQ(row(row_selfcal).text, "not tested");
  EXPECT_EQ(row(row_selftest).text, "yellow");
  EXPECT_EQ(row(row_selftest).state, kRowNotPassed);
  EXPECT_EQ(row(row_oscilloscope).text, "s10");
  EXPECT_EQ(row(row_oscilloscope).state, kRowPassed);
  EXPECT_FALSE(dialog->isVisible());  // factory and band as set
  EXPECT_TRUE(form->notify_label->text().isEmpty());
}

TEST_F(devices_db_results_test, another_stored_factory_and_band_open_the_dialog_whose_answers_copy) {
  std::filesystem::create_directories(folder());
  const std::string line = stored_line({{row_factory, "V,32768"}, {row_band, "433 MHz,32768"}});
  std::ofstream(folder() + "kv_devices_db.csv", std::ios::binary) << line;
  form->show_bench();
  ASSERT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->info_label->text(),
            "Radio band and factory are different in excel and in vodudoduz settings. Select one of following "
            "options.");
  testsupport::save_doc_picture(*dialog, "setup_copy_dialog.png");

  // The close box copies nothing.
  dialog->close();
  EXPECT_EQ(gparams().test_factory, "U");
  EXPECT_EQ(twin(), line);

  // "to vodudoduz": the settings and the controls take the stored factory and band.
  form->bench().refresh_device_row(true);
  ASSERT_TRUE(dialog->isVisible());
  dialog->select_group->button(kCopyToProgram)->click();
  dialog->ok_button->click();
  EXPECT_EQ(gparams().test_factory, "V");
  EXPECT_EQ(gparams().test_band, 0);
  EXPECT_EQ(form->factory_edit->text(), "V");
  EXPECT_EQ(form->radio_band_combo->currentIndex(), 0);
  EXPECT_EQ(row(row_band).text, "433 MHz");

  // "to excel (all lines)" from other settings: the unit's line and every workbook row.
  gparams().test_factory = "W";
  form->bench().options.factory = "W";
  form->bench().refresh_device_row(true);
  ASSERT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->info_label->text().left(10), "Factory is");
  dialog->select_group->button(kCopyToAllRows)->click();
  dialog->ok_button->click();
  const twin_file f = parse_twin(twin());
  ASSERT_EQ(f.lines.size(), 1u);
  EXPECT_EQ(f.lines[0].fields[2 * row_factory], "W");
  EXPECT_EQ(results->book().sheet().text(2, row_factory + 1), "W");
  EXPECT_EQ(results->book().sheet().text(2, row_band + 1), "433 MHz");

  // "to excel": the unit's line and row take the settings; the settings stay.
  gparams().test_factory = "X";
  form->bench().options.factory = "X";
  form->bench().refresh_device_row(true);
  ASSERT_TRUE(dialog->isVisible());
  dialog->select_group->button(kCopyToWorkbook)->click();
  dialog->ok_button->click();
  EXPECT_EQ(parse_twin(twin()).lines[0].fields[2 * row_factory], "X");
  EXPECT_EQ(results->book().sheet().text(2, row_factory + 1), "X");
  EXPECT_EQ(gparams().test_factory, "X");
  EXPECT_EQ(row(row_factory).text, "X");
}

// A unit whose band is fixed at 915 MHz (a lumetor-4) is selected while the grid still
// shows the unit before it: the combo follows the new unit without its change notice, so
// the first unit's stored line (433 MHz) stays as it was in the twin and the workbook; the
// new unit's rows show 915 MHz. A row is written only under the unit the rows show.
TEST_F(devices_db_results_test, a_unit_with_a_fixed_band_leaves_the_line_of_the_unit_before_it_alone) {
  SKIP_WITHOUT_OPENPYXL();
  gparams().test_band = 0;
  form.reset();
  form = std::make_unique<Tdevices_db_form>(devices);
  form->show_bench();
  enter(form->factory_edit, "F1");  // stores the factory and writes the unit's line
  ASSERT_EQ(row(row_band).text, "433 MHz");
  const std::string first = twin();
  ASSERT_NE(first.find(std::string(kId) + ",32768,"), std::string::npos) << first;

  trobot_vodudoduz_parameters* lumetor = confirmed(4, 56);
  for (size_t i = 0; i < lumetor->cpu_id.size(); ++i) lumetor->cpu_id[i] = uint8_t(0xC0 + i);
  list.set_selected_device(lumetor);
  form->bench().refresh_device_row(false);  // as the selection change does
  EXPECT_EQ(form->bench().kind, 10);
  EXPECT_EQ(form->radio_band_combo->currentIndex(), 1);
  EXPECT_EQ(row(row_id).text, "C4C2C0");
  EXPECT_EQ(row(row_band).text, "915 MHz");
  EXPECT_EQ(twin(), first) << "the first unit's line keeps its band and gains no other line";
  EXPECT_EQ(gparams().test_band, 0) << "a fixed band is no choice of the operator's";
  const std::string out = testsupport::run_python(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(ws.max_row, ws['B2'].value, ws['D2'].value, ws['F2'].value)
)",
                                                  folder() + "kv_devices_db.xlsx");
  EXPECT_EQ(out, std::string("2 ") + kId + " F1 433 MHz\n");
}

// A unit selected before it was identified leaves the grid showing the unit before it: a
// factory entered then is stored as the bench's setting but lands on no unit's line.
TEST_F(devices_db_results_test, a_change_while_the_grid_shows_another_unit_writes_no_line) {
  form->show_bench();
  enter(form->factory_edit, "F1");
  const std::string first = twin();
  ASSERT_NE(first.find(",F1,"), std::string::npos) << first;
  trobot_vodudoduz_parameters* unknown = confirmed(4, 30);  // its CPU id not read yet
  list.set_selected_device(unknown);
  form->bench().refresh_device_row(false);
  ASSERT_EQ(row(row_id).text, kId) << "the grid keeps the unit before it";
  enter(form->factory_edit, "F2");
  EXPECT_EQ(gparams().test_factory, "F2");
  EXPECT_EQ(twin(), first);
}

// In interface mode 2 (where the bench's menu item is) the label's name starts from the
// unit's own model: a modem is stored as a modem, not as "Beacon"; a name the
// administrator types names that unit only.
TEST_F(devices_db_results_test, the_administrators_label_name_starts_from_the_units_model) {
  set_interface_mode_value(2);
  trobot_vodudoduz_parameters* modem = confirmed(6, 48);
  for (size_t i = 0; i < modem->cpu_id.size(); ++i) modem->cpu_id[i] = uint8_t(0xD0 + i);
  list.set_selected_device(modem);
  form->show_bench();
  EXPECT_EQ(form->manual_beacon_name->text().toStdString(), "Modem v3.2");
  EXPECT_EQ(row(row_type).text, "Modem v3.2");
  enter(form->factory_edit, "F2");
  twin_file f = parse_twin(twin());
  ASSERT_EQ(f.lines.size(), 1u);
  EXPECT_EQ(f.lines[0].fields[2 * row_type], "Modem v3.2");

  enter(form->manual_beacon_name, "Modem v3.2 demo");
  EXPECT_EQ(row(row_type).text, "Modem v3.2 demo");
  list.set_selected_device(dut);
  form->bench().refresh_device_row(false);
  EXPECT_EQ(form->manual_beacon_name->text().toStdString(), "Beacon HW v2.7");
  EXPECT_EQ(row(row_type).text, "Beacon HW v2.7");
  set_interface_mode_value(1);
}

TEST_F(devices_db_results_test, the_bench_variant_decides_the_rows_stored_and_the_devices_taken) {
  struct variant_case {
    int32_t variant;
    const char* base;
    size_t kept;
    std::vector<uint32_t> taken, refused;
  };
  const std::vector<variant_case> cases = {
      {0, "kv_devices_db", 19, {30, 48, 42}, {}},
      {1, "kv_modem32_db", 7, {48}, {30, 42, 24}},
      {2, "kv_lumetor_db", 15, {42, 43, 56, 57}, {30, 48, 44}},
  };
  for (const variant_case& r : cases) {
    SCOPED_TRACE(r.variant);
    const tdevices_tests_options o = tdevices_tests_options::for_variant(r.variant);
    EXPECT_EQ(o.base, r.base);
    EXPECT_EQ(o.kept_rows.size(), r.kept);
    for (uint32_t t : r.taken) EXPECT_TRUE(o.accepts(t)) << t;
    for (uint32_t t : r.refused) EXPECT_FALSE(o.accepts(t)) << t;
  }
  EXPECT_EQ(tdevices_tests_options::for_variant(1).kept_rows, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 12}));

  // Under variant 1 a beacon is neither stored nor loaded; a v3.2 modem gets seven pairs.
  plug(1);
  form->show_bench();
  form->bench().band_changed(1);
  EXPECT_FALSE(std::filesystem::exists(folder() + "kv_modem32_db.csv"));
  dut->type_code = 48;
  form->bench().refresh_device_row(true);
  form->bench().band_changed(1);
  const std::string text = testsupport::read_file(folder() + "kv_modem32_db.csv");
  const twin_file f = parse_twin(text);
  ASSERT_EQ(f.lines.size(), 1u);
  EXPECT_EQ(f.lines[0].fields.size(), 14u);
  EXPECT_EQ(f.lines[0].fields[13], std::to_string(row(row_rssi).colour));
}

TEST_F(devices_db_results_test, the_tests_folder_edit_takes_one_folder_name_and_keeps_a_workbook_there) {
  form->show_bench();
  const std::string first = gparams().test_folder;
  for (const char* bad : {"../elsewhere", "a/b", "..", "x\\y"}) {
    SCOPED_TRACE(bad);
    enter(form->tests_folder_edit, bad);
    EXPECT_EQ(gparams().test_folder, first);
    EXPECT_EQ(form->notify_label->text().toStdString(), ml_string(s_dmt_tests_folder_refused));
    EXPECT_EQ(form->tests_folder_edit->text().toStdString(), first);
  }
  EXPECT_FALSE(std::filesystem::exists(program_file("elsewhere")));

  // A new folder gets the program folder's workbook; a folder with its own keeps it.
  {
    tworkbook_sheet seed;
    seed.write_text(2, 2, "SEED", true);
    std::string error;
    ASSERT_TRUE(seed.save(program_file("kv_devices_db.xlsx"), error)) << error;
  }
  const std::string second = first + "_2";
  enter(form->tests_folder_edit, QString::fromStdString(second));
  EXPECT_EQ(gparams().test_folder, second);
  EXPECT_EQ(results->book().workbook_path(), program_file(second + "/kv_devices_db.xlsx"));
  EXPECT_EQ(results->book().sheet().text(2, 2), "SEED");
  form->bench().band_changed(0);  // writes the unit's row
  enter(form->tests_folder_edit, QString::fromStdString(first));
  enter(form->tests_folder_edit, QString::fromStdString(second));
  EXPECT_EQ(results->book().sheet().text(2, 2), "SEED");  // the seed row
  EXPECT_EQ(results->book().sheet().text(3, 2), kId);     // and the unit's, kept
  std::error_code ec;
  std::filesystem::remove_all(program_file(second), ec);
  std::filesystem::remove(program_file("kv_devices_db.xlsx"), ec);
}

TEST_F(devices_db_results_test, a_workbook_that_cannot_be_read_or_saved_is_kept_and_the_bench_says_so) {
  std::filesystem::create_directories(folder());
  const std::string path = folder() + "kv_devices_db.xlsx";
  std::ofstream(path, std::ios::binary) << "not a workbook";
  form->show_bench();
  EXPECT_NE(form->notify_label->text().toStdString().find("could not be read"), std::string::npos)
      << form->notify_label->text().toStdString();
  form->bench().band_changed(1);  // a result: the twin takes it, the file stays
  EXPECT_EQ(testsupport::read_file(path), "not a workbook");
  EXPECT_NE(twin().find(kId), std::string::npos);

  // A good workbook whose save cannot finish (a full disk) stays as it was.
  std::filesystem::remove(path);
  results->open();
  form->bench().band_changed(0);
  const std::string before = testsupport::read_file(path);
  ASSERT_FALSE(before.empty());
  {
    testsupport::file_size_limit full_disk(1024);
    ASSERT_TRUE(full_disk.active());
    form->bench().band_changed(1);
  }
  EXPECT_EQ(testsupport::read_file(path), before);
  EXPECT_NE(form->notify_label->text().toStdString().find("were not saved"), std::string::npos)
      << form->notify_label->text().toStdString();
}
