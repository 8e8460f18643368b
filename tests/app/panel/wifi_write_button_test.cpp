// The panel's "Write Wi-Fi/UDP" button: it sits on the shown device's Wi-Fi/UDP group row
// while that group shows, and a click asks for that device's network files to be written.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "app/panel/parameter_panel.h"
#include "devices/blocks/network_settings.h"
#include "devices/records/robots_list.h"
#include "support/qt_app.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;

namespace {

constexpr uint8_t kHubrex = 46, kBeacon = 42;

class wifi_write_button : public ::testing::Test {
 protected:
  void SetUp() override {
    form.stop_timers();
    form.presenter().bind_robots_list(&list);
    form.resize(Tvodudoduz_symb_form::kPanelWidth, 600);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  }
  // The device shown in the panel, its Wi-Fi/UDP group shown or not and open at the top.
  trobot_vodudoduz_parameters& show(int address, uint8_t type, bool group_shown) {
    trobot_vodudoduz_parameters& d = *list.device(address);
    d.active = true;
    d.type_code = type;
    d.rows.wifi_udp->set_visible(group_shown);
    list.set_selected_device(&d);
    form.presenter().relayout();
    form.grid()->scrollTo(form.grid()->model()->index(std::max(d.rows.wifi_udp->grid_row, 0), 0),
                          QAbstractItemView::PositionAtTop);
    list.refresh_grid(false);
    return d;
  }

  bool ready_ = (testsupport::qt_app(), testsupport::ensure_string_table(), true);
  trobots_list list;
  Tvodudoduz_symb_form form;
};

}  // namespace

TEST_F(wifi_write_button, sits_on_the_group_row_and_writes_the_shown_devices_files) {
  QPushButton& button = *form.wifi_write_button();
  EXPECT_EQ(button.text().toStdString(), "Write Wi-Fi/UDP");
  trobot_vodudoduz_parameters& hubrex = show(5, kHubrex, true);
  ASSERT_GE(hubrex.rows.wifi_udp->grid_row, 0);
  ASSERT_TRUE(button.isVisible());
  EXPECT_EQ(button.y(), form.grid()->rowViewportPosition(hubrex.rows.wifi_udp->grid_row) + 2);

  QTest::mouseClick(&button, Qt::LeftButton);
  ASSERT_TRUE(hubrex.network_settings);
  EXPECT_TRUE(hubrex.network_settings->write_wifi && hubrex.network_settings->write_udp);
  EXPECT_FALSE(hubrex.network_settings->read_wifi);

  // A beacon shows no Wi-Fi/UDP group: no button.
  trobot_vodudoduz_parameters& beacon = show(6, kBeacon, false);
  EXPECT_FALSE(button.isVisible());
  EXPECT_FALSE(beacon.network_settings);
}
