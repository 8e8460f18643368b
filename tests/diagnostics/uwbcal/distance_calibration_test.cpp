// The distance calibration command: its bytes, and what reaches the modem on the main
// port of the simulated network, or does not when the unit is not ready.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <vector>

#include "devices/blocks/network_fixture.h"
#include "diagnostics/links/uwbcal_devices_on_device_list.h"
#include "diagnostics/uwbcal/distance_calibration.h"
#include "diagnostics/uwbcal/window/calibrate_uwb_form.h"
#include "support/qt_app.h"
#include "tools/devsim/command_registers.h"
#include "wire/registers.h"

using namespace vz;

namespace {

// Checks the bytes of the distance calibration command, then sends it through the device list into
// the simulated network and reads back what the modem accepted. In the network tests list_devices
// sends, drain runs, and only then does sent collect the modem's commands. closed_port replaces
// the port in device_links() to show a refused send, and the last test starts the same path from
// the dialog's OK button.
class closed_port : public tessaro_port {
 public:
  bool port_opened() override { return false; }
};

// Only the extended search is replaced by a recorder; sending and the active check are inherited,
// so the tests run the real ones.
class list_devices : public uwbcal_devices_on_device_list {
 public:
  using uwbcal_devices_on_device_list::uwbcal_devices_on_device_list;
  void start_extended_search(int32_t address) override { searched.push_back(address); }
  std::vector<int32_t> searched;
};

}  // namespace

TEST(distance_calibration_bytes, addresses_then_rounded_millimetres_little_endian_then_zeros) {
  struct row {
    double metres;
    int32_t mm;
  };
  // Metres become whole millimetres: 12.3456 gives 12345.6 and rounds to 12346, while 0.0004 gives
  // 0.4 and rounds to 0. 1e12 metres doesn't fit in 32 bits and is held at INT32_MAX.
  for (const row r : {row{12.3456, 12346}, row{10.0, 10000}, row{0.1, 100}, row{100.0, 100000}, row{0.0004, 0},
                      row{-1.5, -1500}, row{1e12, INT32_MAX}}) {
    const auto p = pack_distance_calibration(7, 254, r.metres);
    EXPECT_EQ(p[0], 7);
    EXPECT_EQ(p[1], 254);
    // Each byte is widened to unsigned before its shift, so a high top byte, as in -1500, can't
    // overflow a signed int.
    const int32_t got = int32_t(uint32_t(p[2]) | uint32_t(p[3]) << 8 | uint32_t(p[4]) << 16 | uint32_t(p[5]) << 24);
    EXPECT_EQ(got, r.mm) << r.metres;
    for (size_t i = 6; i < p.size(); ++i) EXPECT_EQ(p[i], 0) << i;
  }
}

class distance_calibration_devsim : public testsupport::network_test {
 protected:
  std::vector<devsim::command_registers::command> sent() {
    std::vector<devsim::command_registers::command> out;
    // The modem's other registers are left out, so a test can count calibration commands exactly.
    for (const auto& c : sim.net.behaviour<devsim::command_registers>()->accepted(sim.net.modem().address()))
      if (c.reg == tessaro::protocol::kRegMisc) out.push_back(c);
    return out;
  }
};

TEST_F(distance_calibration_devsim, the_modem_on_the_main_port_takes_command_16_with_the_payload) {
  list_devices devices(&list);
  ASSERT_TRUE(devices.send_distance_calibration(12, 3, 12.3456));
  drain();
  const auto got = sent();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, 16);
  const auto want = pack_distance_calibration(12, 3, 12.3456);
  // The accepted arguments may be longer than the payload. This check keeps the range below within
  // bounds, and only the leading bytes are compared.
  ASSERT_GE(got[0].args.size(), want.size());
  EXPECT_EQ(std::vector<uint8_t>(got[0].args.begin(), got[0].args.begin() + long(want.size())),
            std::vector<uint8_t>(want.begin(), want.end()));
}

TEST_F(distance_calibration_devsim, nothing_is_sent_and_nothing_said_while_the_port_is_closed) {
  list_devices devices(&list);
  closed_port closed;
  // The port is swapped after devices was built and the send is still refused, so the port is
  // looked up at the time of the call.
  device_links().port = &closed;
  EXPECT_FALSE(devices.send_distance_calibration(12, 3, 5.0));
  drain();
  EXPECT_TRUE(sent().empty());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(distance_calibration_devsim, a_device_counts_as_back_only_when_listed_and_active) {
  list_devices devices(&list);
  EXPECT_FALSE(devices.device_active(9));  // not in the list
  trobot_vodudoduz_parameters* d = confirmed(9, 52);
  // The flag is changed on the list's own entry, so the answer has to follow it without a new
  // search or confirmation.
  d->active = false;
  EXPECT_FALSE(devices.device_active(9));
  d->active = true;
  EXPECT_TRUE(devices.device_active(9));
}

// The dialog over the device list: a distance typed below the box's range reaches the
// modem clamped, as 100 millimetres to the chosen device and reference.
TEST_F(distance_calibration_devsim, the_dialogs_ok_reaches_the_modem_with_the_clamped_distance) {
  testsupport::qt_app();
  list_devices devices(&list);
  Tcalibrate_uwb_form form(devices);
  form.open_for_device(21);
  form.reference_box->setText("4");
  form.distance_box->setText("0.05");
  form.ok_button->click();
  drain();
  const auto got = sent();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, 16);
  const auto want = pack_distance_calibration(21, 4, 0.1);
  ASSERT_GE(got[0].args.size(), want.size());
  EXPECT_EQ(std::vector<uint8_t>(got[0].args.begin(), got[0].args.begin() + long(want.size())),
            std::vector<uint8_t>(want.begin(), want.end()));
  // 0.05 is raised to 0.1 m, which is 100 mm. Its low byte sits at index 2, after the two address
  // bytes.
  EXPECT_EQ(got[0].args[2], 100);
}
