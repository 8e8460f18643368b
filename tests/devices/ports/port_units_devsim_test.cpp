// Units on USB ports of their own through the library's own port list: the modem and a
// second unit are simulated networks on pseudo-terminals behind made-up USB ttys. The unit
// appears with its port, vanishes when the port goes and comes back with the time it was
// gone; a second unit on the same radio address is flagged.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "devices/link_fakes.h"
#include "devices/ports/port_units.h"
#include "support/fake_clock.h"
#include "support/fake_sysfs.h"
#include "support/sim_port.h"
#include "tessaro.h"

using namespace vz;

class port_units_devsim : public testsupport::library_test {
 protected:
  void SetUp() override {
    library_test::SetUp();
    modem.net.change([&] { modem.net.modem().id().type_code = 48; });
    unit.net.change([&] { unit.net.modem().id().type_code = 56; });
    second.net.change([&] { second.net.modem().id().type_code = 56; });
    tree.add_usb({"ttyACM0", "STMicroelectronics", "STM32 Virtual ComPort", modem.link.slave_path()});
    plug_unit();
    ASSERT_EQ(robot_port_open_by_name("ttyACM0"), 1);
    list.device0()->active = true;
    list.device0()->type_code = 48;
  }
  void plug_unit() { tree.add_usb({"ttyACM1", "STMicroelectronics", "STM32 Virtual ComPort", unit.link.slave_path()}); }
  int lines_with(const std::string& text) const {
    return int(std::count_if(journal.begin(), journal.end(),
                             [&](const std::string& l) { return l.find(text) != std::string::npos; }));
  }

  testsupport::sim_port modem, unit, second;
  testsupport::fake_sysfs tree;
  testsupport::fake_clock clock;
  trobots_list list;
  library_port_list ports;
  tport_units units{list, ports};
  std::vector<std::string> journal;
  testsupport::journal_capture capture{journal};
  testsupport::plugged<automation_link> plug{device_links().automation, capture};
};

TEST_F(port_units_devsim, a_unit_on_a_second_port_appears_vanishes_and_comes_back) {
  units.refresh_ext_usb_units();
  ASSERT_EQ(list.units().size(), 1u);
  ASSERT_NE(units.find_port_unit("ttyACM1"), nullptr);
  EXPECT_EQ(lines_with("IDENT ttyACM1: identification requested (port ttyACM1 appeared)"), 1);

  tree.remove("ttyACM1");
  units.refresh_ext_usb_units();
  EXPECT_TRUE(list.units().empty());
  EXPECT_EQ(lines_with("EXT-USB port ttyACM1 VANISHED"), 1);

  clock.advance(3.5);
  plug_unit();
  units.refresh_ext_usb_units();
  auto* back = units.find_port_unit("ttyACM1");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(lines_with("IDENT ttyACM1: identification requested (port ttyACM1 came BACK after 3.50 s)"), 1);
  EXPECT_NE(back->identification_status_text().find("(was gone 3.5 s)"), std::string::npos);

  // A second unit that carries the same radio address is flagged; the first keeps it.
  tree.add_usb({"ttyACM2", "STMicroelectronics", "STM32 Virtual ComPort", second.link.slave_path()});
  clock.advance(1);
  units.refresh_ext_usb_units();
  auto* other = units.find_port_unit("ttyACM2");
  ASSERT_NE(other, nullptr);
  back->rows.device_address->set_value(5);
  other->rows.device_address->set_value(5);
  units.check_duplicated_addresses();
  EXPECT_FALSE(back->duplicated);
  EXPECT_TRUE(other->duplicated);
  EXPECT_NE(units.duplicates_text.find("Devices with duplicated addresses: "), std::string::npos);
}
