// The parameter panel end to end: a beacon of the simulated network on a pseudo-terminal,
// selected in the device list, one of its settings edited in the panel's grid as the
// operator would (open its group, type the value, Write changes); the device receives
// exactly that block's write, and Read all brings the new value back into the grid.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMainWindow>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <cstdlib>

#include "app/panel/parameter_panel.h"
#include "app/widgets/desktop_services.h"
#include "devices/blocks/block_operations.h"
#include "devices/blocks/network_blocks.h"
#include "devices/params/number_rows.h"
#include "devices/params/radio_register_rows.h"
#include "devices/params/group_rows.h"
#include "devices/sim_request_fixture.h"
#include "support/doc_picture.h"
#include "support/qt_app.h"
#include "wire/registers.h"

using namespace vz;

namespace {

constexpr uint8_t kBeaconAddress = 4;
constexpr uint8_t kBeaconType = 57;  // a mobile beacon with every block of its own

}  // namespace

class panel_end_to_end : public testsupport::sim_request_test {
 protected:
  void SetUp() override {
    testsupport::qt_app();
    install_desktop_services();  // the grid's system colours come from the desktop palette
    sim_request_test::SetUp();
    modem_version_success();
    trobot_vodudoduz_parameters& modem = *list.device(0);
    modem.type_code = 48, modem.firmware_major = 8, modem.firmware_minor = 47, modem.active = true;
    modem.version_known = true;  // the modem's version answer came
    beacon = add(kBeaconAddress, kBeaconType);
    beacon->set_init_confirmed(true);
    beacon->radio_block.mark_answered();
    beacon->cpu_id = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ASSERT_TRUE(read_all_blocks(*beacon));
    drain();
    beacon->radio_block.mark_answered();
    form = std::make_unique<Tvodudoduz_symb_form>();
    form->stop_timers();
    form->bind_robots_list(&list);
    form->resize(Tvodudoduz_symb_form::kPanelWidth, 700);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  void TearDown() override {
    form.reset();
    sim_request_test::TearDown();
  }

  QWidget* cells() const { return form->grid()->viewport(); }
  void click(int column, int row) {
    const QModelIndex index = form->grid()->model()->index(row, column);
    form->grid()->scrollTo(index);
    const QPoint at = form->grid()->visualRect(index).center();
    QTest::mouseMove(cells(), at);
    QTest::mouseClick(cells(), Qt::LeftButton, {}, at);
  }
  // Opens the closed groups above a row, each by a click on its header.
  void open_groups_above(tvodudoduz_parameter& row) {
    for (int guard = 0; row.grid_row < 0 && guard < 10; ++guard) {
      tvodudoduz_parameters_group* top = nullptr;
      for (tvodudoduz_parameters_group* g = row.parent; g; g = g->parent)
        if (!g->expanded && g->grid_row >= 0) top = g;
      ASSERT_NE(top, nullptr);
      click(0, top->grid_row);
    }
    ASSERT_GE(row.grid_row, 0);
  }
  // The writes the beacon received since a request count: (register, function).
  std::vector<uint16_t> writes_since(size_t before) const {
    std::vector<uint16_t> regs;
    for (const auto& rq : sim.net.requests_since(before)) {
      const uint8_t fn = rq.function & ~0x20;
      if (rq.address == kBeaconAddress && (fn == 0x10 || fn == 0x11)) regs.push_back(rq.reg);
    }
    return regs;
  }

  trobot_vodudoduz_parameters* beacon = nullptr;
  std::unique_ptr<Tvodudoduz_symb_form> form;
};

TEST_F(panel_end_to_end, an_edited_setting_reaches_the_beacon_and_reads_back) {
  beacon->select(true);
  form->on_refresh();  // the grid follows the newly shown device
  form->on_refresh();
  ASSERT_EQ(list.shown_device(), beacon);
  tvodudoduz_parameter_int* duty = beacon->rows.duty;
  ASSERT_NE(duty, nullptr);
  const int32_t before_value = duty->value();
  const int32_t wanted = before_value == 37 ? 38 : 37;
  ASSERT_GE(duty->max, wanted);

  open_groups_above(*duty);
  click(1, duty->grid_row);
  auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(box, nullptr);
  box->clear();
  QTest::keyClicks(box, QString::number(wanted));
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(duty->value(), wanted);
  EXPECT_TRUE(duty->modified);

  const size_t before = sim.net.request_count();
  // The setting goes to the device on its own a second after the entry; a setting that
  // waits for Write changes is sent by it.
  form->on_refresh();
  if (!duty->commit_without_write) {
    ASSERT_TRUE(form->write_modified_button()->isEnabled());
    form->write_modified_button()->click();
  }
  for (int i = 0; i < 10; ++i) {
    form->on_tick();
    list.commit_beat();  // the device model's beat
  }
  drain();
  EXPECT_EQ(writes_since(before), std::vector<uint16_t>{tessaro::protocol::kRegUltrasoundSettings});
  EXPECT_FALSE(duty->modified);

  // What the grid shows is what the device holds: forget it locally, read it back.
  duty->set_value(before_value);
  ASSERT_EQ(duty->value(), before_value);
  form->presenter().read_all();
  drain();
  form->presenter().relayout();
  EXPECT_EQ(duty->value(), wanted);
  EXPECT_EQ(form->grid()->model()->index(duty->grid_row, 1).data().toString().toStdString(),
            "  " + std::to_string(wanted));
  if (const char* file = std::getenv("VZ_PANEL_PICTURE")) form->grab().save(file);
}

// The panel docked in a main window of the program's default size, the beacon shown: the
// value column has its width, and the rows at the top (the address, the carrier frequency,
// the radio channel) are filled with every group closed (the radio group that shows the
// same rows further down does not take them away).
TEST_F(panel_end_to_end, docked_at_its_default_width_the_top_rows_show_their_values) {
  form.reset();
  QMainWindow host;
  host.resize(1366, 740);
  host.setCentralWidget(new QWidget(&host));
  auto* docked = new Tvodudoduz_symb_form(&host);
  docked->stop_timers();
  docked->bind_robots_list(&list);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  // The radio block read as the polling reads it once the device is known.
  ASSERT_TRUE(read_radio_block(*beacon, beacon->radio_block));
  drain();
  ASSERT_TRUE(beacon->radio_block.registers_read);
  beacon->select(true);
  for (int i = 0; i < 3; ++i) docked->on_refresh();
  ASSERT_EQ(list.shown_device(), beacon);
  EXPECT_GE(docked->grid()->columnWidth(1), Tvodudoduz_symb_form::kValueWidth);
  const tradio_set_rows& radio = *beacon->rows.radio_rows[0];
  for (tvodudoduz_parameter* row : {static_cast<tvodudoduz_parameter*>(beacon->rows.device_address),
                                    static_cast<tvodudoduz_parameter*>(radio.fcarrier),
                                    static_cast<tvodudoduz_parameter*>(radio.channel)}) {
    SCOPED_TRACE(row->caption());
    ASSERT_GE(row->grid_row, 0);
    const std::string shown =
        docked->grid()->model()->index(row->grid_row, 1).data().toString().toStdString();
    EXPECT_EQ(shown, "  " + row->grid_value_text());
    EXPECT_NE(shown.find_first_not_of(' '), std::string::npos);
  }
  testsupport::save_doc_picture(*docked, "parameter_panel_default_width.png");
}
