#include "app/shell/port_links_for_shell.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devices/links/device_links.h"
#include "devices/links/map_links.h"

namespace {

port_list_entry entry(uint8_t index, uint8_t state, const char* name) {
  port_list_entry e{};
  e.index = index;
  e.state = state;
  std::memcpy(e.name, name, std::min(std::strlen(name), sizeof(e.name)));
  return e;
}

// Every slot of the library's list keeps its place in the popup; an empty slot has no
// number and no name whatever it holds; a name that fills its 16 bytes is not read past.
TEST(port_links_for_shell, the_popup_lists_the_librarys_ports_in_place) {
  port_list_buffer list{};
  for (port_list_entry& e : list.entries) e = entry(0, 255, "");
  list.entries[0] = entry(3, 1, "ttyACM0");
  list.entries[1] = entry(7, 0, "ttyUSB_long_name_");  // 17 characters, cut to the field's 16
  list.entries[2] = entry(9, 255, "stale");

  const std::vector<vz::port_entry> ports = vz::port_entries_of(list);
  ASSERT_EQ(ports.size(), size_t(TESSARO_PORT_LIST_ENTRIES));
  EXPECT_EQ(ports[0].number, 3);
  EXPECT_EQ(ports[0].name, "ttyACM0");
  EXPECT_TRUE(ports[0].main);
  EXPECT_EQ(ports[1].number, 7);
  EXPECT_EQ(ports[1].name, "ttyUSB_long_name");
  EXPECT_FALSE(ports[1].main);
  EXPECT_EQ(ports[2].number, 255);
  EXPECT_EQ(ports[2].name, "");
  EXPECT_FALSE(ports[2].main);
}

class panel_messages final : public vz::map_view_stand_in {
 public:
  void left_panel_message(const std::string& text, int seconds, uint32_t colour) override {
    lines.push_back("post " + text + " " + std::to_string(seconds) + "s " + std::to_string(colour));
  }
  void clear_panel_message(const std::string& text) override { lines.push_back("clear " + text); }
  std::vector<std::string> lines;
};

class port_loss_test : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = vz::device_links().map_view;
    vz::device_links().map_view = &map_;
  }
  void TearDown() override { vz::device_links().map_view = saved_; }

  panel_messages map_;
  vz::port_loss_messages loss_;

 private:
  vz::map_view_link* saved_ = nullptr;
};

const std::string kLostCom5 = "Modem port lost: COM5 - no device can be reached until it is back";
const std::string kRed = std::to_string(vz::port_loss_messages::kLostColour);
const std::string kGreen = std::to_string(vz::port_loss_messages::kBackColour);

// A port never open at this run is not called lost; a loss is told once however often the
// refresh finds the port closed, stays until the port is back, and its return is told by
// the name the port has now.
TEST_F(port_loss_test, a_loss_is_told_once_and_its_return_replaces_it) {
  loss_.lost();
  EXPECT_TRUE(map_.lines.empty());

  loss_.opened("COM5");
  EXPECT_TRUE(map_.lines.empty()) << "a first opening is no return";
  loss_.lost();
  loss_.lost();
  ASSERT_EQ(map_.lines.size(), 1u);
  EXPECT_EQ(map_.lines[0], "post " + kLostCom5 + " 0s " + kRed);

  loss_.opened("UDP bench");
  ASSERT_EQ(map_.lines.size(), 3u);
  EXPECT_EQ(map_.lines[1], "clear " + kLostCom5);
  EXPECT_EQ(map_.lines[2], "post Modem port back: UDP bench - the devices are being read again 15s " + kGreen);

  loss_.opened("UDP bench");
  EXPECT_EQ(map_.lines.size(), 3u) << "an opening with nothing lost tells nothing";
  loss_.lost();
  ASSERT_EQ(map_.lines.size(), 4u);
  EXPECT_EQ(map_.lines[3],
            "post Modem port lost: UDP bench - no device can be reached until it is back 0s " + kRed);
}

// A modem that stops answering on a port that stays open is told once, stays until it
// answers (then its return is told) or until the port itself goes, which tells itself.
TEST_F(port_loss_test, a_silent_modem_is_told_once_and_its_answers_replace_it) {
  const std::string silent = "Modem not answering: UDP bench - no device can be reached until it answers";
  loss_.opened("UDP bench");
  loss_.silence(vz::unit_silence::answers_again);
  EXPECT_TRUE(map_.lines.empty()) << "nothing was silent";
  loss_.silence(vz::unit_silence::began);
  loss_.silence(vz::unit_silence::began);
  ASSERT_EQ(map_.lines.size(), 1u);
  EXPECT_EQ(map_.lines[0], "post " + silent + " 0s " + kRed);
  loss_.silence(vz::unit_silence::answers_again);
  ASSERT_EQ(map_.lines.size(), 3u);
  EXPECT_EQ(map_.lines[1], "clear " + silent);
  EXPECT_EQ(map_.lines[2], "post Modem answers again: UDP bench 15s " + kGreen);

  loss_.silence(vz::unit_silence::began);
  loss_.silence(vz::unit_silence::port_gone);
  ASSERT_EQ(map_.lines.size(), 5u);
  EXPECT_EQ(map_.lines[4], "clear " + silent) << "the port's own loss tells the rest";
}

}  // namespace
