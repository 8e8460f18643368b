// A device configuration file uploaded from the map window's popup: its records packed from
// the file's lines and written through the program's queue and the library as device file
// 4 (5 for an odometry board, whose parts carry flag 0), in parts of at most 40 bytes; an
// upload that cannot start is told in the window.
#include <gtest/gtest.h>

#include <fstream>

#include "devices/blocks/network_fixture.h"
#include "map/files/config_file_user.h"
#include "map/view/map_view.h"
#include "map/links/map_device_commands_on_device_list.h"
#include "map/window/map_window.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"

using namespace vz;

namespace {

constexpr uint8_t kRovikType = 31;
constexpr uint8_t kOdoBoardType = 50;

class config_upload_test : public testsupport::network_test {
 protected:
  map_position_rules_stand_in rules;
  map_device_commands_on_device_list commands{rules};
  testsupport::temp_folder folder;
};

std::vector<uint8_t> record(const std::string& name, std::array<uint8_t, 4> value) {
  std::vector<uint8_t> out(name.begin(), name.end());
  out.push_back(0);
  out.push_back(1);
  out.insert(out.end(), value.begin(), value.end());
  return out;
}

}  // namespace

TEST_F(config_upload_test, records_reach_the_device_in_parts_with_their_flag) {
  const std::string path = folder.file("device.ini");
  std::ofstream(path) << "; site settings\nUS_threshold_level = 1,5 ; survey\nno value here\n"
                         "Radio_profile_with_a_long_name=2\nMax_speed=-0.5\n";
  tconfig_file_user config;
  ASSERT_TRUE(config.load(path));
  std::vector<uint8_t> expected = record("US_threshold_level", {0x00, 0x00, 0xC0, 0x3F});
  for (const auto& r : {record("Radio_profile_with_a_long_name", {0x00, 0x00, 0x00, 0x40}),
                        record("Max_speed", {0x00, 0x00, 0x00, 0xBF})})
    expected.insert(expected.end(), r.begin(), r.end());
  ASSERT_EQ(config.buffer(), expected);
  ASSERT_EQ(expected.size(), 75u);

  const struct {
    uint8_t type;
    uint16_t reg;
    uint8_t flag;
  } cases[] = {{kRovikType, 0xF004, 1}, {kOdoBoardType, 0xF005, 0}};
  uint8_t address = 12;
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.type));
    confirmed(address, c.type);
    const size_t before = sim.net.request_count();
    ASSERT_EQ(commands.upload_configuration(address, config.buffer()), "");
    drain();
    const auto parts = seen(c.reg, before);
    ASSERT_EQ(parts.size(), 2u);
    std::vector<uint8_t> joined;
    for (size_t k = 0; k < parts.size(); ++k) {
      const auto& d = parts[k].data;
      ASSERT_GE(d.size(), 8u);
      EXPECT_EQ(std::vector<uint8_t>(d.begin(), d.begin() + 8),
                (std::vector<uint8_t>{2, 0, uint8_t(k == 0 ? 40 : 35), c.flag, 0, 0, 0, 0}));
      joined.insert(joined.end(), d.begin() + 8, d.end());
    }
    EXPECT_EQ(joined, expected);
    ++address;
  }
}

// The popup's upload in the map window, through the device list and devsim: a file saved
// with lone CR line ends reaches the device with all its settings; a start the device
// list refuses (the earlier write still queued, the link not ready) or a file without a
// setting sends nothing and the window's left panel says why.
TEST_F(config_upload_test, the_window_sends_every_line_of_a_file_or_tells_why_it_sent_nothing) {
  testsupport::qt_app();
  confirmed(12, kRovikType);
  trobot_map_view view;
  Tvodudoduz_graph_form form(view, map_window_links{.commands = &commands});
  const std::string cr_file = folder.file("site.ini");
  std::ofstream(cr_file, std::ios::binary) << "; site\rGain=2\rRate=4\r";
  const std::string empty_file = folder.file("empty.ini");
  std::ofstream(empty_file, std::ios::binary) << "; nothing here\r\n";

  const size_t before = sim.net.request_count();
  form.upload_file(12, popup_item::upload_config_file, cr_file);
  EXPECT_TRUE(form.message_texts(true).empty());
  form.upload_file(12, popup_item::upload_config_file, cr_file);  // the first still waits in the queue
  EXPECT_EQ(form.message_texts(true),
            std::vector<std::string>{"Not sent: site.ini - an earlier file write to this device is still queued"});
  drain();
  std::vector<uint8_t> joined;
  for (const auto& part : seen(0xF004, before))
    if (part.data.size() > 8) joined.insert(joined.end(), part.data.begin() + 8, part.data.end());
  std::vector<uint8_t> expected = record("Gain", {0x00, 0x00, 0x00, 0x40});
  const std::vector<uint8_t> rate = record("Rate", {0x00, 0x00, 0x80, 0x40});
  expected.insert(expected.end(), rate.begin(), rate.end());
  EXPECT_EQ(joined, expected) << "one transfer with both settings";

  const size_t later = sim.net.request_count();
  form.upload_file(12, popup_item::upload_config_file, empty_file);
  EXPECT_EQ(form.message_texts(true),
            std::vector<std::string>{"No settings in empty.ini (lines of name=value) - nothing sent"});
  testsupport::closed_port closed;
  port_link* open = device_links().port;
  device_links().port = &closed;
  form.upload_file(12, popup_item::upload_config_file, cr_file);
  device_links().port = open;
  EXPECT_EQ(form.message_texts(true),
            std::vector<std::string>{
                "Not sent: site.ini - the modem's link is not ready (no port open, or its version not read yet)"});
  drain();
  EXPECT_TRUE(seen(0xF004, later).empty());
}
