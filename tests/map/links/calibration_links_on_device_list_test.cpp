// The absolute calibration's device file 130 against the simulated network, through the
// program's queue and the library: the parts as the device receives them, byte for byte;
// a transfer under way is not replaced; a file read back from the modem fills the points;
// the end of a write reaches the calibration with the pairs it held.
#include "map/links/calibration_links_on_device_list.h"

#include <gtest/gtest.h>

#include "devices/blocks/network_blocks.h"
#include "devices/blocks/network_fixture.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/requests/command_requests.h"
#include "tools/devsim/firmware_target.h"

using namespace vz;

namespace {

constexpr uint8_t kRovik = 12;
constexpr uint8_t kRovikType = 31;
constexpr uint16_t kRegister = 0xF000 + kCalibrationFileId;

// The map data passes device file 130's read and write ends on as the program does.
struct calibration_ends : map_data_stand_in {
  explicit calibration_ends(tabs_calibration& c) : cal(c) {}
  void calibration_file_read(int32_t a, const std::vector<uint8_t>& content) override {
    cal.load_from_device_file(a, content);
  }
  void calibration_file_written(bool ok, int pairs) override { cal.file_written(ok, pairs); }
  tabs_calibration& cal;
};

trobots_list* test_list = nullptr;
trobots_list* the_list() { return test_list; }

class calibration_links_on_device_list_test : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    test_list = &list;
    cal.set_links(&devices);
    cal.shown = true;
    device_links().map_data = &ends;
  }
  void TearDown() override {
    test_list = nullptr;
    network_test::TearDown();
  }
  // The parts the device at the simulated address received since the count, each as the
  // bytes written: part count, length, flag, four zeros, then the data.
  std::vector<std::vector<uint8_t>> received(size_t since) const {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& rq : seen(kRegister, since)) out.push_back(rq.data);
    return out;
  }

  calibration_links_on_device_list devices{&the_list};
  tabs_calibration cal;
  calibration_ends ends{cal};
};

std::vector<uint8_t> part(uint16_t count, uint8_t flag, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> b = {uint8_t(count), uint8_t(count >> 8), uint8_t(data.size()), flag, 0, 0, 0, 0};
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

}  // namespace

// Three pairs are 50 bytes: a part of 40 and one of 10, each with flag 1.
TEST_F(calibration_links_on_device_list_test, the_content_reaches_the_device_in_parts_of_forty_bytes) {
  confirmed(kRovik, kRovikType);
  const tcoord_cal_array content =
      pack_calibration({{1000, 2000, 1010, 1990}, {-5000, 0, -4990, 12}, {0, 7000, 3, 6995}});
  ASSERT_EQ(content.size(), 50u);
  size_t before = sim.net.request_count();
  ASSERT_TRUE(devices.send_calibration(kRovik, content));
  drain();
  EXPECT_EQ(received(before),
            (std::vector<std::vector<uint8_t>>{part(2, 1, {content.begin(), content.begin() + 40}),
                                                part(2, 1, {content.begin() + 40, content.end()})}));

  // The empty calibration, to the modem: one part of two bytes.
  before = sim.net.request_count();
  ASSERT_TRUE(devices.send_calibration_to_modem({0, 0}));
  drain();
  EXPECT_EQ(received(before), (std::vector<std::vector<uint8_t>>{part(1, 1, {0, 0})}));
  EXPECT_FALSE(devices.send_calibration(77, content)) << "no device at 77";
}

// A second send while the first still waits in the queue leaves the first one's parts.
TEST_F(calibration_links_on_device_list_test, a_transfer_under_way_keeps_its_parts) {
  confirmed(kRovik, kRovikType);
  const tcoord_cal_array first = pack_calibration({{1, 2, 3, 4}});
  const size_t before = sim.net.request_count();
  ASSERT_TRUE(devices.send_calibration(kRovik, first));
  EXPECT_FALSE(devices.send_calibration(kRovik, {0, 0}));
  drain();
  EXPECT_EQ(received(before), (std::vector<std::vector<uint8_t>>{part(1, 1, first)}));
}

// Calibrate in the window's model: the file's pairs go to the modem; when the modem took
// them the calibration is marked done.
TEST_F(calibration_links_on_device_list_test, a_calibration_written_to_the_modem_marks_the_window) {
  testsupport::temp_folder folder;
  cal.edit_changed(cal.points[0], 1, 1);
  cal.edit_changed(cal.points[1], 2, 2);
  const size_t before = sim.net.request_count();
  ASSERT_TRUE(cal.calibrate(folder.path(), nullptr));
  drain();
  const auto parts = received(before);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(std::vector<uint8_t>(parts[0].begin() + 8, parts[0].end()),
            pack_calibration({{1000, 1000, 0, 0}, {2000, 2000, 0, 0}}));
  EXPECT_TRUE(cal.calibrated);
  EXPECT_EQ(cal.message, "Calibration is executed");
}

// The modem's file read back in two parts fills the points, each locked with the modem's
// address; a file whose count is 0 leaves them reset.
TEST_F(calibration_links_on_device_list_test, a_file_read_back_from_the_modem_fills_the_points) {
  auto* files = sim.net.behaviour<devsim::firmware_target>();
  const tcoord_cal_array content = pack_calibration({{1500, -250, 1490, -240}, {3000, 0, 2990, 5}, {0, 0, 1, 1}});
  const uint8_t modem = sim.net.modem().address();
  auto hold = [&](size_t k, size_t from, size_t to) {
    std::vector<uint8_t> b = {2, 0, uint8_t(to - from), 1, 0, 0, 0, 0};
    b.insert(b.end(), content.begin() + long(from), content.begin() + long(to));
    files->set_file_part(modem, kRegister, uint16_t(k), b);
  };
  hold(0, 0, 40);
  hold(1, 40, content.size());
  ASSERT_TRUE(read_device_file(*d0, kCalibrationFileId));
  drain();
  EXPECT_EQ(cal.used_count(), 3);
  EXPECT_TRUE(cal.points[2].locked);
  EXPECT_EQ(cal.points[0].rovik, d0->radio_address);
  EXPECT_DOUBLE_EQ(cal.points[1].real_x, 3);
  EXPECT_EQ(cal.points[1].measured_text(true), "0.005");

  files->set_file_part(modem, kRegister, 0, {1, 0, 2, 1, 0, 0, 0, 0, 0, 0});
  ASSERT_TRUE(read_device_file(*d0, kCalibrationFileId));
  drain();
  EXPECT_EQ(cal.used_count(), 0);
}
