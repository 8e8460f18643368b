// The address dialogs: what the box asks, and what a confirmed or cancelled entry sends
// through the library to the device or, for a second unit on a taken address, to the
// modem.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/util/radio_change_log.h"
#include "devices/blocks/address_dialogs.h"
#include "devices/blocks/network_fixture.h"
#include "devices/blocks/network_rows_link.h"
#include "devices/requests/radio_requests.h"
#include "tools/devsim/command_registers.h"
#include "wire/registers.h"

using namespace vz;
namespace proto = tessaro::protocol;

namespace {

constexpr uint8_t kBeacon = 3;

// The box as the operator answers it: the entry to confirm, or none for Cancel.
class scripted_box : public integer_input_box {
 public:
  void ask_int(const std::string& caption, int32_t value, int32_t min, int32_t max,
               std::function<void(int32_t)> confirmed) override {
    asked.push_back(caption + " [" + std::to_string(value) + " in " + std::to_string(min) + ".." +
                    std::to_string(max) + "]");
    if (entry) confirmed(*entry);
  }
  std::optional<int32_t> entry;
  std::vector<std::string> asked;
};

}  // namespace

class address_dialogs : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    saved_box_ = integer_input_box_link();
    integer_input_box_link() = &box;
    saved_rows_ = device_links().rows;
    device_links().rows = &rows_link;
    beacon = confirmed(kBeacon, 30);
    beacon->cpu_id = {0x11, 0, 0x22, 0, 0x33};
    beacon->rows.cpu_id->cpu_id = beacon->cpu_id;
  }
  void TearDown() override {
    integer_input_box_link() = saved_box_;
    device_links().rows = saved_rows_;
    network_test::TearDown();
  }
  // The payloads of the modem's accepted commands of this code.
  std::vector<std::vector<uint8_t>> modem_commands(uint8_t code) {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& c : sim.net.behaviour<devsim::command_registers>()->accepted(255))
      if (c.reg == proto::kRegMisc && c.code == code) out.push_back(c.args);
    return out;
  }

  scripted_box box;
  network_record_rows rows_link;
  trobot_vodudoduz_parameters* beacon = nullptr;

 private:
  integer_input_box* saved_box_ = nullptr;
  decltype(device_links().rows) saved_rows_ = nullptr;
};

// The device's own address: Cancel changes nothing; a confirmed entry becomes the address
// row and the radio block goes out with it.
TEST_F(address_dialogs, a_confirmed_address_is_written_with_the_radio_block) {
  change_address_dialog(*beacon, true);
  EXPECT_EQ(box.asked, std::vector<std::string>{"Enter new address for device n3, CPU ID: 332211 [3 in 1..254]"});
  EXPECT_EQ(beacon->rows.device_address->value(), kBeacon);
  EXPECT_EQ(get_async_queue()->count(), 0);

  box.entry = 20;
  change_address_dialog(*beacon, false);
  EXPECT_EQ(box.asked.back(), "Enter new address for device n3 [3 in 1..254]");
  EXPECT_EQ(beacon->rows.device_address->value(), 20);
  const auto* write = beacon->find_request<trobot_async_write_cc1101_parameters_regs>(0);
  ASSERT_NE(write, nullptr);
  EXPECT_EQ(write->record.item0_address, 20);
  const size_t before = sim.net.request_count();
  drain();
  EXPECT_FALSE(seen(proto::kRegRadioItems, before).empty());
}

// A second unit on address 3: the modem is asked to move the unit with that short CPU id,
// and the radio-change log keeps the move; the same address asks nothing.
TEST_F(address_dialogs, a_duplicated_unit_is_moved_through_the_modem) {
  const short_cpu_id unit = {0x0A, 0x0B, 0x0C};
  box.entry = kBeacon;
  change_duplicate_address_dialog(*beacon, unit);
  EXPECT_EQ(box.asked, std::vector<std::string>{"Enter new address for device n3, CPU ID: 0C0B0A [3 in 1..254]"});
  drain();
  EXPECT_TRUE(modem_commands(51).empty());

  box.entry = 30;
  change_duplicate_address_dialog(*beacon, unit);
  drain();
  const auto sent = modem_commands(51);
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_GE(sent[0].size(), 5u);
  EXPECT_EQ(std::vector<uint8_t>(sent[0].begin(), sent[0].begin() + 5), (std::vector<uint8_t>{3, 0x0A, 0x0B, 0x0C, 30}));
  radio_change_logger().flush();
  std::ifstream log(radio_change_logger().file_name());
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("\"0C0B0A\",3,\"radio.address\",\"3\",\"30\""), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("CPU-gated address change (queued dup-window path)"), std::string::npos);
}
